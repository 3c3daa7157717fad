#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

// A soft shadow under a rounded box, as a CSS box shadow would draw it:
// moved by `offset`, grown by `spread` (negative shrinks) and blurred over
// `blur` pixels, in `color` (its alpha is the shadow's strength).
void paintLumoraBoxShadow(QPainter &painter, const QRectF &box, qreal radius, const QColor &color, qreal blur,
                          qreal spread, const QPointF &offset);
