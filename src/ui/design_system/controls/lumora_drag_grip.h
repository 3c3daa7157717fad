#pragma once

#include "ui/design_system/controls/lumora_control.h"

// The muted grip a row or card is dragged by: the "drag" icon centred in a
// 22x28 box under an open hand. Assistive technology reads a grip named by
// its tooltip: it is dragged, not pressed, so a tap does nothing and the
// pointing hand never shows. What a drag does is the owner's: a subclass
// handles the pointer (pressing, moving, letting go).
class LumoraDragGrip : public LumoraControl {
    Q_OBJECT
public:
    // `iconSize`: the side of the icon square.
    LumoraDragGrip(LumoraThemeScope &theme, const QString &tooltip, double iconSize);

    LumoraAccessibleFacts accessibleFacts() const override;

protected:
    void activate() override {}
    bool showsClickCursor() const override { return false; }
    void paintEvent(QPaintEvent *event) override;

private:
    double _iconSize;
};
