/*
 * Holds the fixed list of interface languages and looks them up by code, for choosing a language
 * and for showing its name.
 */
#include "ui/localization/lumora_locale_definition.h"

const QList<LumoraLocaleDefinition> &LumoraLocaleDefinition::supportedLocales()
{
    static const QList<LumoraLocaleDefinition> locales{
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("uk"), QStringLiteral("Українська")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("ko"), QStringLiteral("한국어")},
    };
    return locales;
}

std::optional<LumoraLocaleDefinition> LumoraLocaleDefinition::byLanguageCode(const QString &code)
{
    // " RU " finds "ru", but the whole code must match, so "ru-RU" finds nothing.
    const QString wanted = code.trimmed().toLower();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const LumoraLocaleDefinition &definition : supportedLocales()) {
        if (definition.languageCode() == wanted)
            return definition;
    }
    return std::nullopt;
}

QString LumoraLocaleDefinition::nativeNameFor(const QString &code)
{
    const auto definition = byLanguageCode(code);
    // An unknown code is returned as passed in, neither trimmed nor lower-cased.
    return definition ? definition->nativeName() : code;
}
