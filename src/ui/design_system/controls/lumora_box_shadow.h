#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

// A soft shadow under a rounded box, as a CSS box shadow would draw it:
// moved by `offset`, grown by `spread` (negative shrinks) and blurred over
// `blur` pixels, in `color` (its alpha is the shadow's strength).
void paintLumoraBoxShadow(QPainter &painter, const QRectF &box, qreal radius, const QColor &color, qreal blur,
                          qreal spread, const QPointF &offset);

// The same shadow for a widget that repaints often: drawn once into a pixmap
// and copied from it until the box's size, its sub-pixel position, the look
// or the pixel ratio change. Stacked anti-aliased rounded rectangles are far
// too dear to redraw under every frame of an animation above them.
class LumoraCachedBoxShadow final {
public:
    void paint(QPainter &painter, const QRectF &box, qreal radius, const QColor &color, qreal blur, qreal spread,
               const QPointF &offset);
    // Times the shadow was drawn anew rather than copied.
    int renderCount() const { return _renderCount; }

private:
    struct Look {
        QSizeF boxSize;
        QPointF subPixel;
        qreal radius = 0;
        QColor color;
        qreal blur = 0;
        qreal spread = 0;
        QPointF offset;
        qreal pixelRatio = 0;
        bool operator==(const Look &) const = default;
    };

    Look _look;
    QPixmap _pixmap;
    // Where the pixmap's top-left corner sits relative to the box's.
    QPointF _origin;
    int _renderCount = 0;
};
