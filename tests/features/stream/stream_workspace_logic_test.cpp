/*
 * Checks, with plain numbers and id lists and without widgets, how the stream workspace shares its
 * width between the chat and the side panels, and how the important messages list reacts to a new
 * list of ids. The width tables fill an Input, pass it to compute, and hand the result's
 * maximumFor to clampSidePanelWidth, so layout and divider drag are judged from the same input.
 * The expected numbers follow from the panel widths, a gap of 8 for each panel and a chat minimum
 * of 500.
 */
#include "features/stream/domain/stream_important_messages_sync.h"
#include "features/stream/domain/stream_panel_layout.h"
#include "features/stream/domain/stream_workspace_side_elements.h"

#include <gtest/gtest.h>

using SideElement = StreamWorkspaceSideElements::Element;

namespace {

// Both columns and both panels start switched on, so a test states just what it turns off. The
// important split is not set here; a case that needs a certain value sets it itself.
StreamWorkspaceSideElements::Input everythingEnabled(double width)
{
    StreamWorkspaceSideElements::Input input;
    input.availableWidth = width;
    input.rankingsColumnVisible = true;
    input.liveColumnVisible = true;
    input.notesEnabled = true;
    input.musicEnabled = true;
    return input;
}

} // namespace

// Every side panel visible at the program's widths (columns 248, notes 320,
// music 248): what a body of each width lays out, and where a drag of the
// first column's divider stops far to the left (the chat keeps its minimum,
// at most 720, never below 248) and far to the right (248).
struct SideElementsCase {
    const char *name;
    double width;
    bool notesEnabled;
    bool musicEnabled;
    bool split;
    bool wide;
    bool notes;
    bool music;
    // The sum of each shown panel's width and its gap of 8: 2 × (248 + 8) = 512 for the columns,
    // 768 with music, 840 with notes instead, 1096 with both.
    double sideWidth;
    // What the side panels and the chat's 500 leave over goes to the dragged column: at 1500 with
    // music, 1500 - 768 - 500 = 232, so the stop is 248 + 232 = 480. At 2560 the sum reaches 1212
    // and the cap of 720 applies. A shown split first takes another 248 + 8.
    double columnDragStop;
};

class WorkspaceSideElements : public ::testing::TestWithParam<SideElementsCase> {};

TEST_P(WorkspaceSideElements, LayOutWhatFitsBesideTheChat)
{
    const SideElementsCase &row = GetParam();
    StreamWorkspaceSideElements::Input input = everythingEnabled(row.width);
    input.notesEnabled = row.notesEnabled;
    input.musicEnabled = row.musicEnabled;
    input.importantSplitShown = row.split;
    const auto side = StreamWorkspaceSideElements::compute(input);
    EXPECT_EQ(side.wide, row.wide);
    EXPECT_EQ(side.rankingsColumn, row.wide);
    EXPECT_EQ(side.liveColumn, row.wide);
    EXPECT_EQ(side.notesShown, row.notes);
    EXPECT_EQ(side.musicShown, row.music);
    EXPECT_DOUBLE_EQ(side.sideWidth, row.sideWidth);
    EXPECT_DOUBLE_EQ(side.sideGap, row.sideWidth > 0 ? 8 : 0);
    // A narrow body has no column to drag, so the 0 in that row's columnDragStop is never
    // compared.
    if (!row.wide)
        return;
    const double maximum = side.maximumFor(SideElement::rankings, input);
    EXPECT_DOUBLE_EQ(StreamPanelLayout::clampSidePanelWidth(248 + 4000, maximum), row.columnDragStop);
    EXPECT_DOUBLE_EQ(StreamPanelLayout::clampSidePanelWidth(248 - 4000, maximum), 248);
}

