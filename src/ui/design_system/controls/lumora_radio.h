#pragma once

#include "ui/design_system/controls/lumora_control.h"

class LumoraTween;

// The 20 x 20 radio ring with an 8 px accent dot when selected. A tap emits
// selected(), also when it is already selected; the owner
// sets the selection. The cursor is always the pointing hand.
class LumoraRadio final : public LumoraControl {
    Q_OBJECT
public:
    explicit LumoraRadio(LumoraThemeScope &theme, QWidget *parent = nullptr);

    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    // Diameter of the dot drawn now.
    qreal dotDiameter() const;

    QSize sizeHint() const override;
    // A radio button with its selection as the checked state.
    LumoraAccessibleFacts accessibleFacts() const override;

signals:
    void selected();

protected:
    void activate() override;
    void stateChanged() override;
    bool showsClickCursor() const override { return true; }
    void paintEvent(QPaintEvent *event) override;

private:
    bool _selected = false;
    LumoraTween *_dot;
    LumoraTween *_hover;
};
