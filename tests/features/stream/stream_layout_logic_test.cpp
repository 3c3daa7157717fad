/*
 * Pins down the arithmetic and the search that arrange the side panels of the stream workspace,
 * with no widgets involved. Dropping one panel on a zone of another yields a new order, a pointer
 * position maps to a zone, enabled columns add up to a minimum width, and a column is split in
 * two. The split is the one object here that keeps state between calls: a drag runs from
 * beginDrag() through dragBy() to endDrag(), and a stored position that changes meanwhile does not
 * move it.
 */
#include "features/stream/domain/stream_panel_column_split.h"
#include "features/stream/domain/stream_panel_layout.h"
#include "features/stream/domain/stream_workspace_side_placement.h"

#include <gtest/gtest.h>

using P = StreamWorkspacePanel;
using Z = StreamPanelDropZone;

namespace {

const QSet<P> everyPanel{P::topLikers, P::topDonators, P::liveViewers, P::events};

// Turns an order into comma separated names, so a failed comparison prints readable panels.
std::string names(const StreamPanelOrder &order)
{
    QStringList list;
    for (const P panel : order)
        list.append(toName(panel));
    return list.join(QLatin1Char(',')).toStdString();
}

// Rows list the zone before the target, while move() takes the target, the visible set and then
// the zone.
struct PlacementCase {
    const char *name;
    P dragged;
    Z zone;
    P target;
    QSet<P> visible;
    StreamPanelOrder expected;
};

} // namespace

class SidePlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(SidePlacement, FindsTheLeastDisturbingArrangement)
{
    const PlacementCase &row = GetParam();
    EXPECT_EQ(names(StreamWorkspaceSidePlacement::move(defaultStreamPanelOrder(), row.dragged, row.target, row.visible, row.zone)),
              names(row.expected));
}

// Places 0 and 1 of an order stand beside places 2 and 3: events dropped left of topLikers ends at
// 0 with topLikers at 2. The target need not be visible, as the liveViewers row shows, but a
// hidden dragged panel changes nothing, and the swap zone returns the order as it came.
INSTANTIATE_TEST_SUITE_P(
    FromTheDefaultOrder, SidePlacement,
    ::testing::Values(
        PlacementCase{"eventsLeftOfTopLikers", P::events, Z::left, P::topLikers, everyPanel,
                      {P::events, P::topDonators, P::topLikers, P::liveViewers}},
        PlacementCase{"eventsRightOfTopLikers", P::events, Z::right, P::topLikers, everyPanel,
                      {P::topLikers, P::topDonators, P::events, P::liveViewers}},
        PlacementCase{"topLikersLeftOfEvents", P::topLikers, Z::left, P::events, everyPanel,
                      {P::topDonators, P::topLikers, P::liveViewers, P::events}},
        PlacementCase{"topLikersRightOfEvents", P::topLikers, Z::right, P::events, everyPanel,
                      {P::topDonators, P::events, P::liveViewers, P::topLikers}},
        PlacementCase{"topDonatorsRightOfItself", P::topDonators, Z::right, P::topDonators, everyPanel,
                      {P::events, P::topLikers, P::liveViewers, P::topDonators}},
        PlacementCase{"eventsRightOfItself", P::events, Z::right, P::events, everyPanel,
                      {P::topLikers, P::liveViewers, P::topDonators, P::events}},
        PlacementCase{"eventsRightOfTopDonatorsWithTwoShown", P::events, Z::right, P::topDonators,
                      {P::events, P::topDonators}, defaultStreamPanelOrder()},
        PlacementCase{"topLikersAloneRightOfLiveViewers", P::topLikers, Z::right, P::liveViewers, {P::topLikers},
                      {P::liveViewers, P::topDonators, P::topLikers, P::events}},
        PlacementCase{"hiddenDraggedPanel", P::events, Z::left, P::topLikers, {P::topLikers}, defaultStreamPanelOrder()},
        PlacementCase{"swapZoneIsNotASearch", P::events, Z::swap, P::topLikers, everyPanel, defaultStreamPanelOrder()}),
    [](const ::testing::TestParamInfo<PlacementCase> &row) { return std::string(row.param.name); });

TEST(SidePlacement, AnOrderThatIsNotFourDistinctPanelsIsLeftAlone)
{
    // events stands twice and topDonators is absent, so the input comes back as it was.
    const StreamPanelOrder broken{P::events, P::events, P::topLikers, P::liveViewers};
    EXPECT_EQ(names(StreamWorkspaceSidePlacement::move(broken, P::events, P::topLikers, everyPanel, Z::left)), names(broken));
}

TEST(StreamPanelDropZone, CornersBelongToTheSidesAndTheMiddleSwaps)
{
    // Both corners touch a side and also the top or bottom edge; the side wins. The far edge
    // itself, 100 of 100, still counts as inside.
    EXPECT_EQ(streamPanelDropZoneAt(0, 0, 100, 100), Z::left);
    EXPECT_EQ(streamPanelDropZoneAt(100, 100, 100, 100), Z::right);
    EXPECT_EQ(streamPanelDropZoneAt(50, 27, 100, 100), Z::above);
    EXPECT_EQ(streamPanelDropZoneAt(50, 73, 100, 100), Z::below);
    EXPECT_EQ(streamPanelDropZoneAt(50, 50, 100, 100), Z::swap);
}

