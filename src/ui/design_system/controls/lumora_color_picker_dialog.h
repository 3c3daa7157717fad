#pragma once

#include "ui/design_system/controllers/lumora_color_draft.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class LumoraColorPickerPreview;
class LumoraColorPickerSlider;
class LumoraColorPreset;
class LumoraDialogRoute;
class LumoraThemeScope;

// Edits a colour by hue, saturation, brightness and opacity sliders, a hex
// entry and eight preset swatches; "Apply colour" closes with the colour.
class LumoraColorPickerDialog final : public QWidget {
    Q_OBJECT
public:
    // Opens the picker; the route closes with the colour (a QColor) or none.
    static LumoraDialogRoute *open(QWidget *context, LumoraThemeScope &theme, const QColor &initialColor,
                                   const QString &title);
    static QCoro::Task<std::optional<QColor>> show(QWidget *context, LumoraThemeScope &theme, QColor initialColor,
                                                   QString title);

    const LumoraColorDraft &draft() const { return _draft; }
    QColor currentColor() const { return _draft.color(); }
    LumoraColorPickerPreview *preview() const { return _preview; }
    LumoraColorPickerSlider *hueSlider() const { return _hue; }
    LumoraColorPickerSlider *saturationSlider() const { return _saturation; }
    LumoraColorPickerSlider *brightnessSlider() const { return _brightness; }
    LumoraColorPickerSlider *opacitySlider() const { return _opacity; }
    const QList<LumoraColorPreset *> &presets() const { return _presets; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    LumoraColorPickerDialog(LumoraThemeScope &theme, const QColor &initialColor);
    // Moves the focus away from the hex entry, then applies a change.
    void applyChange(const std::function<void()> &change);
    void sync();

    LumoraThemeScope &_theme;
    LumoraColorDraft _draft;
    LumoraColorPickerPreview *_preview;
    LumoraColorPickerSlider *_hue;
    LumoraColorPickerSlider *_saturation;
    LumoraColorPickerSlider *_brightness;
    LumoraColorPickerSlider *_opacity;
    QList<LumoraColorPreset *> _presets;
};
