#pragma once

#include <QWidget>

#include <functional>

class LumoraIconButton;
class LumoraSlider;
class LumoraThemeScope;
class Translator;

// An integer setting on a grid of `step`: the caption row, then minus, the
// slider and plus. The buttons move by exactly one step from the value; a
// drag snaps to the nearest multiple of the step counted from zero. Every
// result is clamped to [min, max].
class WidgetStepSliderSetting final : public QWidget {
    Q_OBJECT

public:
    WidgetStepSliderSetting(LumoraThemeScope &theme, const Translator &translator, const QString &label,
                            const QString &valueLabel, int value, int min, int max, int step,
                            std::function<void(int)> onChanged, QWidget *parent = nullptr);

    // What a press of minus or plus, or a drag to `position`, reports.
    static int stepped(int value, int min, int max, int delta);
    static int snapped(double position, int min, int max, int step);

    // Shows a new value in place (a drag in progress goes on).
    void setValue(int value, const QString &valueLabel);
    int value() const { return _value; }
    QString valueLabel() const;

    LumoraIconButton *minusButton() const { return _minus; }
    LumoraIconButton *plusButton() const { return _plus; }
    LumoraSlider *slider() const { return _slider; }

private:
    void updateButtons();

    class LumoraText *_valueLabel = nullptr;
    LumoraIconButton *_minus;
    LumoraSlider *_slider;
    LumoraIconButton *_plus;
    int _value;
    int _min;
    int _max;
    bool _acts;
};