// 759.9 and 760 lie on either side of the width where the columns appear, 512 plus a chat of 248.
// At 1500 all panels together would need 1596, so notes give way and music stays. With the split,
// music needs 768 + 500 + 248 + 8 = 1524, which is why it is missing at 1500 and present at 1524.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkspaceSideElements,
    ::testing::Values(
        SideElementsCase{"narrow_shows_chat_alone", 759.9, true, true, false, false, false, false, 0, 0},
        SideElementsCase{"threshold_shows_columns", 760, true, true, false, true, false, false, 512, 248},
        SideElementsCase{"body_1280_shows_music_beside_the_columns", 1280, true, true, false, true, false, true, 768,
                         260},
        SideElementsCase{"body_1500_shows_music_and_hides_notes", 1500, true, true, false, true, false, true, 768, 480},
        SideElementsCase{"both_fit_at_required_width", 1596, true, true, false, true, true, true, 1096, 248},
        SideElementsCase{"body_1920_gives_the_rest_to_the_chat", 1920, true, true, false, true, true, true, 1096, 572},
        SideElementsCase{"body_2560_drag_stops_at_720", 2560, true, true, false, true, true, true, 1096, 720},
        SideElementsCase{"notes_alone_without_music", 1340, true, false, false, true, true, false, 840, 248},
        SideElementsCase{"split_takes_the_room_of_music", 1500, true, true, true, true, false, false, 512, 480},
        SideElementsCase{"split_and_music", 1524, false, true, true, true, false, true, 768, 248},
        SideElementsCase{"split_at_2560_shows_everything", 2560, true, true, true, true, true, true, 1096, 720}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(WorkspaceSideElements, RequiredWidthCountsEnabledPanels)
{
    StreamPanelLayout::Needs needs{.importantSplitShown = false,
                                   .rankingsColumnVisible = true,
                                   .musicPanelEnabled = true,
                                   .notesPanelEnabled = true,
                                   .liveColumnVisible = true,
                                   .importantWidth = 248,
                                   .liveColumnWidth = 248,
                                   .musicWidth = 248,
                                   .notesWidth = 320,
                                   .rankingsWidth = 248};
    // 512 for the columns, 256 for music, 328 for notes and 500 for the chat make 1596, the width
    // that both_fit_at_required_width uses.
    EXPECT_DOUBLE_EQ(StreamPanelLayout::minimumWorkspaceWidth(needs), 1596);
}

struct DragMaximumCase {
    const char *name;
    double width;
    SideElement element;
    // Subtracted from the column's 248, so a move to the left is negative and widens it: -2000
    // asks for 2248, and 2000 asks for -1752.
    double dx;
    double expected;
};

class WorkspaceSideDrag : public ::testing::TestWithParam<DragMaximumCase> {};

TEST_P(WorkspaceSideDrag, StopsAtTheChatMinimumOr720)
{
    const DragMaximumCase &row = GetParam();
    StreamWorkspaceSideElements::Input input = everythingEnabled(row.width);
    // Without notes and music just the columns' 512 is taken: 1200 - 512 - 500 = 188 gives a stop
    // of 436. At 800 the same sum gives 36, and the floor of 248 wins.
    input.notesEnabled = false;
    input.musicEnabled = false;
    const auto side = StreamWorkspaceSideElements::compute(input);
    const double live = 248;
    EXPECT_DOUBLE_EQ(StreamPanelLayout::clampSidePanelWidth(live - row.dx, side.maximumFor(row.element, input)),
                     row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkspaceSideDrag,
    ::testing::Values(DragMaximumCase{"far_left_stops_at_chat_minimum", 1200, SideElement::rankings, -2000, 436},
                      DragMaximumCase{"far_left_stops_at_720", 3000, SideElement::live, -2000, 720},
                      DragMaximumCase{"far_right_stops_at_248", 1200, SideElement::rankings, 2000, 248},
                      DragMaximumCase{"no_room_still_248", 800, SideElement::live, -100, 248}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(WorkspaceSideElements, ImportantSplitAsksForTheChatAndEverythingShown)
{
    StreamWorkspaceSideElements::Input input = everythingEnabled(1596);
    const auto side = StreamWorkspaceSideElements::compute(input);
    EXPECT_DOUBLE_EQ(side.widthForImportantSplit(input), 248 + 500 + 8 + 1096);
    // At 700 no side panel is shown, so the 1096 drops out and 248 + 500 + 8 = 756 remains.
    input.availableWidth = 700;
    const auto narrow = StreamWorkspaceSideElements::compute(input);
    EXPECT_DOUBLE_EQ(narrow.widthForImportantSplit(input), 756);
}

// --- Important messages list -----------------------------------------------------------

struct ImportantSyncCase {
    const char *name;
    QStringList shown;
    QStringList incoming;
    bool listPresent;
    StreamImportantMessagesSync::Step expected;
};

class ImportantMessagesSync : public ::testing::TestWithParam<ImportantSyncCase> {};

TEST_P(ImportantMessagesSync, AnimatesSingleChangesAndRebuildsOnReorder)
{
    const ImportantSyncCase &row = GetParam();
    EXPECT_EQ(StreamImportantMessagesSync::decide(row.shown, row.incoming, row.listPresent), row.expected);
}

using Step = StreamImportantMessagesSync::Step;

// The order of the ids that stay decides between animating and rebuilding: in the last case a and
// c stay but arrive as c, a, so the list is rebuilt although x is also new. Without a list there
// is nothing to animate into, so the first mark rebuilds too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportantMessagesSync,
    ::testing::Values(ImportantSyncCase{"first_mark_starts_the_list", {}, {"a"}, false, Step::rebuild},
                      ImportantSyncCase{"empty_stays_empty", {}, {}, false, Step::refreshInPlace},
                      ImportantSyncCase{"one_more_animates", {"a"}, {"a", "b"}, true, Step::animate},
                      ImportantSyncCase{"inserted_between_animates", {"a", "c"}, {"a", "b", "c"}, true,
                                        Step::animate},
                      ImportantSyncCase{"unmark_animates", {"a", "b", "c"}, {"a", "c"}, true, Step::animate},
                      ImportantSyncCase{"same_ids_refresh_in_place", {"a", "b"}, {"a", "b"}, true,
                                        Step::refreshInPlace},
                      ImportantSyncCase{"swap_rebuilds", {"a", "b"}, {"b", "a"}, true, Step::rebuild},
                      ImportantSyncCase{"move_with_insert_rebuilds", {"a", "b", "c"}, {"c", "x", "a"}, true,
                                        Step::rebuild}),
    [](const auto &testCase) { return std::string(testCase.param.name); });
