/*
 * Turns stored speech settings and status codes into what the settings page shows. The functions
 * keep no state, and those that choose by a code have a fallback for values they do not know, so
 * an unexpected setting still gives a usable label, tone or language.
 */
#include "features/settings/presentation/cards/tts_settings_formatters.h"

#include "features/settings/presentation/settings_view_context.h"
#include "ui/localization/lumora_locale_definition.h"

QString effectiveTtsTemplateDraft(const QString &text)
{
    // Trimming only decides whether the draft is blank: "   " gives the default, while " {message}
    // " comes back with its spaces.
    return text.trimmed().isEmpty() ? QStringLiteral("{name}: {message}") : text;
}

QString ttsCatalogStatusLabel(const SettingsViewContext &context, const QString &status, int count)
{
    if (status == QLatin1String("loaded"))
        return context.text(QStringLiteral("ui.ttsVoiceCountAvailable"), {{QStringLiteral("count"), QString::number(count)}});
    if (status == QLatin1String("empty"))
        return context.text(QStringLiteral("ui.noVoicesAvailable_36e0a7"));
    if (status == QLatin1String("error"))
        return context.text(QStringLiteral("ui.catalogUnavailable_033863"));
    // Any status other than the three above reads as loading; ttsCatalogStatusTone() falls back to
    // info for the same values, so a new status needs a case in both. The count matters only for
    // "loaded".
    return context.text(QStringLiteral("ui.loadingVoiceCatalog_e47d2b"));
}

LumoraChipTone ttsCatalogStatusTone(const QString &status)
{
    if (status == QLatin1String("loaded"))
        return LumoraChipTone::success;
    if (status == QLatin1String("error"))
        return LumoraChipTone::warning;
    if (status == QLatin1String("empty"))
        return LumoraChipTone::neutral;
    return LumoraChipTone::info;
}

QString ttsProviderLabel(const SettingsViewContext &context, const QString &providerId)
{
    if (providerId == QLatin1String("gemini"))
        return QStringLiteral("Google Gemini");
    if (providerId == QLatin1String("windows"))
        return context.text(QStringLiteral("ui.windowsTtsProviderTitle"));
    // An empty or unknown provider id also ends here.
    return context.text(QStringLiteral("ui.lumoraStandard_9ee5c6"));
}

QString ttsAudioOutputLabel(const SettingsViewContext &context, const QString &deviceId, const QString &label)
{
    // The stored label of the default output names another desktop's device.
    if (deviceId == QLatin1String("auto"))
        return context.text(QStringLiteral("ui.ttsDefaultAudioOutput"));
    return label;
}

QString ttsWindowsRateText(int rate)
{
    // QString::number() already writes the minus sign, so only positive rates need a prefix: 3
    // gives "+3", 0 gives "0" and -2 gives "-2".
    return rate > 0 ? QStringLiteral("+%1").arg(rate) : QString::number(rate);
}

QStringList ttsSpeechLanguageCodes()
{
    QStringList codes;
    for (const LumoraLocaleDefinition &locale : LumoraLocaleDefinition::supportedLocales())
        codes << locale.languageCode();
    return codes;
}

QString ttsShownSpeechLanguage(const std::optional<QString> &stored)
{
    const std::optional<LumoraLocaleDefinition> locale =
        stored ? LumoraLocaleDefinition::byLanguageCode(*stored) : std::nullopt;
    // Returns the code from the locale definition, not the stored string, so the result matches a
    // supported locale or is "en". The stored setting itself is left as it is.
    return locale ? locale->languageCode() : QStringLiteral("en");
}
