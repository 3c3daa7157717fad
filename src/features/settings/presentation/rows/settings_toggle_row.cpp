/*
 * Supplies a labelled row with a switch as its control. A free function builds the switch first,
 * because the base constructor needs it before the row itself exists.
 */
#include "features/settings/presentation/rows/settings_toggle_row.h"

#include "ui/design_system/controls/lumora_switch.h"

namespace {

LumoraSwitch *settingsToggleSwitch(LumoraThemeScope &theme, bool value, std::function<void(bool)> onChanged,
                                   bool enabled)
{
    auto *toggle = new LumoraSwitch(theme);
    // Set before the signal is connected, so the starting value cannot reach the callback.
    toggle->setValue(value);
    // The switch is its own context object, as there is no row yet. With no callback it is
    // disabled even if the enabled flag is true, in which case the row's texts keep their normal
    // colours.
    if (enabled && onChanged)
        QObject::connect(toggle, &LumoraSwitch::changed, toggle,
                         [onChanged = std::move(onChanged)](bool requested) { onChanged(requested); });
    else
        toggle->setEnabled(false);
    return toggle;
}

} // namespace

SettingsToggleRow::SettingsToggleRow(LumoraThemeScope &theme, const QString &label,
                                     const std::optional<QString> &description, bool value,
                                     std::function<void(bool)> onChanged, bool enabled, QWidget *parent)
    : SettingsLabeledRow(theme,
                         {.label = label,
                          .description = description,
                          .control = settingsToggleSwitch(theme, value, std::move(onChanged), enabled),
                          .enabled = enabled,
                          .wideAlignment = Qt::AlignTop,
                          .stackingWidth = stackingWidthPx},
                         parent)
{
}

LumoraSwitch *SettingsToggleRow::toggle() const
{
    // The cast holds because the constructor always passes a switch as the control.
    return static_cast<LumoraSwitch *>(control());
}

#include "moc_settings_toggle_row.cpp"
