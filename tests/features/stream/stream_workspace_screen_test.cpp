/*
 * Drives a StreamWorkspace widget through simulated drags, resizes, clicks and changes of stored
 * state, then checks both the widgets and the requests that come out. The common path is to set
 * fields on core and music, call build(), change something, call core.notify() and then settle(),
 * because the workspace picks up changed fields on a notification or a layout, not when they are
 * assigned. User actions are checked through core.calls, which records them in order as text, and
 * requests to the window through windowRequests. Time moves by clock.advance(), so deferred work
 * runs exactly when a test lets it. Three table-driven suites cover drop zones, body widths and
 * music panel reads; the remaining tests take one behaviour each.
 */
#include "stream_workspace_fixture.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_overlay.h"
#include "ui/design_system/controls/lumora_workspace_action_button.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "features/stream/presentation/platform_status_chip.h"
#include "features/stream/presentation/stream_music_queue_panel.h"
#include "features/stream/presentation/stream_music_queue_row.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "ui/design_system/controls/lumora_action_menu.h"
#include "features/stream/presentation/stream_panel_drag_handle.h"
#include "features/stream/presentation/stream_workspace_panel_column.h"
#include "features/stream/presentation/stream_workspace_panel_drop_target.h"
#include "features/stream/presentation/stream_resize_divider.h"
#include "features/stream/presentation/workspace_header.h"
#include "ui/design_system/controls/lumora_text.h"
#include "support/paint_counter.h"
#include "support/qt_printers.h"

#include <QLayout>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTest>

using P = StreamWorkspacePanel;
using Z = StreamPanelDropZone;
using SideElement = StreamWorkspaceSideElements::Element;

namespace {

// A point inside a slot of that size that lies in the zone.
QPointF workspacePointIn(Z zone, QSize size)
{
    const double w = size.width();
    const double h = size.height();
    // Each point lies on the middle line of the slot, close to the edge that names its zone. A
    // slot of 200 by 100 gives (10, 50) for left, (100, 10) for above and (100, 50) for swap.
    switch (zone) {
    case Z::left: return {w * 0.05, h * 0.5};
    case Z::right: return {w * 0.95, h * 0.5};
    case Z::above: return {w * 0.5, h * 0.1};
    case Z::below: return {w * 0.5, h * 0.9};
    case Z::swap: return {w * 0.5, h * 0.5};
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can still
    // warn when a new zone is not handled.
    return {};
}

// Drags a panel over a slot and drops it there, as the platform's drag
// delivers it: enter, a move to the point, then the drop.
void dragPanelOnto(QWidget *slot, P dragged, QPointF at)
{
    // The events keep only a plain pointer to the mime data, so it has to outlive all three of
    // them; the unique_ptr frees it when the function returns.
    std::unique_ptr<QMimeData> data(StreamPanelDragHandle::mimeDataFor(dragged));
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slot, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slot, &move);
    // The drop takes the exact point while enter and move take it rounded to whole pixels, so a
    // point should not sit within a pixel of a zone's border.
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slot, &drop);
}

} // namespace

// --- Panel drag and drop -----------------------------------------------------

struct PanelDropCase {
    // Becomes part of the GoogleTest name, so it must be unique in the table and use only letters,
    // digits and underscores.
    const char *name;
    P dragged;
    P target;
    Z zone;
    // True when the drop must produce exactly one move request, false when it must produce none.
    bool stored;
};

class WorkspacePanelDrop : public WorkspaceFixture, public ::testing::WithParamInterface<PanelDropCase> {};

// The pointer enters once by hand, so that the marker can be checked in the middle of a drag, and
// then dragPanelOnto runs a whole drag from enter to drop on the same slot.
TEST_P(WorkspacePanelDrop, StoresTheMoveForTheZoneUnderThePointer)
{
    const PanelDropCase &row = GetParam();
    build();
    StreamWorkspacePanelDropTarget *slot = workspace->slotFor(row.target);
    ASSERT_NE(slot, nullptr);
    // The pointer position is a fraction of the slot's size, so in a slot without width left,
    // right and swap would fall on the same point.
    ASSERT_GT(slot->width(), 0);

    std::unique_ptr<QMimeData> data(StreamPanelDragHandle::mimeDataFor(row.dragged));
    const QPointF at = workspacePointIn(row.zone, slot->size());
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slot, &enter);
    EXPECT_EQ(slot->hoveredZone(), row.zone) << "the marker shows the zone while dragging";
    EXPECT_TRUE(slot->isFeedbackShown());
    EXPECT_DOUBLE_EQ(slot->feedbackOpacity(), 1.0) << "animations off: shown at once";

    // Forgets what building and the first enter may have recorded, so the comparison below covers
    // the drop alone.
    core.calls.clear();
    dragPanelOnto(slot, row.dragged, at);
    settle();
    EXPECT_FALSE(slot->isFeedbackShown()) << "the overlay goes with the drop";
    // The whole list is compared, so a second request for the same drop fails as well. For the row
    // named "above" it holds one entry, made of the call's name and the names of topLikers, events
    // and the zone.
    const QStringList expected =
        row.stored ? QStringList{QStringLiteral("moveStreamWorkspacePanel %1 %2 %3")
                                     .arg(toName(row.dragged), toName(row.target), toName(row.zone))}
                   : QStringList{};
    EXPECT_EQ(core.calls, expected);
}

