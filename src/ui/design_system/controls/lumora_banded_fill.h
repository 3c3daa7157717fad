#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <type_traits>

// Qt's raster engine hands a fill or image copy of more than about a
// hundred rows that a clip (the paint event's region) does not contain whole
// to a pool of threads, and waking them costs far more than a widget's
// pixels: a tall background under a clip is the common case for anything
// painted under a rounded panel or around an animated part. These paint in
// slices of a few dozen device rows instead.

// `region` cut into rects of at most a few dozen device rows each.
QList<QRect> lumoraRowBands(const QRegion &region, qreal pixelRatio);

// Fills `region` with `color`, slice by slice.
void fillLumoraRegionInBands(QPainter &painter, const QRegion &region, const QColor &color);

// Device pixels per logical pixel where `painter` paints: the screen's
// ratio, or the image's when a widget is rendered into one.
qreal lumoraPaintedPixelRatio(const QPainter &painter);

// Paints art (anti-aliased shapes, gradients, glows) through bands of
// `deviceRows` device rows: each band is drawn into a small image of its own,
// whose edges cut the fills (a clip does not: the engine counts the rows
// before the clip cuts them), then copied over. Blending in two steps gives
// what one does. `draw` paints in `out`'s logical coordinates; `area` is
// where it paints (`out`'s logical pixels). A `draw` that also takes a
// `const QRect &` is given the band's rows (logical pixels), so it can leave
// out what lies wholly outside them.
template <typename Draw>
void paintLumoraInBands(QPainter &out, const QRect &area, int deviceRows, Draw draw)
{
    if (area.isEmpty())
        return;
    const qreal ratio = lumoraPaintedPixelRatio(out);
    const int rows = std::max(1, static_cast<int>(deviceRows / ratio));
    QImage band((QSizeF(area.width(), rows) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    band.setDevicePixelRatio(ratio);
    for (int y = area.top(); y <= area.bottom(); y += rows) {
        band.fill(Qt::transparent);
        QPainter painter(&band);
        painter.setRenderHints(out.renderHints());
        painter.translate(-area.left(), -y);
        const int height = std::min(rows, area.bottom() + 1 - y);
        if constexpr (std::is_invocable_v<Draw &, QPainter &, const QRect &>)
            draw(painter, QRect(area.left(), y, area.width(), height));
        else
            draw(painter);
        painter.end();
        out.drawImage(QRectF(area.left(), y, area.width(), height), band, QRectF(0, 0, band.width(), height * ratio));
    }
}
