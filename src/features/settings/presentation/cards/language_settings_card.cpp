/*
 * Offers the supported languages in a select and applies the chosen one to the localization
 * object. The select doesn't keep the choice itself: the handler calls setLanguage, and the
 * changed signal rebuilds the card, which reads the current code again and fetches its texts anew.
 */
#include "features/settings/presentation/cards/language_settings_card.h"

#include "features/settings/presentation/rows/settings_field.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/localization/lumora_locale_definition.h"
#include "ui/localization/lumora_localization.h"

LanguageSettingsCard::LanguageSettingsCard(const SettingsViewContext &context, LumoraLocalization &localization,
                                           QWidget *parent)
    : SettingsCardHost(parent), _context(context), _localization(&localization)
{
    connect(&localization, &LumoraLocalization::changed, this, &LanguageSettingsCard::rebuild);
    rebuild();
}

// Falls back to English when the localization object is gone or its code matches no known locale.
// Otherwise it returns the code as the definition spells it, the same source the select's items
// come from.
QString LanguageSettingsCard::selectedCode() const
{
    if (!_localization)
        return QStringLiteral("en");
    const std::optional<LumoraLocaleDefinition> known = LumoraLocaleDefinition::byLanguageCode(_localization->languageCode());
    return known ? known->languageCode() : QStringLiteral("en");
}

QWidget *LanguageSettingsCard::build()
{
    QList<QString> codes;
    for (const LumoraLocaleDefinition &definition : LumoraLocaleDefinition::supportedLocales())
        codes << definition.languageCode();
    _select = new LumoraSelect<QString>(_context.theme,
                                        [](const QString &code) { return LumoraLocaleDefinition::nativeNameFor(code); });
    _select->setMinimumWidth(220);
    _select->setItems(codes);
    // Set before the change handler is installed, so showing the current language can't be taken
    // for a choice by the user.
    _select->setValue(selectedCode());
    QPointer<LumoraLocalization> localization = _localization;
    // Choosing the language already in use does nothing, which spares a needless change and
    // rebuild. The handler captures a guarded pointer, not the card, and ignores a code without a
    // definition.
    _select->setOnChanged([localization](const QString &code) {
        const std::optional<LumoraLocaleDefinition> definition = LumoraLocaleDefinition::byLanguageCode(code);
        if (localization && definition && definition->languageCode() != localization->languageCode())
            localization->setLanguage(definition->languageCode());
    });
    // One text serves as both the panel's title and the label of the field.
    const QString title = _context.text(QStringLiteral("ui.language_89b86a"));
    return new SettingsPanel(_context.theme,
                             {.title = title,
                              .description = _context.text(QStringLiteral("ui.chooseTheLanguageUsedByLumora_85b52d")),
                              .body = new SettingsField(_context.theme, title, _select)});
}

#include "moc_language_settings_card.cpp"