// A panel dropped on its own slot is not always a no-op: swap, above and below must store nothing,
// while left and right still count as moves and must be stored.
INSTANTIATE_TEST_SUITE_P(
    Zones, WorkspacePanelDrop,
    ::testing::Values(PanelDropCase{"swap", P::topLikers, P::events, Z::swap, true},
                      PanelDropCase{"above", P::topLikers, P::events, Z::above, true},
                      PanelDropCase{"below", P::topLikers, P::events, Z::below, true},
                      PanelDropCase{"left", P::topLikers, P::events, Z::left, true},
                      PanelDropCase{"right", P::topLikers, P::events, Z::right, true},
                      PanelDropCase{"own_swap_does_nothing", P::events, P::events, Z::swap, false},
                      PanelDropCase{"own_above_does_nothing", P::events, P::events, Z::above, false},
                      PanelDropCase{"own_below_does_nothing", P::events, P::events, Z::below, false},
                      PanelDropCase{"own_left_moves", P::events, P::events, Z::left, true},
                      PanelDropCase{"own_right_moves", P::events, P::events, Z::right, true}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

class WorkspaceScreen : public WorkspaceFixture {};

TEST_F(WorkspaceScreen, AStoredOrderRebuildsTheColumnsWithThePanelsInTheirNewSlots)
{
    build();
    QWidget *events = workspace->panelView(P::events);
    ASSERT_NE(events, nullptr);
    // Fixes the starting place of the events panel, so that the checks after the swap prove a move
    // and not a default.
    EXPECT_EQ(workspace->column(1)->bottomSlot(), workspace->slotFor(P::events));

    // The controller stores the swap the drop asked for.
    dragPanelOnto(workspace->slotFor(P::topLikers), P::events, workspacePointIn(Z::swap, workspace->slotFor(P::topLikers)->size()));
    // The test writes the new order itself, and the workspace follows on notify(). The first entry
    // fills the top of column 0 and the last one the bottom of column 1, so events and topLikers
    // have traded places.
    core.panelOrder = {P::events, P::topDonators, P::liveViewers, P::topLikers};
    core.notify();
    settle();
    EXPECT_EQ(workspace->column(0)->topSlot(), workspace->slotFor(P::events));
    EXPECT_EQ(workspace->column(1)->bottomSlot(), workspace->slotFor(P::topLikers));
    // Compares the pointer taken before the swap: rebuilding the columns has to move the existing
    // view into its new slot, not create another one.
    EXPECT_EQ(workspace->panelView(P::events), events) << "the panel keeps its view and state";
    EXPECT_TRUE(events->isVisibleTo(workspace.get()));
}

// --- Body layout ------------------------------------------------------------------

TEST_F(WorkspaceScreen, ANarrowBodyShowsTheChatAlone)
{
    scope.setTheme(LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA)).withoutMetricSets());
    build();
    music.panelShown = true;
    // 759 and 760 are the two sides of the switch. One pixel below it there are no side columns at
    // all, and no music panel although music asks for one.
    resize(759);
    EXPECT_FALSE(workspace->sideElements().wide);
    EXPECT_EQ(workspace->column(0), nullptr);
    EXPECT_EQ(workspace->musicPanel(), nullptr);
    resize(760);
    EXPECT_TRUE(workspace->sideElements().wide);
    EXPECT_NE(workspace->column(0), nullptr);
}

TEST_F(WorkspaceScreen, DraggingAColumnStoresItsWidthOnceAtTheEnd)
{
    core.rankingsWidth = 248;
    core.liveColumnWidth = 248;
    build();
    resize(1200);
    // The width the side panels and the chat share, read back from the workspace because it can be
    // smaller than the width given to resize().
    const double body = workspace->sideInput().availableWidth;
    StreamResizeDivider *strip = workspace->strip(SideElement::rankings);
    core.calls.clear();
    strip->beginDrag();
    // A negative distance widens the column. This one is far beyond any limit, so the result shows
    // the limit and not the distance.
    strip->dragBy(-5000);
    // The chat keeps 500, the live column takes 248 plus its 8 px strip, which is 256, and the
    // dragged column's own strip takes 8. A body of 1200 would leave 436, so here the chat sets
    // the limit and not the 720 maximum.
    EXPECT_DOUBLE_EQ(workspace->liveWidth(SideElement::rankings), std::min(720.0, body - 500 - 256 - 8));
    strip->dragBy(+100);
    EXPECT_TRUE(core.calls.isEmpty()) << "nothing is stored during the drag";
    strip->endDrag();
    // The expected text is built from the live width after the drag has ended, so the stored value
    // must equal what is on screen, and one entry means one write.
    EXPECT_EQ(core.calls, QStringList{QStringLiteral("setStreamRankingsWidth %1")
                                          .arg(workspace->liveWidth(SideElement::rankings))});
}

