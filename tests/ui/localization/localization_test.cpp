/*
 * Checks the language table, the choice of the start language and the lookup of texts by key. Each
 * localization object is built from a temporary folder and a system language code, and
 * initialize() runs before a language or a text is read. The folder is the state that passes
 * between objects: a choice made through one is read back by the next one built on the same
 * folder. Expected words are compared with the loaded language assets, so rewording a text used
 * here also means changing its case.
 */
#include "ui/localization/lumora_localization.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(LumoraLocaleDefinition, FindsTheFiveLanguagesByTrimmedLowerCaseCode)
{
    // Asserted rather than expected, because first() on the next line must not run on an empty
    // list.
    ASSERT_EQ(LumoraLocaleDefinition::supportedLocales().size(), 5);
    EXPECT_EQ(LumoraLocaleDefinition::supportedLocales().first().languageCode(), QStringLiteral("en"));
    EXPECT_EQ(LumoraLocaleDefinition::byLanguageCode(QStringLiteral(" EN "))->nativeName(), QStringLiteral("English"));
    EXPECT_FALSE(LumoraLocaleDefinition::byLanguageCode(QStringLiteral("de")));
    EXPECT_FALSE(LumoraLocaleDefinition::byLanguageCode(QString()));
    EXPECT_EQ(LumoraLocaleDefinition::nativeNameFor(QStringLiteral("ja")), QStringLiteral("日本語"));
    // An unsupported code comes back as its own name, so a caller still has something to show.
    EXPECT_EQ(LumoraLocaleDefinition::nativeNameFor(QStringLiteral("de")), QStringLiteral("de"));
}

TEST(LumoraLocalization, StartsInTheSystemLanguageWhenSupportedElseEnglish)
{
    QTemporaryDir dir;
    LumoraLocalization german(dir.path(), QStringLiteral("de"));
    german.initialize();
    EXPECT_EQ(german.languageCode(), QStringLiteral("en"));
    EXPECT_EQ(german.text(QStringLiteral("ui.continue_2e0262")), QStringLiteral("Continue"));

    // Built on the same folder as the German one: had its fallback to English been stored as a
    // choice, this object would start in English instead of Russian.
    LumoraLocalization russian(dir.path(), QStringLiteral("ru"));
    russian.initialize();
    EXPECT_EQ(russian.text(QStringLiteral("ui.continue_2e0262")), QStringLiteral("Продолжить"));
    // Every language carries every text (see the locale completeness test); an unknown key shows itself.
    EXPECT_EQ(russian.text(QStringLiteral("ui.1Minute_62957e")), QStringLiteral("1 минута"));
    EXPECT_EQ(russian.text(QStringLiteral("ui.noSuchKey_000000")), QStringLiteral("ui.noSuchKey_000000"));
}

TEST(LumoraLocalization, AChoiceSwitchesNotifiesAndIsTheNextStartsLanguage)
{
    QTemporaryDir dir;
    LumoraLocalization localization(dir.path(), QStringLiteral("en"));
    localization.initialize();
    QSignalSpy changed(&localization, &LumoraLocalization::changed);
    EXPECT_FALSE(localization.setLanguage(QStringLiteral("de")));
    EXPECT_FALSE(localization.setLanguage(QStringLiteral(" en")));
    EXPECT_TRUE(localization.setLanguage(QStringLiteral("KO")));
    // Three calls, one signal: both refused calls must stay silent, and only the switch to Korean
    // notifies.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(localization.text(QStringLiteral("ui.cancel_77dfd2")), QStringLiteral("취소"));

    // The system language here is neither the first object's start language nor the chosen one, so
    // "ko" can only come from the stored choice. It was given as "KO" and is read back in lower
    // case.
    LumoraLocalization nextStart(dir.path(), QStringLiteral("ru"));
    nextStart.initialize();
    EXPECT_EQ(nextStart.languageCode(), QStringLiteral("ko"));
    EXPECT_FALSE(nextStart.preferencesSetAside());
}

