/*
 * Loads a language's texts from the built-in JSON assets into flat key tables and answers lookups
 * from them, with English behind the current language. initialize() has to run before texts are
 * asked for, since the constructor fills neither table. From then on setLanguage swaps the current
 * table, stores the choice and tells listeners, while the English table stays loaded.
 */
#include "ui/localization/lumora_localization.h"

#include "core/common/json.h"
#include "core/common/lumora_exception.h"

#include <QDebug>
#include <QDir>
#include <QFile>

// The assets live in this static library; the linker keeps them only when
// something asks for them.
static void registerTranslationAssets() { Q_INIT_RESOURCE(localization); }

namespace {

// Flattens a group into dotted keys by calling itself for nested objects: "errors" within
// "lumora_links" becomes the prefix "lumora_links.errors", and its "load" the key
// "lumora_links.errors.load". Objects inside "ui" are not descended into, and values that are
// neither text nor object are skipped.
void addTranslationGroup(QHash<QString, QString> &texts, const QString &prefix, const Json &group)
{
    for (auto it = group.begin(); it != group.end(); ++it) {
        const QString key = prefix + QLatin1Char('.') + fromJsonString(it.key());
        if (it->is_string())
            texts.insert(key, fromJsonString(it->get_ref<const std::string &>()));
        else if (it->is_object() && !prefix.startsWith(QLatin1String("ui")))
            addTranslationGroup(texts, key, *it);
    }
}

} // namespace

LumoraLocalization::LumoraLocalization(QString preferenceDirectory, QString systemLanguageCode, QObject *parent,
                                       FileSaves *saves)
    : QObject(parent), _preferenceFile([preferenceDirectory] { return preferenceDirectory; },
                                       QString::fromLatin1(preferenceFileName), saves),
      _systemLanguageCode(std::move(systemLanguageCode))
{
    registerTranslationAssets();
}

void LumoraLocalization::initialize()
{
    // English goes first: load() copies this table when the starting language is English.
    _fallback = loadAsset(QString::fromLatin1(fallbackLanguage));
    const QString saved = savedLanguage();
    // The system's language counts only when nothing was saved. A saved code that is not supported
    // leads to English, not to the system's language.
    const auto start = LumoraLocaleDefinition::byLanguageCode(saved.isEmpty() ? _systemLanguageCode : saved);
    load(start ? start->languageCode() : QString::fromLatin1(fallbackLanguage));
}

QString LumoraLocalization::text(const QString &key) const
{
    // A key found in neither table is returned itself, which keeps a missing translation visible.
    if (const auto it = _texts.constFind(key); it != _texts.cend())
        return *it;
    return _fallback.value(key, key);
}

bool LumoraLocalization::setLanguage(const QString &code)
{
    const auto definition = LumoraLocaleDefinition::byLanguageCode(code);
    if (!definition || definition->languageCode() == _languageCode)
        return false;
    // The order matters: load() sets _languageCode, which saveLanguage() writes and the signal
    // carries. Listeners run last, so the texts they fetch are already in the new language.
    load(definition->languageCode());
    saveLanguage();
    Q_EMIT changed(_languageCode);
    return true;
}

QHash<QString, QString> LumoraLocalization::loadAsset(const QString &languageCode)
{
    QHash<QString, QString> texts;
    QFile file(QStringLiteral(":/lumora/translations/%1.json").arg(languageCode));
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    try {
        const Json asset = parseJson(file.readAll());
        // "ui" keys, and the nested groups of the links page
        // ("lumora_links.errors.load") and the widgets ("widgets.types.chat.name").
        for (const char *group : {"ui", "lumora_links", "widgets"}) {
            const auto found = asset.find(group);
            if (found != asset.end() && found->is_object())
                addTranslationGroup(texts, QString::fromLatin1(group), *found);
        }
    } catch (const std::exception &error) {
        // A broken asset costs its texts, not the program: lookups then fall back to English.
        qWarning().noquote() << "[Localization] unreadable translation asset" << languageCode << error.what();
    }
    return texts;
}

void LumoraLocalization::load(const QString &languageCode)
{
    _languageCode = languageCode;
    _texts = languageCode == QLatin1String(fallbackLanguage) ? _fallback : loadAsset(languageCode);
}

QString LumoraLocalization::savedLanguage() const
{
    // An unreadable choice is no choice.
    const std::optional<Json> json = _preferenceFile.readObject();
    if (json && json->contains("locale") && json->at("locale").is_string())
        return fromJsonString(json->at("locale").get_ref<const std::string &>());
    return {};
}

void LumoraLocalization::saveLanguage()
{
    const Json choice{{"locale", toJsonString(_languageCode)}};
    if (_preferenceFile.keepsRefusedWrites()) {
        // The file keeps a refused save and tells it; the write runs in its turn.
        QCoro::Task<void> queued = _preferenceFile.write(choice);
        return;
    }
    try {
        // A StateError from the write is only logged; the new language stays in use for this run.
        _preferenceFile.writeNow(choice);
    } catch (const StateError &error) {
        qWarning().noquote() << "[Localization] could not save the language choice:" << error.message();
    }
}

QLocale LumoraLocalization::locale() const
{
    // English takes the base class's British locale; a bare "en" would leave the region to Qt.
    if (_languageCode == QLatin1String(fallbackLanguage))
        return Translator::locale();
    return QLocale(_languageCode);
}