// Every side panel, the notes and the music panel at the program's widths
// (columns and music 248, notes 320) in bodies of common widths and at the
// two thresholds, in every language of the program: the program's own words
// fit those widths, so each element is laid out exactly that wide whatever
// the body and the language; music shows from a 1268-px body, everything
// from 1596 (when there is room for one, music wins); the chat takes the
// rest; a drag follows the pointer one to one and stops where the chat would
// drop below its 500, at 720, or at 248; no text outside the chat is cut.
struct BodyWidthCase {
    const char *language;
    int body;
    bool notes;
    bool music;
};

// Each row builds its own workspace, because GoogleTest makes a fresh fixture object for every
// parameter; no width or language setting on the fixture carries over from the row before.
class WorkspaceBodyWidths : public WorkspaceFixture, public ::testing::WithParamInterface<BodyWidthCase> {};

TEST_P(WorkspaceBodyWidths, LaysOutThePanelWidthsAndBoundsTheDrags)
{
    const BodyWidthCase &row = GetParam();
    const QString language = QString::fromLatin1(row.language);
    if (localization.languageCode() != language) {
        ASSERT_TRUE(localization.setLanguage(language));
    }
    core.rankingsWidth = 248;
    core.liveColumnWidth = 248;
    core.notesWidth = 320;
    core.musicWidth = 248;
    core.topLikersPanel = true;
    core.topDonatorsPanel = true;
    core.liveViewersPanel = true;
    core.notesPanel = true;
    music.panelShown = true;
    StreamWorkspace::Config config;
    // An empty widget is enough, since only the panel's width matters here; it has no text that
    // could show up in the check for cut texts.
    config.buildNotesPanel = [] { return new QWidget; };
    build(std::move(config));
    // What the workspace uses around its body. Adding it to the wanted body width gives a body of
    // exactly row.body, which the assertion after the resize confirms before anything else is
    // measured.
    const int padding = workspace->width() - qRound(workspace->sideInput().availableWidth);
    resize(row.body + padding);
    const double body = workspace->sideInput().availableWidth;
    ASSERT_DOUBLE_EQ(body, row.body);
    ASSERT_NE(workspace->column(0), nullptr);
    ASSERT_NE(workspace->column(1), nullptr);

    // The request for a minimum width is deferred; advancing by zero lets it run without moving
    // the time.
    clock.advance(std::chrono::milliseconds(0));
    ASSERT_FALSE(windowRequests.minimumRequests.isEmpty());
    // 500 for the chat, 2 x 256 for the columns, 328 for the notes and 256 for the music make
    // 1596. The request names this sum even in a body too narrow to show everything.
    EXPECT_DOUBLE_EQ(windowRequests.minimumRequests.last().second, 1596) << "the width everything needs";
    EXPECT_EQ(workspace->column(0)->width(), 248);
    EXPECT_EQ(workspace->column(1)->width(), 248);
    // The notes panel may exist and be hidden, so both its pointer and its visibility count; the
    // music panel is expected to be absent altogether when it has no room.
    ASSERT_EQ(workspace->notesPanel() && workspace->notesPanel()->isVisibleTo(workspace.get()), row.notes);
    ASSERT_EQ(workspace->musicPanel() != nullptr, row.music);
    if (row.notes) {
        EXPECT_EQ(workspace->notesPanel()->width(), 320);
    }
    if (row.music) {
        EXPECT_EQ(workspace->musicPanel()->width(), 248);
    }
    // Each element brings its 8 px strip: 248 + 8 = 256 for a column or the music, 320 + 8 = 328
    // for the notes. A body of 1268 has 768 at the side and leaves the chat 500; at 1267 the music
    // is gone, the side is 512 and the chat gets 755.
    const double side = 2 * (248 + 8) + (row.notes ? 328 : 0) + (row.music ? 256 : 0);
    EXPECT_NEAR(workspace->chatArea()->width(), body - side, 1) << "the chat takes the rest";
    const QStringList cut = workspaceCutTexts(*workspace, workspace->chatArea());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();

    // The pointer moves the edge as far as it goes.
    StreamResizeDivider *strip = workspace->strip(SideElement::rankings);
    strip->beginDrag();
    strip->dragBy(-4000);
    // side - 256 is everything beside the chat except the dragged column, whose own strip is the
    // last 8. A body of 1280 gives 260, 1500 gives 480, and 2560 would give 1212 but stops at 720.
    // At 1268 and 1596 the chat is already at 500, so the column cannot grow past 248.
    const double widest = std::max(248.0, std::min(720.0, body - 500 - (side - 256) - 8));
    EXPECT_DOUBLE_EQ(workspace->liveWidth(SideElement::rankings), widest);
    EXPECT_NEAR(workspace->column(0)->width(), widest, 1);
    strip->dragBy(4000);
    EXPECT_DOUBLE_EQ(workspace->liveWidth(SideElement::rankings), 248);
    // The step of 40 is taken only where the column can reach 288. With a body of 1280 the limit
    // is 260, so the drag would stop early and the check of an exact step would not apply.
    if (widest >= 248 + 40) {
        strip->dragBy(-40);
        EXPECT_EQ(workspace->column(0)->width(), 248 + 40) << "the edge follows the pointer";
    }
    strip->endDrag();
    settle();
    // The same condition as for the step above: 288 where it was taken, otherwise 248, where the
    // drag back had left the column.
    const double kept = widest >= 248 + 40 ? 248 + 40 : 248;
    EXPECT_DOUBLE_EQ(core.rankingsWidth, kept) << "the width as laid out is stored";
    EXPECT_EQ(workspace->column(0)->width(), kept) << "nothing jumps once stored";
}

