#pragma once

#include <QWidget>

#include <functional>

class LumoraSlider;
class LumoraText;
class LumoraThemeScope;

// The label and the value text on one line, 8 px, then a continuous slider
// that passes every change on at once.
class SettingsSliderRow final : public QWidget {
    Q_OBJECT

public:
    SettingsSliderRow(LumoraThemeScope &theme, const QString &label, const QString &valueText, qreal value,
                      qreal minimum, qreal maximum, std::function<void(qreal)> onChanged, QWidget *parent = nullptr);

    LumoraSlider *slider() const { return _slider; }
    LumoraText *valueText() const { return _valueText; }

private:
    LumoraSlider *_slider;
    LumoraText *_valueText;
};
