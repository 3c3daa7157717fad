#pragma once

#include "ui/design_system/controls/lumora_toggle_control.h"

#include <QString>

class LumoraTween;

// The small switch of panel headers: a 32 x 20 track with a 16 px knob.
// Always enabled; a tap asks for the other value through changed().
class LumoraWorkspaceToggle final : public LumoraToggleControl {
    Q_OBJECT
public:
    explicit LumoraWorkspaceToggle(LumoraThemeScope &theme, QWidget *parent = nullptr);

    QColor trackColor() const;
    qreal knobPosition() const;
    // White on both themes, like the kit's switch.
    QColor knobColor() const;
    QSize sizeHint() const override { return QSize(32, 20); }

protected:
    void valueChanged(bool value) override;
    void stateChanged() override;
    bool showsClickCursor() const override { return true; }
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraTween *_knob;
    LumoraTween *_on;
    LumoraTween *_hover;
};
