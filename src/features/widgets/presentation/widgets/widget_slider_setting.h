#pragma once

#include <QWidget>

#include <functional>

class LumoraSlider;
class LumoraThemeScope;

// The caption row of a slider setting: the caption and, at the right, the
// value text the caller formatted.
QWidget *widgetSliderCaptionRow(LumoraThemeScope &theme, const QString &label, const QString &valueLabel);

// A continuous slider under its caption row; it reports every position it
// is moved to, unrounded.
class WidgetSliderSetting final : public QWidget {
    Q_OBJECT

public:
    WidgetSliderSetting(LumoraThemeScope &theme, const QString &label, const QString &valueLabel, double value,
                        double min, double max, std::function<void(double)> onChanged, QWidget *parent = nullptr);

    LumoraSlider *slider() const { return _slider; }

private:
    LumoraSlider *_slider;
};
