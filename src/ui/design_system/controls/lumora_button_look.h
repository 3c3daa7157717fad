#pragma once

#include "ui/design_system/controls/lumora_button.h"

#include <QColor>
#include <QRectF>

class LumoraTheme;
class QPainter;

// The colours a button is drawn with at one moment: its fill (a gradient from
// the bottom-left to the top-right corner; equal stops for a plain fill), its
// 1 px border and its foreground. Looks mix at paint time from the hover and
// enabled progress of the button, so they follow a running theme change.
struct LumoraButtonLook {
    QColor fillStart;
    QColor fillEnd;
    QColor border;
    QColor foreground;

    static LumoraButtonLook textButton(const LumoraTheme &theme, LumoraButtonVariant variant, qreal hovered,
                                       qreal enabled);
    static LumoraButtonLook iconButton(const LumoraTheme &theme, LumoraButtonVariant variant, qreal hovered,
                                       qreal enabled);
    static LumoraButtonLook mix(const LumoraButtonLook &a, const LumoraButtonLook &b, qreal t);

    void paintFrame(QPainter &painter, const QRectF &frame, qreal radius) const;
};

// Like lerpColor, but a fully transparent end takes the other end's colour so
// fading in or out does not pass through black.
QColor lumoraMixColor(const QColor &a, const QColor &b, qreal t);
