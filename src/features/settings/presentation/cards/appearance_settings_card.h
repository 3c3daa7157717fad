#pragma once

#include "features/settings/presentation/settings_card_host.h"
#include "ui/design_system/controls/lumora_control.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_controller.h"

#include <QList>
#include <QWidget>

#include <functional>

class LumoraSegmentedControl;
class LumoraThemeScope;
class LumoraTween;
struct SettingsViewContext;

// The three theme modes as a segmented control 336 px wide: dark, light,
// system.
class ThemeModeSelector final : public QWidget {
    Q_OBJECT

public:
    ThemeModeSelector(const SettingsViewContext &context, LumoraThemeMode mode,
                      std::function<void(LumoraThemeMode)> onChanged, QWidget *parent = nullptr);

    LumoraSegmentedControl *control() const { return _control; }

private:
    LumoraSegmentedControl *_control;
};

// One accent preset: a 48 x 48 tile with the preset's gradient, a check
// when selected, the preset's label as tooltip.
class AccentSwatch final : public LumoraControl {
    Q_OBJECT

public:
    AccentSwatch(LumoraThemeScope &theme, LumoraAccentPreset preset, bool selected, std::function<void()> onTap,
                 QWidget *parent = nullptr);

    LumoraAccentPreset preset() const { return _preset; }
    bool isSelected() const { return _selected; }
    QColor tileFill() const;
    QColor borderColor() const;
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void activate() override;
    void stateChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraAccentPreset _preset;
    bool _selected;
    LumoraTween *_hover;
    std::function<void()> _onTap;
};

// A swatch for every accent preset, in the presets' order, wrapped 8 px
// apart. A tap chooses the preset and then reports the tap with the
// preset's index (the developer tools count these taps).
class AccentPresetPicker final : public QWidget {
    Q_OBJECT

public:
    AccentPresetPicker(LumoraThemeScope &theme, LumoraAccentPreset selected,
                       std::function<void(LumoraAccentPreset)> onChanged, std::function<void(int)> onAccentTap,
                       QWidget *parent = nullptr);

    const QList<AccentSwatch *> &swatches() const { return _swatches; }

private:
    QList<AccentSwatch *> _swatches;
};

// The theme mode and accent preset, stored by the theme controller.
// Rebuilds whenever the theme controller notifies.
class AppearanceSettingsCard final : public SettingsCardHost {
    Q_OBJECT

public:
    AppearanceSettingsCard(const SettingsViewContext &context, LumoraThemeController &themes,
                           std::function<void(int presetIndex)> onAccentTap, QWidget *parent = nullptr);

    ThemeModeSelector *modeSelector() const { return _mode; }
    AccentPresetPicker *accentPicker() const { return _accent; }

protected:
    QWidget *build() override;

private:
    const SettingsViewContext &_context;
    QPointer<LumoraThemeController> _themes;
    std::function<void(int)> _onAccentTap;
    QPointer<ThemeModeSelector> _mode;
    QPointer<AccentPresetPicker> _accent;
};
