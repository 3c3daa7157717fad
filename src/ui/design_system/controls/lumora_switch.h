#pragma once

#include "ui/design_system/controls/lumora_toggle_control.h"

class LumoraTween;

// The on/off switch: a 40 x 24 track with a 16 px knob. It shows the value
// its owner sets; a tap emits changed(!value) and leaves the value to the
// owner. Without an action, disable it.
class LumoraSwitch final : public LumoraToggleControl {
    Q_OBJECT
public:
    explicit LumoraSwitch(LumoraThemeScope &theme, QWidget *parent = nullptr);

    // Knob position drawn now, 0 (left) .. 1 (right).
    qreal knobPosition() const;
    // While enabled: white on the accent when on, the muted text colour on
    // the outlined grey track when off; dimmed textMuted while disabled.
    QColor knobColor() const;

    QSize sizeHint() const override;

protected:
    void valueChanged(bool value) override;
    void stateChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraTween *_on;
    LumoraTween *_hover;
    LumoraTween *_enabled;
};