struct WidthCase {
    const char *name;
    StreamPanelLayout::Needs needs;
    double expected;
};

class WorkspaceWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(WorkspaceWidth, AddsEveryEnabledElementAndFloorsAt760WithSides)
{
    EXPECT_DOUBLE_EQ(StreamPanelLayout::minimumWorkspaceWidth(GetParam().needs), GetParam().expected);
}

// An empty workspace needs 500, and a column adds its width plus 8. The live column gives 500 +
// 248 + 8 = 756, raised to 760. The split reaches the same 756, its 100 counting as 248, but the
// floor does not apply to it. In the last row 900 is cut to 720, hence 728, and four columns of
// 300 add 308 each.
INSTANTIATE_TEST_SUITE_P(
    Layouts, WorkspaceWidth,
    ::testing::Values(WidthCase{"eventsOnly", {.liveColumnVisible = true, .liveColumnWidth = 248}, 760},
                      WidthCase{"nothing", {}, 500},
                      WidthCase{"splitOnly", {.importantSplitShown = true, .importantWidth = 100}, 756},
                      WidthCase{"everything",
                                {true, true, true, true, true, 900, 300, 300, 300, 300},
                                728 + 500 + 4 * 308}),
    [](const ::testing::TestParamInfo<WidthCase> &row) { return std::string(row.param.name); });

TEST(StreamPanelLayout, ClampsASideWidthToARaisedMaximum)
{
    // The maximum passed in is itself kept between 248 and 720: 900 acts as 720, 300 stands, and
    // 100 acts as 248.
    EXPECT_DOUBLE_EQ(StreamPanelLayout::clampSidePanelWidth(1000, 900), 720);
    EXPECT_DOUBLE_EQ(StreamPanelLayout::clampSidePanelWidth(100, 900), 248);
    EXPECT_DOUBLE_EQ(StreamPanelLayout::clampSidePanelWidth(500, 300), 300);
    EXPECT_DOUBLE_EQ(StreamPanelLayout::clampSidePanelWidth(500, 100), 248);
}

TEST(StreamPanelColumnSplit, SplitsAColumnAndBoundsTheSplit)
{
    const StreamPanelColumnSplit split;
    // The divider takes 8, leaving 242 and halves of 121. Each part needs 118, so the top may grow
    // to 242 - 118 = 124.
    const auto tall = split.heights(250, std::nullopt);
    EXPECT_DOUBLE_EQ(tall.top, 121);
    EXPECT_DOUBLE_EQ(tall.bottom, 121);
    EXPECT_DOUBLE_EQ(tall.minimum, 118);
    EXPECT_DOUBLE_EQ(tall.maximum, 124);
    // The remaining 192 cannot hold two parts of 118, so the bounds meet and the split has no room
    // to move.
    const auto short_ = split.heights(200, std::nullopt);
    EXPECT_DOUBLE_EQ(short_.top, 96);
    EXPECT_DOUBLE_EQ(short_.minimum, short_.maximum);
}

TEST(StreamPanelColumnSplit, ADragSnapsToTheOtherSplitWithinEightPixelsAndStoresOnceAtTheEnd)
{
    StreamPanelColumnSplit split(300);
    const double height = 808; // available 800
    split.beginDrag(height, 400, true);
    split.dragBy(95, height, 400, true); // raw 395: within 8 of 400
    EXPECT_DOUBLE_EQ(*split.currentTop(), 400);
    // Movement adds to the raw position, not the snapped one: 395 - 20 = 375, where counting from
    // 400 would give 380.
    split.dragBy(-20, height, 400, true); // raw 375
    EXPECT_DOUBLE_EQ(*split.currentTop(), 375);
    split.dragBy(22, height, 400, true); // raw 397
    // endDrag() hands back the snapped 400, not the raw 397.
    EXPECT_EQ(split.endDrag(), 400);
    EXPECT_FALSE(split.isDragging());

    // A drag that starts on an aligned split moves freely until it leaves the band.
    StreamPanelColumnSplit aligned(400);
    // Starting on the other split's 400 holds the snap off, or small movements could not pull the
    // two apart. Going more than 8 away, as 413 does, turns it on again.
    aligned.beginDrag(height, 400, true);
    aligned.dragBy(3, height, 400, true);
    EXPECT_DOUBLE_EQ(*aligned.currentTop(), 403);
    aligned.dragBy(10, height, 400, true); // 413: leaves the band
    aligned.dragBy(-10, height, 400, true); // 403: snaps again
    EXPECT_DOUBLE_EQ(*aligned.currentTop(), 400);
    aligned.storedTopChanged(250);
    EXPECT_DOUBLE_EQ(*aligned.currentTop(), 400) << "a stored change waits while the drag runs";
    aligned.endDrag();
    aligned.storedTopChanged(250);
    EXPECT_DOUBLE_EQ(*aligned.currentTop(), 250);
}
