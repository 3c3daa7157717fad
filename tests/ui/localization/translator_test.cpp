// A sentence takes its named values in one pass over its text: a value is
// placed as it came and never read again, whatever it looks like and in
// whatever order the values are handed over.
#include "ui/localization/translator.h"

#include "ui/localization/core_message_text.h"
#include "ui/localization/lumora_localization.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class OneSentenceTranslator final : public Translator {
public:
    explicit OneSentenceTranslator(QString sentence) : _sentence(std::move(sentence)) {}
    QString text(const QString &) const override { return _sentence; }

private:
    QString _sentence;
};

TEST(TranslatorArguments, ASentenceIsFilledInOnePass)
{
    struct SentenceRow {
        const char *name;
        const char *sentence;
        QHash<QString, QString> arguments;
        const char *filled;
    };
    const SentenceRow rows[] = {
        {"a viewer named like another placeholder", "{action} {target}",
         {{QStringLiteral("action"), QStringLiteral("Banned")}, {QStringLiteral("target"), QStringLiteral("{action}")}},
         "Banned {action}"},
        // Either order of filling them in turn gets this one wrong.
        {"values naming each other", "{a} {b}",
         {{QStringLiteral("a"), QStringLiteral("{b}")}, {QStringLiteral("b"), QStringLiteral("{a}")}}, "{b} {a}"},
        {"a value naming itself", "{name}!", {{QStringLiteral("name"), QStringLiteral("{name}{name}")}}, "{name}{name}!"},
        {"a placeholder used twice", "{x} and {x}", {{QStringLiteral("x"), QStringLiteral("%1")}}, "%1 and %1"},
        {"a brace before a placeholder", "{{count}}", {{QStringLiteral("count"), QStringLiteral("5")}}, "{5}"},
        {"a placeholder without a value", "{missing} {x}", {{QStringLiteral("x"), QStringLiteral("1")}}, "{missing} 1"},
        {"an unclosed brace", "{x} {x", {{QStringLiteral("x"), QStringLiteral("1")}}, "1 {x"},
        {"a closing brace alone", "a } b {x}", {{QStringLiteral("x"), QStringLiteral("}")}}, "a } b }"},
        {"no arguments", "{x}", {}, "{x}"},
    };
    for (const SentenceRow &row : rows) {
        SCOPED_TRACE(row.name);
        const OneSentenceTranslator translator(QString::fromUtf8(row.sentence));
        const Translator &asTranslator = translator;
        EXPECT_EQ(asTranslator.text(QStringLiteral("ui.any"), row.arguments), QString::fromUtf8(row.filled));
    }
}

// The program's own sentences that take outside text beside another value:
// the text stays as it came in every language.
TEST(TranslatorArguments, OutsideTextInTheProgramsSentencesIsNeverFilledAgain)
{
    for (const char *language : {"en", "ru", "ja"}) {
        SCOPED_TRACE(language);
        QTemporaryDir directory;
        LumoraLocalization texts(directory.path(), QString::fromLatin1(language));
        texts.initialize();
        const QString device = texts.text(QStringLiteral("ui.spotifyDeviceActiveLine"),
                                          {{QStringLiteral("name"), QStringLiteral("{type} room")},
                                           {QStringLiteral("type"), QStringLiteral("Speaker")}});
        EXPECT_TRUE(device.contains(QStringLiteral("{type} room"))) << device.toStdString();
        EXPECT_EQ(device.count(QStringLiteral("Speaker")), 1) << device.toStdString();

        const QString target = texts.text(QStringLiteral("ui.eventSummaryModerationTarget"),
                                          {{QStringLiteral("action"), QStringLiteral("A")},
                                           {QStringLiteral("target"), QStringLiteral("{action}")}});
        EXPECT_TRUE(target.contains(QStringLiteral("{action}"))) << target.toStdString();

        // Twitch's words and a file path go through the core texts' table.
        const QString revoked =
            coreMessageText(texts, QStringLiteral("Twitch revoked {reason} (authorization_revoked)."));
        EXPECT_TRUE(revoked.contains(QStringLiteral("{reason}"))) << revoked.toStdString();
        EXPECT_TRUE(revoked.contains(QStringLiteral("authorization_revoked"))) << revoked.toStdString();
        const QString write = coreMessageText(texts, QStringLiteral("Could not write /tmp/{detail}.json: disk error"));
        EXPECT_TRUE(write.contains(QStringLiteral("/tmp/{detail}.json"))) << write.toStdString();
    }
}

} // namespace
