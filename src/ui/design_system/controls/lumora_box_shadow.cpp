#include "ui/design_system/controls/lumora_box_shadow.h"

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
