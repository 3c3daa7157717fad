#pragma once

#include "features/settings/presentation/rows/settings_labeled_row.h"

#include <functional>

class LumoraSwitch;

// A labelled row with a switch, the text aligned with the switch's top,
// stacking below 420 px. A disabled row shows its value and ignores taps.
class SettingsToggleRow final : public SettingsLabeledRow {
    Q_OBJECT

public:
    static constexpr int stackingWidthPx = 420;

    SettingsToggleRow(LumoraThemeScope &theme, const QString &label, const std::optional<QString> &description,
                      bool value, std::function<void(bool)> onChanged, bool enabled = true, QWidget *parent = nullptr);

    LumoraSwitch *toggle() const;
};
