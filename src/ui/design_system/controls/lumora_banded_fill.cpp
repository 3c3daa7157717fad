/*
 * Splits a region into short horizontal bands and fills them one by one. The band height is set in
 * device rows and converted to logical rows through the painter's vertical scale.
 */
#include "ui/design_system/controls/lumora_banded_fill.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Well under the device rows at which the raster engine starts its threads.
constexpr int deviceRowsPerBand = 64;
} // namespace

qreal lumoraPaintedPixelRatio(const QPainter &painter)
{
    // The sign is dropped, since a vertically flipped transform has a negative scale.
    return std::abs(painter.deviceTransform().m22());
}

QList<QRect> lumoraRowBands(const QRegion &region, qreal pixelRatio)
{
    // A ratio of 2 gives 32 logical rows; ratios below 1 count as 1.
    const int rowsPerBand = std::max(1, static_cast<int>(deviceRowsPerBand / std::max(1.0, pixelRatio)));
    QList<QRect> bands;
    for (const QRect &rect : region) {
        for (int top = rect.top(); top <= rect.bottom(); top += rowsPerBand)
            bands.append(QRect(rect.left(), top, rect.width(), std::min(rowsPerBand, rect.bottom() + 1 - top)));
    }
    return bands;
}

void fillLumoraRegionInBands(QPainter &painter, const QRegion &region, const QColor &color)
{
    for (const QRect &band : lumoraRowBands(region, lumoraPaintedPixelRatio(painter)))
        painter.fillRect(band, color);
}
