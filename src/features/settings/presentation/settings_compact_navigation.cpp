/*
 * Builds a narrow column of a muted caption over a select of the sections on offer. The select
 * shows the current section from the start, and a new choice is passed to the owner's callback.
 * Nothing here switches the page itself.
 */
#include "features/settings/presentation/settings_compact_navigation.h"

#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_text_theme.h"

#include <QVBoxLayout>

SettingsCompactNavigation::SettingsCompactNavigation(const SettingsViewContext &context, SettingsSection current,
                                                     std::function<void(SettingsSection)> onSelect,
                                                     bool developerToolsVisible, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new LumoraText(
        context.theme, context.text(QStringLiteral("ui.settings_c7f73b")),
        [](const LumoraTextTheme &styles) { return styles.labelMedium; }, LumoraTextColor::muted));
    // The label callback below keeps a reference, not a copy, so the translator must live as long
    // as the select may ask for labels.
    const Translator &translator = context.translator;
    _select = new LumoraSelect<SettingsSection>(context.theme, [&translator](const SettingsSection &section) {
        return settingsSectionGroupLabel(section, translator) + QStringLiteral(" · ") +
               settingsSectionLabel(section, translator);
    });
    _select->setItems(offeredSettingsSections(developerToolsVisible));
    _select->setValue(current);
    // Attached after the starting value is set, so setting that value cannot reach onSelect.
    _select->setOnChanged([onSelect = std::move(onSelect)](const SettingsSection &section) {
        if (onSelect)
            onSelect(section);
    });
    column->addWidget(_select);
}

#include "moc_settings_compact_navigation.cpp"
