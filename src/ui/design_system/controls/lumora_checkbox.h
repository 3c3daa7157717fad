#pragma once

#include "ui/design_system/controls/lumora_toggle_control.h"

class LumoraTween;

// The 20 x 20 checkbox. It shows the value its owner sets; a tap emits
// changed(!value). Without an action, disable it.
class LumoraCheckbox final : public LumoraToggleControl {
    Q_OBJECT
public:
    explicit LumoraCheckbox(LumoraThemeScope &theme, QWidget *parent = nullptr);

    // Opacity of the check mark drawn now.
    qreal checkOpacity() const;

    QSize sizeHint() const override;
    // A check box with its value as the checked state.
    LumoraAccessibleFacts accessibleFacts() const override;

protected:
    void valueChanged(bool value) override;
    void stateChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraTween *_checked; // box colours, 180 ms
    LumoraTween *_mark;    // check mark opacity, 120 ms
    LumoraTween *_hover;
    LumoraTween *_enabled;
};
