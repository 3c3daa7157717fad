/*
 * Draws a soft shadow as a stack of translucent rounded rectangles, and keeps a rendered copy for
 * repeated painting. The cached version compares everything that shapes the picture with the
 * values of its last rendering and draws the stack anew only on a difference. Whole-pixel moves of
 * the box are left out of that comparison, so they reuse the pixmap.
 */
#include "ui/design_system/controls/lumora_box_shadow.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

void paintLumoraBoxShadow(QPainter &painter, const QRectF &box, qreal radius, const QColor &color, qreal blur,
                          qreal spread, const QPointF &offset)
{
    if (color.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF base = box.translated(offset).adjusted(-spread, -spread, spread, spread);
    // Stacked rounded rects from the blur's outer edge inwards; their alphas
    // add up to the colour's alpha at the box edge and fade outwards.
    const int steps = std::max(1, static_cast<int>(std::ceil(blur / 2)));
    // A blur of 8 gives 4 layers, each with a quarter of the alpha, grown by 4, 3, 2 and 1 pixels.
    // A blur of 0 still gives one layer, at the box's own edge.
    const qreal layerAlpha = color.alphaF() / steps;
    for (int i = steps; i >= 1; --i) {
        const qreal grow = blur / 2 * i / steps;
        QColor layer = color;
        layer.setAlphaF(std::min<qreal>(1, layerAlpha));
        painter.setBrush(layer);
        const QRectF rect = base.adjusted(-grow, -grow, grow, grow);
        const qreal r = std::max<qreal>(0, radius + grow);
        painter.drawRoundedRect(rect, r, r);
    }
    painter.restore();
}

void LumoraCachedBoxShadow::paint(QPainter &painter, const QRectF &box, qreal radius, const QColor &color,
                                  qreal blur, qreal spread, const QPointF &offset)
{
    if (color.alpha() == 0 || box.isEmpty())
        return;
    // A box at x 10.25 splits into 10 and 0.25: only the fraction alters the anti-aliased edges,
    // so only it belongs to the look.
    const QPointF whole(std::floor(box.x()), std::floor(box.y()));
    const qreal pixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const Look look{box.size(), box.topLeft() - whole, radius, color, blur, spread, offset, pixelRatio};
    if (_pixmap.isNull() || !(look == _look)) {
        // The shadow's full extent, in whole pixels around the box's own.
        const QRectF local(look.subPixel, box.size());
        // The outermost layer grows by half the blur on top of the spread; one more pixel leaves
        // room for soft edges. A negative spread does not reduce the reach.
        const qreal reach = blur / 2 + std::max<qreal>(0, spread) + 1;
        const QRectF extent = local.translated(offset).adjusted(-reach, -reach, reach, reach);
        const QRect pixels = extent.toAlignedRect();
        _origin = pixels.topLeft();
        _pixmap = QPixmap((QSizeF(pixels.size()) * pixelRatio).toSize());
        _pixmap.setDevicePixelRatio(pixelRatio);
        _pixmap.fill(Qt::transparent);
        QPainter shadow(&_pixmap);
        // Puts the extent's top-left corner at the pixmap's own origin; drawPixmap() below adds
        // the same offset back.
        shadow.translate(-_origin);
        paintLumoraBoxShadow(shadow, local, radius, color, blur, spread, offset);
        _look = look;
        ++_renderCount;
    }
    painter.drawPixmap(whole + _origin, _pixmap);
}