INSTANTIATE_TEST_SUITE_P(Bodies, WorkspaceBodyWidths,
                         ::testing::ValuesIn([] {
                             // Five languages times eight bodies make 40 rows. The pairs 1267 and
                             // 1268, and 1595 and 1596, stand on either side of the widths at
                             // which the music and then the notes appear.
                             std::vector<BodyWidthCase> rows;
                             for (const char *language : {"en", "ru", "uk", "ja", "ko"})
                                 for (const int body : {1267, 1268, 1280, 1500, 1595, 1596, 1920, 2560})
                                     rows.push_back({language, body, body >= 1596, body >= 1268});
                             return rows;
                         }()),
                         [](const auto &testCase) {
                             // Gives names such as en_body_1267, unique because each pair of
                             // language and body occurs once.
                             return std::string(testCase.param.language) + "_body_" + std::to_string(testCase.param.body);
                         });

TEST_F(WorkspaceScreen, AColumnSplitStoresTheSnappedHeightOnce)
{
    // The drag of 35 takes the left split from 300 to 335, which is 5 px short of the right
    // column's 340 and so inside the snapping distance.
    core.leftTopHeight = 300;
    core.rightTopHeight = 340;
    build();
    StreamWorkspacePanelColumn *left = workspace->column(0);
    ASSERT_TRUE(left && left->hasTwoPanels());
    core.calls.clear();
    left->splitStrip()->beginDrag();
    left->splitStrip()->dragBy(35);
    EXPECT_DOUBLE_EQ(left->heights().top, 340) << "within 8 px of the other split it snaps";
    left->splitStrip()->endDrag();
    // The stored height is the snapped 340, not the 335 the pointer reached, and it is written
    // once, when the drag ends.
    EXPECT_EQ(core.calls, QStringList{QStringLiteral("setStreamLeftColumnTopHeight 340")});
}

TEST_F(WorkspaceScreen, RebuildsWithinOneFrameSendOneMinimumWidthRequest)
{
    build();
    // Drops the request that belongs to building, so only those caused by the three notifications
    // are counted.
    windowRequests.minimumRequests.clear();
    core.notify();
    core.notesPanel = true;
    core.notify();
    core.rankingsWidth = 400;
    core.notify();
    EXPECT_TRUE(windowRequests.minimumRequests.isEmpty());
    // All three rebuilds happen without the clock moving, so their requests have to collapse into
    // the one sent here.
    clock.advance(std::chrono::milliseconds(0));
    ASSERT_EQ(windowRequests.minimumRequests.size(), 1);
    // The sum is 1236 and contains the 400 that was set last, so the single request describes the
    // final state and not the first of the three.
    EXPECT_DOUBLE_EQ(windowRequests.minimumRequests[0].second, 400 + 8 + 320 + 8 + 500);
}

TEST_F(WorkspaceScreen, ShowingTheSplitWidensTheWindowFirstAndAHideWins)
{
    build();
    // Only asks for room at first: the window gets one request to grow, and the split stays hidden
    // until the clock moves on.
    workspace->requestImportantSplit(true);
    ASSERT_EQ(windowRequests.ensureRequests.size(), 1);
    EXPECT_FALSE(core.importantVisible) << "shown only once the window has grown";
    clock.advance(std::chrono::milliseconds(10));
    settle();
    EXPECT_TRUE(core.importantVisible);

    // Hide, show and hide again without moving the clock, so the show is still waiting for the
    // window when the last hide comes. Advancing afterwards proves that the waiting show does not
    // take effect late.
    workspace->requestImportantSplit(false);
    workspace->requestImportantSplit(true);
    workspace->requestImportantSplit(false);
    clock.advance(std::chrono::milliseconds(10));
    settle();
    EXPECT_FALSE(core.importantVisible);
}

TEST_F(WorkspaceScreen, TheLinkPlayerMovesWithTheMusicPanelAndIsNeverRecreated)
{
    // The test keeps this plain pointer throughout. Qt deletes children together with their
    // parent, so the player has to leave the music panel's slot before that panel is destroyed, or
    // the height check at the end would read a deleted widget.
    auto *player = new QWidget;
    StreamWorkspace::Config config;
    config.musicLinkPlayer = player;
    build(std::move(config));
    EXPECT_TRUE(workspace->isLinkPlayerHidden());
    music.panelShown = true;
    core.notify();
    settle();
    ASSERT_NE(workspace->musicPanel(), nullptr);
    // The player given in the config is itself placed in the slot, so showing the panel changes
    // its parent and creates nothing.
    EXPECT_EQ(player->parentWidget(), workspace->musicPanel()->linkPlayerSlot());
    music.panelShown = false;
    core.notify();
    settle();
    EXPECT_TRUE(workspace->isLinkPlayerHidden());
    // Out of the panel the player is shrunk to a height of one pixel, and isLinkPlayerHidden()
    // reports it as hidden.
    EXPECT_EQ(player->height(), 1);
}

