/*
 * Turns the summary's stored ids, codes and numbers into what the card can show, keeping no state.
 * Personality and language labels are looked up by key in the view context, while the provider
 * line is joined from its parts untranslated. An unknown id or code gets a fallback label, so the
 * functions need no checked input.
 */
#include "features/settings/presentation/cards/summary_settings_formatters.h"

#include "features/settings/presentation/settings_view_context.h"

#include <cstdlib>

// The ids are matched exactly, so "Cute" reads as no character, just like an empty id.
QString summaryPersonalityLabel(const SettingsViewContext &context, const QString &id)
{
    if (id == QLatin1String("cute"))
        return context.text(QStringLiteral("ui.cute_c2198f"));
    if (id == QLatin1String("bandit"))
        return context.text(QStringLiteral("ui.banditSlang_5e1c90"));
    if (id == QLatin1String("poet"))
        return context.text(QStringLiteral("ui.poet_c2a50c"));
    return context.text(QStringLiteral("ui.noCharacter_c2afed"));
}

QString summaryLanguageName(const SettingsViewContext &context, const QString &code)
{
    // Lowered first, so "RU" and "ru" match alike; a regional code such as "de-at" matches none
    // and reads as English.
    const QString lower = code.toLower();
    if (lower == QLatin1String("ru"))
        return context.text(QStringLiteral("ui.russian_74ad93"));
    if (lower == QLatin1String("de"))
        return context.text(QStringLiteral("ui.german_da9138"));
    if (lower == QLatin1String("ja"))
        return context.text(QStringLiteral("ui.japanese_9239c2"));
    if (lower == QLatin1String("uk"))
        return context.text(QStringLiteral("ui.ukrainian_515451"));
    return context.text(QStringLiteral("ui.english_649df0"));
}

QString summaryLanguageLabel(const SettingsViewContext &context, const QString &code,
                             const QString &interfaceLanguageCode)
{
    if (code == QLatin1String("auto"))
        return context.text(QStringLiteral("ui.aiInterfaceLanguage"),
                            {{QStringLiteral("language"), summaryLanguageName(context, interfaceLanguageCode)}});
    return summaryLanguageName(context, code);
}

int normalizedSummaryOption(int value, const QList<int> &options)
{
    // Returning early on an empty list also keeps first() below from being called on one.
    if (options.isEmpty() || options.contains(value))
        return value;
    // With 5, 10, 20, 30, 50, 75, 100 the value 40 lies 10 from both 30 and 50; 30 stays, since
    // only a strictly smaller distance replaces it.
    int nearest = options.first();
    for (const int option : options)
        if (std::abs(option - value) < std::abs(nearest - value))
            nearest = option;
    return nearest;
}

QString summaryProviderLabel(const std::optional<QString> &provider, const std::optional<QString> &model)
{
    const QString name = provider ? *provider : QStringLiteral("unknown");
    const QString trimmedModel = model ? model->trimmed() : QString();
    return trimmedModel.isEmpty() ? name : name + QStringLiteral(" · ") + trimmedModel;
}
