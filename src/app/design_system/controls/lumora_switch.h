#pragma once

#include "app/design_system/controls/lumora_control.h"

class LumoraTween;

// The on/off switch: a 40 x 24 track with a 16 px knob. It shows the value
// its owner sets; a tap or Space/Enter emits changed(!value) and leaves the
// value to the owner. Without an action, disable it.
class LumoraSwitch final : public LumoraControl {
    Q_OBJECT
public:
    explicit LumoraSwitch(LumoraThemeScope &theme, QWidget *parent = nullptr);

    bool value() const { return _value; }
    void setValue(bool value);
    // Knob position drawn now, 0 (left) .. 1 (right).
    qreal knobPosition() const;

    QSize sizeHint() const override;

signals:
    void changed(bool requested);

protected:
    void activate() override;
    void stateChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool _value = false;
    LumoraTween *_on;
    LumoraTween *_hover;
    LumoraTween *_enabled;
};