TEST_F(WorkspaceScreen, ThePreviewSlotOpensOnlyForAHostedLinkPlayer)
{
    // A YouTube link plays with the preview on: without a link player the
    // panel keeps no empty slot; with one the player fills it and is told so.
    music.panelShown = true;
    music.linkProvider = QStringLiteral("youtube");
    build();
    ASSERT_NE(workspace->musicPanel(), nullptr);
    EXPECT_FALSE(workspace->musicPanel()->linkPreviewVisible());
    EXPECT_EQ(workspace->musicPanel()->linkPlayerSlot()->height(), 1);
    // The first workspace has to go before the second is built with a link player, as both use the
    // same core and music.
    workspace.reset();

    auto *player = new QWidget;
    // Starts empty, so a callback that is not called cannot pass for a reported layout.
    std::optional<std::pair<bool, int>> layout;
    StreamWorkspace::Config config;
    config.musicLinkPlayer = player;
    config.musicLinkPlayerLayout = [&layout](bool visible, int height) { layout = std::pair{visible, height}; };
    build(std::move(config));
    ASSERT_NE(workspace->musicPanel(), nullptr);
    EXPECT_TRUE(workspace->musicPanel()->linkPreviewVisible());
    EXPECT_EQ(player->height(), 200);
    // The callback must report the same 200 px the player has just been given.
    EXPECT_EQ(layout, (std::pair{true, 200}));

    // With this provider the preview closes: the callback reports false but keeps the height of
    // 200, while the player itself shrinks to one pixel.
    music.linkProvider = QStringLiteral("yandex");
    Q_EMIT music.changed();
    core.notify();
    settle();
    EXPECT_EQ(layout, (std::pair{false, 200}));
    EXPECT_EQ(player->height(), 1);
}

namespace {

// What happens to the workspace while the music panel shows, and whether
// the panel then reads its source again.
enum class MusicPanelChange { chatOnly, sourceChanged, demoDataShown, languageChanged };

struct MusicPanelSyncCase {
    const char *name;
    MusicPanelChange change;
    bool readsAgain;
};

// GoogleTest finds this function through the parameter's namespace, so it must stay in the same
// one as the struct. A failing row then prints its name and not its raw bytes.
void PrintTo(const MusicPanelSyncCase &row, std::ostream *out) { *out << row.name; }

class WorkspaceMusicPanelSync : public WorkspaceFixture, public ::testing::WithParamInterface<MusicPanelSyncCase> {};

} // namespace

