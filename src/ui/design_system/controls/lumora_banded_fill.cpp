#include "ui/design_system/controls/lumora_banded_fill.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace {
// Well under the device rows at which the raster engine starts its threads.
constexpr int deviceRowsPerBand = 64;
} // namespace

void fillLumoraRegionInBands(QPainter &painter, const QRegion &region, const QColor &color)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const int rowsPerBand = std::max(1, static_cast<int>(deviceRowsPerBand / ratio));
    for (const QRect &rect : region) {
        for (int top = rect.top(); top <= rect.bottom(); top += rowsPerBand) {
            const int rows = std::min(rowsPerBand, rect.bottom() + 1 - top);
            painter.fillRect(QRect(rect.left(), top, rect.width(), rows), color);
        }
    }
}
