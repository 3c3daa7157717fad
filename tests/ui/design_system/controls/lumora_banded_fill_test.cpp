#include "ui/design_system/controls/lumora_banded_fill.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

// The banded fill paints exactly what one fill of the region would: every
// pixel of the region, none outside it, at any pixel ratio.
TEST(LumoraBandedFillTest, FillsTheRegionAndNothingElse)
{
    // A tall column cut by a rounded corner's staircase, and a strip apart.
    QRegion region(QRect(10, 0, 12, 300));
    region -= QRect(10, 296, 3, 4);
    region -= QRect(10, 292, 1, 4);
    region += QRect(0, 310, 40, 7);
    for (const qreal ratio : {1.0, 2.0, 1.5}) {
        SCOPED_TRACE(ratio);
        QImage banded((QSizeF(40, 320) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        banded.setDevicePixelRatio(ratio);
        banded.fill(Qt::white);
        QImage expected = banded;
        {
            QPainter painter(&banded);
            fillLumoraRegionInBands(painter, region, QColor(30, 40, 50));
        }
        {
            QPainter painter(&expected);
            painter.setClipRegion(region);
            painter.fillRect(region.boundingRect(), QColor(30, 40, 50));
        }
        EXPECT_EQ(banded, expected);
        EXPECT_EQ(banded.pixelColor(qRound(15 * ratio), qRound(150 * ratio)), QColor(30, 40, 50));
        EXPECT_EQ(banded.pixelColor(0, qRound(298 * ratio)), QColor(Qt::white));
    }
}