// Chat moves the facade many times a second: the music panel reads the
// coordinator's whole queue only when something it shows can have changed.
TEST_P(WorkspaceMusicPanelSync, ReadsTheSourceOnlyWhenWhatItShowsCanHaveChanged)
{
    const MusicPanelSyncCase &row = GetParam();
    music.panelShown = true;
    music.linkProvider = QStringLiteral("youtube");
    StreamWorkspace::Config config;
    config.musicLinkPlayer = new QWidget;
    build(std::move(config));
    StreamMusicQueuePanel *panel = workspace->musicPanel();
    ASSERT_NE(panel, nullptr);
    // The preview and the empty queue are the starting state that the cases below change, so they
    // are asserted before the reads are counted.
    ASSERT_TRUE(panel->linkPreviewVisible());
    ASSERT_TRUE(panel->isShowingEmptyState());
    // Taken after building, which may read the source itself; only reads beyond this number count
    // against the row.
    const int reads = music.stateReads;

    switch (row.change) {
    case MusicPanelChange::chatOnly:
        for (int message = 0; message < 5; ++message)
            core.notify();
        break;
    case MusicPanelChange::sourceChanged:
        music.state = Json{{"queue", {Json{{"id", "a"}, {"provider", "spotify"}, {"status", "queued"}},
                                      Json{{"id", "b"}, {"provider", "youtube"}, {"status", "queued"}}}}};
        // The count and the pause flag are fields of their own beside the JSON state, so the test
        // keeps them in step with the two queue entries by hand.
        music.queued = 2;
        music.paused = true;
        Q_EMIT music.changed();
        core.notify();
        EXPECT_EQ(panel->rows().size(), 2);
        EXPECT_TRUE(panel->playPauseButton()->isActive()) << "the transport shows the pause";
        break;
    case MusicPanelChange::demoDataShown:
        demo = DemoWorkspaceData::build(clock.now());
        core.demo = &demo;
        // Only core is notified here, as the music source has not changed. The panel must still
        // read again, because the demo data replaces what it shows.
        core.notify();
        EXPECT_FALSE(panel->linkPreviewVisible()) << "demo data previews no link";
        break;
    case MusicPanelChange::languageChanged: {
        // Read before the language changes, as the text to compare the translation with.
        const QString english = panel->playPauseButton()->toolTipText();
        ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
        // If both languages had the same text, the tooltip check below would pass even when
        // retranslate() did nothing.
        ASSERT_NE(localization.text(QStringLiteral("ui.pauseMusic_4fdd04")), english) << "the test needs a translation";
        workspace->retranslate();
        EXPECT_EQ(panel->playPauseButton()->toolTipText(), localization.text(QStringLiteral("ui.pauseMusic_4fdd04")));
        break;
    }
    }
    settle();

    // Whatever changed, the panel must be updated in place; a rebuilt panel would be a different
    // object.
    EXPECT_EQ(workspace->musicPanel(), panel);
    // Asks only whether reads were added, not how many, so a row that expects a read also passes
    // with several.
    EXPECT_EQ(music.stateReads > reads, row.readsAgain) << "reads " << reads << " -> " << music.stateReads;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WorkspaceMusicPanelSync,
    ::testing::Values(MusicPanelSyncCase{"chatOnly", MusicPanelChange::chatOnly, false},
                      MusicPanelSyncCase{"sourceChanged", MusicPanelChange::sourceChanged, true},
                      MusicPanelSyncCase{"demoDataShown", MusicPanelChange::demoDataShown, true},
                      MusicPanelSyncCase{"languageChanged", MusicPanelChange::languageChanged, true}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

// A queue row's action menu opened with a click stays open, the same
// object, through two seconds of chat at ten messages a second: the facade
// moves once a frame, the music coordinator says it changed with each
// message (song requests come through chat) and shows the same queue.
TEST_F(WorkspaceFixture, AQueueRowsActionMenuStaysOpenWhileChatFlows)
{
    using namespace std::chrono_literals;
    music.panelShown = true;
    music.state = Json{{"queue", {Json{{"id", "a"}, {"provider", "spotify"}, {"status", "queued"}},
                                  Json{{"id", "b"}, {"provider", "youtube"}, {"status", "queued"}}}}};
    music.queued = 2;
    build();
    ASSERT_NE(workspace->musicPanel(), nullptr);
    ASSERT_EQ(workspace->musicPanel()->rows().size(), 2);
    // A QPointer turns null when its button is destroyed, which lets the test notice rebuilt rows
    // after the loop without touching a deleted object.
    const QPointer<LumoraActionMenuButton> menu = workspace->musicPanel()->rows().first()->menuButton();
    ASSERT_TRUE(menu && menu->isVisible() && menu->isEnabled() && !menu->size().isEmpty());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rect().center());
    settle();
    ASSERT_TRUE(menu->isMenuOpen()) << "a click did not open it";

    qint64 sequence = 0;
    // Steps of 16 ms up to two seconds make 125 frames, each with one notification.
    for (auto passed = 0ms; passed < 2s; passed += 16ms) {
        // Lets one message through for each 100 ms begun: sequence becomes 1 at 0 ms, 2 at 112 ms,
        // the first frame past 100, and 20 at 1904 ms.
        if (passed.count() / 100 >= sequence) {
            ++sequence;
            const UtcTime at = UtcTime::fromMicros(1'000'000 + sequence * 1000);
            // Every message has a new id and sequence number, while the authors repeat over seven
            // user ids, so the chat keeps growing as it would on a live stream.
            core.liveEvents.append(UnifiedEvent(
                QStringLiteral("flow-%1").arg(sequence), sequence, UnifiedEventType::chatMessage,
                StreamPlatform::twitch, std::nullopt, std::nullopt, QStringLiteral("s-live"), at, at, sequence,
                PlatformUser(StreamPlatform::twitch, QStringLiteral("u%1").arg(sequence % 7), QStringLiteral("Viewer")),
                std::make_shared<ChatMessagePayload>(QStringLiteral("message %1").arg(sequence)), EventPolicyDecision{}));
            // Announces a change although the queue is the same. The panel may read it again but
            // must not replace its rows, because the open menu belongs to one of them.
            Q_EMIT music.changed();
        }
        core.notify();
        clock.advance(16ms);
        settle();
    }
    // Must stop the test when it fails, since the lines after it use the button.
    ASSERT_FALSE(menu.isNull()) << "the panel built its rows anew while chat flowed";
    EXPECT_TRUE(menu->isMenuOpen()) << "it closed while chat flowed";
    ASSERT_NE(menu->menuWidget(), nullptr);
    // Closing the menu by key shows that it still reacts to input after the two seconds and was
    // not merely left on screen.
    QTest::keyClick(menu->menuWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(menu->isMenuOpen()) << "Escape left it open";
}

// --- Header ----------------------------------------------------------------------

TEST_F(WorkspaceScreen, ChipsFollowTheirConnectionAndActOnAPress)
{
    // YouTube is left out on purpose: a platform without an entry must still have a chip, and that
    // chip reads as not linked.
    core.platformConnections = {
        PlatformConnection(StreamPlatform::twitch, PlatformConnectionStatus::error),
        PlatformConnection(StreamPlatform::tiktok, PlatformConnectionStatus::connected, QStringLiteral("me"), 0, true)};
    build();
    WorkspaceHeader *header = workspace->header();
    EXPECT_EQ(header->chip(StreamPlatform::youtube)->statusText(), localization.text(QStringLiteral("ui.notLinked_0196fd")));
    // Zero viewers is a real count and is shown. Further down only the last argument changes from
    // true to false, and the count text becomes empty.
    EXPECT_EQ(header->chip(StreamPlatform::tiktok)->viewerCountText(), QStringLiteral("0"));
    EXPECT_FALSE(header->chip(StreamPlatform::tiktok)->isActionable());
    const int withCount = header->chip(StreamPlatform::tiktok)->width();
    core.platformConnections[1] =
        PlatformConnection(StreamPlatform::tiktok, PlatformConnectionStatus::connected, QStringLiteral("me"), 0, false);
    core.notify();
    EXPECT_EQ(header->chip(StreamPlatform::tiktok)->viewerCountText(), QString());
    EXPECT_LT(header->chip(StreamPlatform::tiktok)->targetWidth(), withCount) << "the chip shrinks without the count";

    // A press depends on the state of the connection: the platform that is not linked opens the
    // connections, the one in error connects again, and the connected one does nothing. The list
    // of calls therefore holds twitch alone.
    QTest::mouseClick(header->chip(StreamPlatform::youtube), Qt::LeftButton);
    EXPECT_EQ(connectionsOpened, 1);
    QTest::mouseClick(header->chip(StreamPlatform::twitch), Qt::LeftButton);
    QTest::mouseClick(header->chip(StreamPlatform::tiktok), Qt::LeftButton);
    EXPECT_EQ(core.calls, QStringList{QStringLiteral("connectPlatform twitch")});

    // One in error and another connected: enabled without the accent.
    EXPECT_TRUE(header->connectAllButton()->isEnabled());
    EXPECT_FALSE(header->connectAllButton()->isActive());
    // Removes the connected TikTok entry and leaves only the one in error, which is when the
    // connect-all button takes the accent.
    core.platformConnections.removeLast();
    core.notify();
    EXPECT_TRUE(header->connectAllButton()->isActive());
}

namespace {

} // namespace

TEST_F(WorkspaceScreen, AChipWhoseConnectionIsUnchangedIsNotRepaintedByOtherWorkspaceChanges)
{
    core.platformConnections = {PlatformConnection(StreamPlatform::twitch, PlatformConnectionStatus::connected,
                                                   QStringLiteral("me"), 12, true)};
    build();
    // Lets the paints caused by building happen before the counter is attached, or they would be
    // counted as repaints.
    QCoreApplication::processEvents();
    PlatformStatusChip *chip = workspace->header()->chip(StreamPlatform::twitch);
    const PaintCounter counter(chip);
    for (int message = 0; message < 5; ++message) { // chat flowing: the workspace changes, the chip does not
        core.notify();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(counter.paints, 0);

    // Only the viewer count differs from the connection above, 13 instead of 12, so even this one
    // field must be enough for a repaint.
    core.platformConnections = {PlatformConnection(StreamPlatform::twitch, PlatformConnectionStatus::connected,
                                                   QStringLiteral("me"), 13, true)};
    core.notify();
    QCoreApplication::processEvents();
    EXPECT_GE(counter.paints, 1) << "a new viewer count is drawn";
    EXPECT_EQ(chip->viewerCountText(), QStringLiteral("13"));

    // Its content grows while the connection stays: the chip still follows.
    LumoraText *name = nullptr;
    // The label is found by its present text, so this search has to come before setText() changes
    // it.
    for (LumoraText *text : chip->findChildren<LumoraText *>())
        if (text->text() == QStringLiteral("Twitch"))
            name = text;
    ASSERT_NE(name, nullptr);
    const int before = chip->width();
    name->setText(QStringLiteral("Twitch with a much longer name"));
    QCoreApplication::processEvents();
    EXPECT_GT(chip->width(), before);
    // Compares with the layout's own size hint, so growing a little but still too little for the
    // longer name fails.
    EXPECT_GE(chip->width(), chip->layout()->sizeHint().width());
}

TEST_F(WorkspaceScreen, TheDropOverlayFadesInAndOut)
{
    build();
    StreamWorkspacePanelDropTarget *slot = workspace->slotFor(StreamWorkspacePanel::events);
    ASSERT_NE(slot, nullptr);
    // Switched on only after building, so that the drag feedback is what gets animated, and
    // switched off again at the end.
    scope.setAnimationsEnabled(true);
    std::unique_ptr<QMimeData> data(StreamPanelDragHandle::mimeDataFor(StreamWorkspacePanel::topLikers));
    const QPointF at = workspacePointIn(StreamPanelDropZone::swap, slot->size());
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slot, &enter);
    EXPECT_TRUE(slot->isFeedbackShown());
    // Read directly after the event, before the fade can have finished; handling events in between
    // could let it complete.
    EXPECT_LT(slot->feedbackOpacity(), 1.0) << "it fades in";
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(slot, &leave);
    EXPECT_TRUE(slot->isFeedbackShown()) << "it stays while it fades out";
    scope.setAnimationsEnabled(false);
}

TEST_F(WorkspaceScreen, AChipFadesItsNewLabelAndCountIn)
{
    // Starts without a name or viewer count, so the next connection brings both a new status label
    // and a first count.
    core.platformConnections = {PlatformConnection(StreamPlatform::twitch, PlatformConnectionStatus::connecting)};
    build();
    PlatformStatusChip *chip = workspace->header()->chip(StreamPlatform::twitch);
    EXPECT_DOUBLE_EQ(chip->statusOpacity(), 1.0);

    // Animations off: the new texts show at once.
    core.platformConnections = {PlatformConnection(StreamPlatform::twitch, PlatformConnectionStatus::connected,
                                                   QStringLiteral("me"), 12, true)};
    core.notify();
    EXPECT_DOUBLE_EQ(chip->statusOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(chip->countOpacity(), 1.0);

    // Animations on: they start faded out (the kit's tween then fades them in).
    scope.setAnimationsEnabled(true);
    core.platformConnections = {PlatformConnection(StreamPlatform::twitch, PlatformConnectionStatus::reconnecting,
                                                   QStringLiteral("me"), 13, true)};
    // Status and count both change in this step, from connected to reconnecting and from 12 to 13,
    // so both texts have to start their fade. The opacities are read before any time passes.
    core.notify();
    EXPECT_LT(chip->statusOpacity(), 1.0);
    EXPECT_LT(chip->countOpacity(), 1.0);
    scope.setAnimationsEnabled(false);
}

TEST_F(WorkspaceScreen, NewSessionIsOfferedOnlyForALiveSession)
{
    core.active = LumoraSession(QStringLiteral("session-1"), UtcTime::fromMicros(1));
    core.newSessionAllowed = true;
    build();
    ASSERT_NE(workspace->header()->newSessionButton(), nullptr);
    EXPECT_TRUE(workspace->header()->newSessionButton()->isEnabled());
    demo = DemoWorkspaceData::build(clock.now());
    core.demo = &demo;
    core.notify();
    // Demo data removes the button instead of disabling it, so code that uses newSessionButton()
    // has to allow for null.
    EXPECT_EQ(workspace->header()->newSessionButton(), nullptr);
}

class WorkspaceNewSession : public WorkspaceFixture {
protected:
    // Starts the New session action and answers its question.
    void answerNewSession(bool confirm, const std::function<void()> &whileOpen = {})
    {
        // The task runs until it waits for the answer, so the dialog is already open when this
        // call returns and can be looked up at once.
        auto task = workspace->header()->startNewSession();
        auto *route = qobject_cast<LumoraDialogRoute *>(LumoraOverlay::openOverlays(&window).value(0));
        // In a helper an ASSERT leaves only the helper, not the test that called it, and it needs
        // a function that returns void.
        ASSERT_NE(route, nullptr);
        // Runs between the question and the answer, which is how a test changes the state behind
        // an open dialog.
        if (whileOpen)
            whileOpen();
        // The buttons are found by object name, so the helper works in any language but depends on
        // the names confirm and cancel.
        QTest::mouseClick(route->findChild<LumoraButton *>(QLatin1String(confirm ? "confirm" : "cancel")),
                          Qt::LeftButton);
        // Runs an event loop until the action has finished, so callers can check its result right
        // after this helper.
        QCoro::waitFor(std::move(task));
        settle();
    }
};

TEST_F(WorkspaceNewSession, StartsOnlyForTheSessionItAskedAbout)
{
    core.active = LumoraSession(QStringLiteral("session-1"), UtcTime::fromMicros(1));
    core.newSessionAllowed = true;
    build();
    answerNewSession(false);
    EXPECT_FALSE(core.calls.contains(QStringLiteral("startNewWorkspaceSession")));

    // The question is asked about session-1, which is replaced by session-2 before the press on
    // confirm.
    answerNewSession(true, [this] { core.active = LumoraSession(QStringLiteral("session-2"), UtcTime::fromMicros(2)); });
    EXPECT_FALSE(core.calls.contains(QStringLiteral("startNewWorkspaceSession")))
        << "a session that changed while the question was open is left alone";

    // Now session-2 is active both when the question opens and when it is answered, so the same
    // confirmation goes through. The calls were not cleared, but the checks above show that
    // neither earlier answer had started a session.
    answerNewSession(true);
    EXPECT_TRUE(core.calls.contains(QStringLiteral("startNewWorkspaceSession")));
}

TEST_F(WorkspaceNewSession, AFailureBecomesAnErrorToast)
{
    core.active = LumoraSession(QStringLiteral("session-1"), UtcTime::fromMicros(1));
    core.newSessionAllowed = true;
    // Makes the next call of that name fail with this text, which must reach the user inside the
    // toast's message.
    core.failNext.insert(QStringLiteral("startNewWorkspaceSession"), QStringLiteral("disk full"));
    build();
    answerNewSession(true);
    // Exactly one toast is expected, and the size is asserted first because the next lines read
    // its first entry.
    ASSERT_EQ(toasts.entries().size(), 1);
    EXPECT_EQ(toasts.entries().first().tone, LumoraToastTone::error);
    EXPECT_TRUE(toasts.entries().first().message.contains(QStringLiteral("disk full")));
}