// A damaged choice file: the start takes the system's language, and the
// file is kept under a name of its own for the start-up message to name.
TEST(LumoraLocalization, ADamagedChoiceStartsInTheSystemLanguageAndIsKept)
{
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath(QString::fromLatin1(LumoraLocalization::preferenceFileName)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The JSON stops inside a string, so it cannot parse. The half-readable "ja" differs from the
    // system's "ru", which would reveal a start that salvaged the value.
    file.write("{\"locale\": \"ja");
    file.close();
    LumoraLocalization localization(dir.path(), QStringLiteral("ru"));
    localization.initialize();
    EXPECT_EQ(localization.languageCode(), QStringLiteral("ru"));
    // Asserted because the next line dereferences the result, which holds the name of the kept
    // file.
    ASSERT_TRUE(localization.preferencesSetAside());
    QFile kept(QDir(dir.path()).filePath(*localization.preferencesSetAside()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The kept file must hold the damaged bytes unchanged, not a repaired or emptied version.
    EXPECT_EQ(kept.readAll(), QByteArray("{\"locale\": \"ja"));
}

TEST(LumoraLocalization, NamedArgumentsFillTheirPlaceholdersAndEveryAssetParses)
{
    // Returns one sentence for every key, so the case tests the filling of placeholders alone. The
    // using line is needed because overriding text(key) hides the base class's overload that takes
    // arguments.
    struct Fixed final : Translator {
        using Translator::text;
        QString text(const QString &) const override { return QStringLiteral("Hello {name}, {count} new"); }
    } fixed;
    EXPECT_EQ(fixed.text(QStringLiteral("k"), {{QStringLiteral("name"), QStringLiteral("Kai")}, {QStringLiteral("count"), QStringLiteral("3")}}),
              QStringLiteral("Hello Kai, 3 new"));
    // An empty table counts as a failed load; the language code in the message tells which asset
    // it was.
    for (const LumoraLocaleDefinition &locale : LumoraLocaleDefinition::supportedLocales())
        EXPECT_FALSE(LumoraLocalization::loadAsset(locale.languageCode()).isEmpty()) << locale.languageCode().toStdString();
}

TEST(LumoraLocalization, WidgetTextsAreNestedKeysThatEveryLanguageHas)
{
    QTemporaryDir dir;
    LumoraLocalization japanese(dir.path(), QStringLiteral("ja"));
    japanese.initialize();
    EXPECT_EQ(japanese.text(QStringLiteral("widgets.types.chat.name")), QStringLiteral("チャット"));
    // "widgets.types.chat" is a group holding "name", not a text, so it is treated like an unknown
    // key and comes back as itself.
    EXPECT_EQ(japanese.text(QStringLiteral("widgets.types.chat")), QStringLiteral("widgets.types.chat"));

    const auto widgetKeys = [](const QString &languageCode) {
        QStringList keys;
        for (const QString &key : LumoraLocalization::loadAsset(languageCode).keys()) {
            if (key.startsWith(QStringLiteral("widgets.")))
                keys.append(key);
        }
        // Sorted so that the comparison depends on which keys exist, not on the order in which
        // keys() returns them.
        keys.sort();
        return keys;
    };
    const QStringList english = widgetKeys(QStringLiteral("en"));
    // These two known keys guard the loop below: if the prefix matched nothing, every language
    // would give an empty list and all comparisons would pass.
    EXPECT_TRUE(english.contains(QStringLiteral("widgets.customization.widgetPadding")));
    EXPECT_TRUE(english.contains(QStringLiteral("widgets.feedback.widgetWebNotConfigured")));
    // Whole lists are compared, so a key that only a translation has fails just as a missing one
    // does.
    for (const LumoraLocaleDefinition &locale : LumoraLocaleDefinition::supportedLocales())
        EXPECT_EQ(widgetKeys(locale.languageCode()), english) << locale.languageCode().toStdString();
}
