/*
 * Checks with tables of numbers how window bounds are matched to a display, fitted into its area,
 * and which window edges a press resizes. Placement first picks a display for saved bounds, while
 * the reverse lookup names the display that bounds lie on. Clamping then applies a base minimum
 * size that itself shrinks on small displays. The tables share two display layouts, and list order
 * matters in them because ties go to the earlier entry.
 */
#include "app/windowing/window_placement_rules.h"

#include "app/windowing/qt_window_management.h"
#include "fake_desktop_platform.h"

#include <gtest/gtest.h>

namespace {

// A spans x from 0 up to 1920 and B from 1920 up to 3840, so x = 1920 is the shared edge. The 40
// leaves 1040 of the 1080 rows usable.
const QList<DisplayInfo> sideBySide{display("A", {0, 0}, {1920, 1080}, 40), display("B", {1920, 0}, {1920, 1080}, 40)};
// B above A, B smaller and without a reported visible area.
const QList<DisplayInfo> stacked{display("A", {0, 0}, {1920, 1080}, 40),
                                 DisplayInfo{QStringLiteral("B"), {1280, 720}, std::nullopt, std::nullopt}};

} // namespace

TEST(WindowPlacementRulesTest, TheTargetDisplayForSavedBounds)
{
    // The rows follow the order of fallbacks: saved monitor, display under the centre, primary,
    // first in the list. In the edge row the centre is 1420 + 500 = 1920, which counts as B, so a
    // display excludes its right edge. In the last row the centre (600, 300) is inside A, which
    // beats the primary B.
    const struct {
        const char *name;
        QList<DisplayInfo> displays;
        std::optional<QString> monitor;
        QRectF bounds;
        std::optional<QString> primary;
        std::optional<QString> expected;
    } cases[] = {
        {"no displays", {}, QStringLiteral("A"), {0, 0, 800, 600}, QStringLiteral("A"), std::nullopt},
        {"saved monitor wins", sideBySide, QStringLiteral("B"), {0, 0, 800, 600}, QStringLiteral("A"),
         QStringLiteral("B")},
        {"gone monitor, centre", sideBySide, QStringLiteral("X"), {1500, 0, 1000, 600}, QStringLiteral("A"),
         QStringLiteral("B")},
        {"centre on the right edge belongs to the next", sideBySide, std::nullopt, {1420, 0, 1000, 600},
         QStringLiteral("A"), QStringLiteral("B")},
        {"centre nowhere, primary", sideBySide, std::nullopt, {5000, 5000, 800, 600}, QStringLiteral("B"),
         QStringLiteral("B")},
        {"centre nowhere, no primary", sideBySide, std::nullopt, {5000, 5000, 800, 600}, std::nullopt,
         QStringLiteral("A")},
        {"missing visible area counts from the origin", stacked, std::nullopt, {0, 0, 1200, 600},
         QStringLiteral("B"), QStringLiteral("A")},
    };
    for (const auto &item : cases) {
        const auto target = WindowPlacementRules::targetDisplay(item.displays, item.monitor, item.bounds, item.primary);
        EXPECT_EQ(target ? std::optional<QString>(target->id) : std::nullopt, item.expected) << item.name;
    }
}

TEST(WindowPlacementRulesTest, TheMonitorOfBounds)
{
    // Overlap decides only when the centre is on no usable area. Bounds from x 1000 to 2200 cover
    // 920 columns of A and 280 of B; from 1520 to 2320 they cover 400 of each, so the first stays.
    const struct {
        const char *name;
        QList<DisplayInfo> displays;
        QRectF bounds;
        std::optional<QString> expected;
    } cases[] = {
        {"no displays", {}, {0, 0, 800, 600}, std::nullopt},
        {"centre", sideBySide, {1800, 100, 800, 600}, QStringLiteral("B")},
        // Centre in the bottom panel of both: largest overlap wins.
        {"largest overlap", sideBySide, {1000, 1000, 1200, 200}, QStringLiteral("A")},
        {"equal overlaps keep the first", sideBySide, {1520, 1000, 800, 200}, QStringLiteral("A")},
        {"missing every display", sideBySide, {9000, 9000, 800, 600}, QStringLiteral("A")},
    };
    for (const auto &item : cases)
        EXPECT_EQ(WindowPlacementRules::monitorIdForBounds(item.displays, item.bounds), item.expected) << item.name;
}

TEST(WindowPlacementRulesTest, ClampingAndTheBaseMinimum)
{
    const QRectF area(0, 0, 1920, 1040);
    // Size is settled before position: 800x600 at (1500, 900) grows to 800x700, then moves to x =
    // 1920 - 800 = 1120 and y = 1040 - 700 = 340. An area smaller than the minimum wins over it,
    // as 640x480 shows.
    const struct {
        QRectF bounds;
        QRectF area;
        QRectF expected;
    } cases[] = {
        {{100, 100, 1000, 800}, area, {100, 100, 1000, 800}},
        {{0, 0, 3000, 2000}, area, {0, 0, 1920, 1040}},
        {{1500, 900, 800, 600}, area, {1120, 340, 800, 700}}, // never lower than the base minimum
        {{-300, -50, 800, 700}, area, {0, 0, 800, 700}},
        {{10, 10, 300, 200}, area, {10, 10, 720, 700}}, // grown to the base minimum
        {{10, 10, 300, 200}, {0, 0, 640, 480}, {0, 0, 640, 480}},
        {{2000, 100, 800, 900}, {1920, 0, 1920, 1040}, {2000, 100, 800, 900}},
    };
    for (const auto &item : cases)
        EXPECT_EQ(WindowPlacementRules::clampBounds(item.bounds, item.area), item.expected);

    EXPECT_EQ(WindowPlacementRules::baseMinimumForDisplay(std::nullopt), QSizeF(720, 700));
    // The height is capped by the usable rows, 720 - 40 = 680, while the width keeps its 720.
    EXPECT_EQ(WindowPlacementRules::baseMinimumForDisplay(display("S", {0, 0}, {1280, 720}, 40)), QSizeF(720, 680));
    EXPECT_EQ(WindowPlacementRules::baseMinimumForDisplay(display("S", {0, 0}, {640, 480})), QSizeF(640, 480));
}

TEST(WindowPlacementRulesTest, ThePressesThatResizeAFramelessWindow)
{
    const QSizeF size(1000, 800);
    // 5.9 resizes and 6 does not, so the margin's inner end is exclusive. Points outside the
    // window, such as x = -1 or x = 1000 at width 1000, give no edge.
    const struct {
        QPointF at;
        Qt::Edges expected;
    } cases[] = {
        {{500, 400}, {}},
        {{0, 400}, Qt::LeftEdge},
        {{5.9, 400}, Qt::LeftEdge},
        {{6, 400}, {}},
        {{999, 400}, Qt::RightEdge},
        {{500, 0}, Qt::TopEdge},
        {{500, 797}, Qt::BottomEdge},
        {{2, 3}, Qt::LeftEdge | Qt::TopEdge},
        {{998, 799}, Qt::RightEdge | Qt::BottomEdge},
        {{998, 1}, Qt::RightEdge | Qt::TopEdge},
        {{-1, 400}, {}},
        {{1000, 400}, {}},
    };
    for (const auto &item : cases)
        EXPECT_EQ(resizeEdgesAt(item.at, size, QtManagedWindow::resizeMargin), item.expected)
            << item.at.x() << "," << item.at.y();
}
