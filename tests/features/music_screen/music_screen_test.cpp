/*
 * Drives the music screen, its general settings and links panels and the shared queue dialog as a
 * user would, with clicks, keys, drags and resizes. The fixture builds the coordinator and the
 * links service first; a test then opens the whole screen or a single panel on them. Delayed saves
 * run on a virtual clock, so a test advances it and then lets the writes settle before it reads
 * the settings, the queue or the stored file. The last suite saves pictures of the pages in both
 * themes.
 */
#include "features/music_screen/presentation/music_compact_navigation.h"
#include "features/music_screen/presentation/music_general_settings_panel.h"
#include "features/music_screen/presentation/music_links_panel.h"
#include "features/music_screen/presentation/music_navigation_panel.h"
#include "features/music_screen/presentation/music_resolved_track_preview.h"
#include "features/music_screen/presentation/music_screen.h"
#include "features/music_screen/presentation/music_setting_row.h"
#include "features/music_screen/presentation/shared_music_queue_dialog.h"
#include "ui/design_system/controls/lumora_number_step_button.h"

#include "music_ui_fixture.h"

#include "support/qt_printers.h"

#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_number_field.h"
#include "ui/design_system/controls/lumora_overlay.h"
#include "ui/design_system/controls/lumora_page_shell.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "support/clickable_controls.h"
#include "core/common/json.h"
#include "features/music/data/music_request_settings_store.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QScrollArea>
#include <QScrollBar>

using namespace std::chrono_literals;

namespace {

// Builds a waiting YouTube request whose texts all carry the id, so a test can tell whose row it
// sees: "b" gives "Song b" by "Band b" from "Viewer b". The order number also serves as the
// request time in microseconds, so a larger one is both later and further back.
MusicLinkRequest queuedLink(const QString &id, qint64 order)
{
    MusicLinkTrack track;
    track.provider = MusicLinkProvider::youtube;
    track.canonicalUrl = QStringLiteral("https://youtu.be/") + id;
    track.title = QStringLiteral("Song ") + id;
    track.author = QStringLiteral("Band ") + id;
    track.providerItemId = id;
    return MusicLinkRequest(id, track,
                            SpotifySongRequester{QStringLiteral("twitch:") + id, QStringLiteral("Viewer ") + id,
                                                 StreamPlatform::twitch, std::nullopt},
                            UtcTime::fromMicros(order), SpotifySongRequestStatus::queued, order);
}

// Builds a queue entry in the JSON shape the demo snapshot and the dialog read. The provider label
// is "YouTube" for each provider passed in; the tests tell entries apart by id, provider and name.
Json demoItem(const char *id, const char *name, const char *provider)
{
    return Json{{"id", id},
                {"status", "queued"},
                {"provider", provider},
                {"track", Json{{"name", name}, {"artists", Json::array({"Artist"})}, {"providerLabel", "YouTube"}}},
                {"requester", Json{{"displayName", "Ann"}}}};
}

// Holds the widgets under test on top of the fixture's objects. A test calls build() first, then
// open() for the whole screen or fills `panel` with a single page.
class MusicScreenTest : public MusicUiFixture, public ::testing::Test {
protected:
    ~MusicScreenTest() override
    {
        // The widgets go before the fixture's objects they refer to. A panel may start a save as
        // it closes, so the event loop gets a turn afterwards, while the coordinator still exists.
        screen.reset();
        panel.reset();
        settle();
    }
    // Needs build() to have run, since the screen takes the fixture's context and services. The
    // default width of 1100 is above the 820 from which the navigation stands beside the content.
    MusicScreen &open(int width = 1100)
    {
        screen = std::make_unique<MusicScreen>(context(), services());
        screen->resize(width, 800);
        screen->show();
        settle();
        return *screen;
    }
    LumoraDialogRoute *topRoute() const
    {
        // Walks the open overlays from the end of the list, passing over other kinds and routes
        // already closed. Gives null when no dialog is open, so callers use it only while one is.
        const QList<LumoraOverlay *> open = LumoraOverlay::openOverlays(screen->window());
        for (auto it = open.crbegin(); it != open.crend(); ++it) {
            if (auto *route = qobject_cast<LumoraDialogRoute *>(*it); route && !route->isClosed())
                return route;
        }
        return nullptr;
    }
    void settleWrites()
    {
        // The order matters: a coordinator action can hand work to the links service, so the
        // service is awaited second, and the widgets catch up last. Reading the queue or the
        // settings before this could show the old state.
        awaitTask(coordinator->actionsSettled());
        awaitTask(links->idle());
        settle();
    }

    // The whole screen, or one page shown without it; a test may use both on the same coordinator.
    std::unique_ptr<MusicScreen> screen;
    std::unique_ptr<QWidget> panel;
};

TEST_F(MusicScreenTest, NavigationBesideTheContentFrom820AndASelectBelow)
{
    build();
    // Exactly the first wide width; the resize to 819 below is the last narrow one, so together
    // they pin the boundary to one pixel.
    open(820);
    EXPECT_TRUE(screen->isWide());
    ASSERT_NE(screen->navigationPanel(), nullptr);
    EXPECT_EQ(screen->compactNavigation(), nullptr);
    EXPECT_EQ(screen->navigationPanel()->items().size(), 6);
    EXPECT_EQ(screen->section(), MusicSection::general);
    EXPECT_NE(qobject_cast<MusicGeneralSettingsPanel *>(screen->content()), nullptr);

    screen->resize(819, 800);
    settle();
    EXPECT_FALSE(screen->isWide());
    EXPECT_EQ(screen->navigationPanel(), nullptr);
    // The navigation is asked for again after the resize, because the rail is gone and the select
    // took its place.
    auto *compact = qobject_cast<MusicCompactNavigation *>(screen->compactNavigation());
    ASSERT_NE(compact, nullptr);
    EXPECT_EQ(compact->select()->items().size(), 6);
    // An entry reads as group, section and status joined by dots, as the closed select has no room
    // for headings.
    EXPECT_EQ(MusicCompactNavigation::entryText(context(), MusicSection::spotify),
              tr("ui.musicGroupServices") + QStringLiteral(" · Spotify · ") + tr("ui.comingSoonStatus"));

    // Choosing in the select shows that section.
    QTest::mouseClick(compact->select(), Qt::LeftButton);
    ASSERT_TRUE(compact->select()->isOpen());
    // Rows are 32 pixels high, so y = 1 * 32 + 10 = 42 falls inside the second row, which spans 32
    // to 63: YouTube.
    QTest::mouseClick(compact->select()->listWidget(), Qt::LeftButton, {}, QPoint(20, 1 * 32 + 10));
    settle();
    settle();
    EXPECT_EQ(screen->section(), MusicSection::youtube);
    EXPECT_NE(qobject_cast<MusicLinksPanel *>(screen->content()), nullptr);
}

// A screen reader reads the sections as the rail's items (buttons, the shown
// one selected) and chooses one by pressing it; the settings' fields are
// named by their captions, with their values, and the step buttons by the
// field they step.
TEST_F(MusicScreenTest, AScreenReaderReadsTheSectionsAndTheFieldsByTheirCaptions)
{
    build();
    open(1100);
    // The interface belongs to Qt's accessibility cache and must not be deleted here.
    const auto read = [](QWidget *widget) { return QAccessible::queryAccessibleInterface(widget); };
    const QList<MusicNavigationItem *> items = screen->navigationPanel()->items();
    for (MusicNavigationItem *item : items) {
        QAccessibleInterface *shown = read(item);
        EXPECT_EQ(shown->role(), QAccessible::Button);
        EXPECT_EQ(shown->text(QAccessible::Name),
                  musicSectionText(context(), musicSectionInfo(item->section()).label));
        EXPECT_TRUE(shown->state().selectable);
        EXPECT_EQ(shown->state().selected, item->section() == MusicSection::general);
    }
    EXPECT_TRUE(everyClickableIsAControl(*screen));
    // Presses through the accessibility action alone, without a mouse event, as assistive software
    // does.
    read(items[1])->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(screen->section(), MusicSection::youtube);
    // The items are read anew, so the check covers both the newly selected item and the one that
    // lost the selection.
    for (MusicNavigationItem *item : screen->navigationPanel()->items())
        EXPECT_EQ(read(item)->state().selected, item->section() == MusicSection::youtube);

    panel = std::make_unique<MusicGeneralSettingsPanel>(context(), *coordinator);
    auto &general = static_cast<MusicGeneralSettingsPanel &>(*panel);
    general.resize(900, 900);
    general.show();
    settle();
    // Pairs each field with the translation key of its caption, so the expected name follows the
    // language in use.
    const std::pair<LumoraTextField *, const char *> commands[] = {{general.requestCommandField(), "ui.request_4aed03"},
                                                                   {general.revokeCommandField(), "ui.revoke_0be720"},
                                                                   {general.skipCommandField(), "ui.skip_3da474"}};
    for (const auto &[field, caption] : commands) {
        // The inner editor is what takes the focus, so the name and the value have to be on it and
        // not just on the field around it.
        QAccessibleInterface *editor = read(field->input()->editor());
        EXPECT_EQ(editor->text(QAccessible::Name), tr(caption));
        EXPECT_EQ(editor->text(QAccessible::Value), field->input()->text());
    }
    // Collects the names of all step buttons: two fields with a minus and a plus each make four.
    // Were two buttons to read alike, removing duplicates would leave fewer.
    QStringList stepNames;
    const std::pair<LumoraNumberField *, const char *> numbers[] = {{general.queueLimitField(), "ui.queueLimit_b3c81e"},
                                                                    {general.perViewerField(), "ui.perViewer_25c596"}};
    for (const auto &[field, caption] : numbers) {
        QAccessibleInterface *editor = read(field->input()->editor());
        EXPECT_EQ(editor->text(QAccessible::Name), tr(caption));
        EXPECT_EQ(editor->text(QAccessible::Value), QString::number(field->value()));
        for (QWidget *step : {static_cast<QWidget *>(field->minusButton()), static_cast<QWidget *>(field->plusButton())}) {
            const QString name = read(step)->text(QAccessible::Name);
            EXPECT_TRUE(name.contains(tr(caption))) << name.toStdString();
            stepNames.append(name);
        }
    }
    stepNames.removeDuplicates();
    EXPECT_EQ(stepNames.size(), 4) << "two fields' step buttons read alike";
}

TEST_F(MusicScreenTest, SelectingTheShownSectionKeepsTheScrollPosition)
{
    build();
    open(1100);
    // A height of 360 leaves the settings taller than the view, so there is something to scroll.
    screen->resize(1100, 360);
    settle();
    QScrollBar *bar = screen->contentScroll()->verticalScrollBar();
    // A scroll bar cuts a value down to its maximum, so without this range the 60 set below would
    // not hold and the comparison would mean nothing.
    ASSERT_GT(bar->maximum(), 60) << "the settings are taller than the view";
    bar->setValue(60);
    // Choosing the section already shown must not rebuild or rewind the page; choosing another
    // one, further down, starts at the top.
    screen->select(MusicSection::general);
    EXPECT_EQ(screen->contentScroll()->verticalScrollBar()->value(), 60);
    click(screen->navigationPanel()->items()[1]);
    settle();
    EXPECT_EQ(screen->section(), MusicSection::youtube);
    EXPECT_EQ(screen->contentScroll()->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(screen->navigationPanel()->items()[1]->isSelected());
}

TEST_F(MusicScreenTest, ThePlayControlFollowsTheCoordinator)
{
    // Nothing plays and nothing waits: disabled.
    build();
    open();
    EXPECT_FALSE(screen->playButton()->isEnabled());
    EXPECT_EQ(screen->queueChip()->tone(), LumoraChipTone::neutral);

    // A queue restored at start-up is staged paused: "resume".
    screen.reset();
    // The old screen is gone by now, so nothing still points at the objects this build replaces.
    // The two requests play the part of a queue kept from an earlier run.
    build({}, {queuedLink(QStringLiteral("a"), 10), queuedLink(QStringLiteral("b"), 20)});
    open();
    EXPECT_TRUE(coordinator->restoredQueueStaged());
    EXPECT_EQ(screen->playButton()->label(), tr("ui.resume_b3bd0b"));
    EXPECT_EQ(screen->playButton()->leadingIcon(), u"assets/svg/play.svg");
    EXPECT_EQ(screen->queueChip()->tone(), LumoraChipTone::accent);
    // The chip counts both restored requests, the staged one included.
    EXPECT_TRUE(screen->queueChip()->label().contains(QLatin1Char('2')));
    click(screen->playButton());
    settleWrites();
    // The trace shows that the click asked for a resume and not for a fresh start; after it the
    // queue no longer counts as staged.
    EXPECT_TRUE(coordinator->debugTrace().join('\n').contains(u"ui playback click surface=music desired=resume"));
    EXPECT_FALSE(coordinator->restoredQueueStaged());
}

TEST_F(MusicScreenTest, QueueReorderHandsTheNewOrderOn)
{
    const QList<Json> three{demoItem("1", "One", "youtube"), demoItem("2", "Two", "vk"), demoItem("3", "Three", "spotify")};
    // Writes each reference as "provider:id". No list at all reads as an empty one, which is why
    // the cases compare has_value() separately.
    const auto order = [](const std::optional<QList<MusicQueueEntryRef>> &refs) {
        QStringList ids;
        for (const MusicQueueEntryRef &ref : refs.value_or(QList<MusicQueueEntryRef>()))
            ids << ref.provider + QLatin1Char(':') + ref.id;
        return ids;
    };
    // `to` is a gap in the list before the move, from 0 above the first row to 3 below the last.
    // No expected list means that the move changes nothing or is out of range.
    struct Case {
        int from;
        int to;
        std::optional<QStringList> expected;
    };
    // For 0 to 3, item 1 is taken out and put after the last, giving 2, 3, 1. For 2 to 0, item 3
    // goes to the front, giving 3, 1, 2. With three items, 9 and -1 name no place and are refused.
    const Case cases[] = {
        {0, 3, QStringList{QStringLiteral("vk:2"), QStringLiteral("spotify:3"), QStringLiteral("youtube:1")}},
        {2, 0, QStringList{QStringLiteral("spotify:3"), QStringLiteral("youtube:1"), QStringLiteral("vk:2")}},
        {1, 1, std::nullopt},
        {1, 2, std::nullopt}, // its own place, counted with itself
        {0, 9, std::nullopt},
        {-1, 0, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto refs = SharedMusicQueueDialog::reorderedRefs(three, c.from, c.to);
        EXPECT_EQ(refs.has_value(), c.expected.has_value()) << c.from << "->" << c.to;
        if (c.expected) {
            EXPECT_EQ(order(refs), *c.expected);
        }
    }
    // An item without an id moves but is left out of the list handed on.
    QList<Json> withoutId = three;
    // "Two" loses its id. Moving "One" to the end gives Two, Three, One, and without "Two" the
    // list handed on is Three, One.
    withoutId[1].erase("id");
    EXPECT_EQ(order(SharedMusicQueueDialog::reorderedRefs(withoutId, 0, 3)),
              (QStringList{QStringLiteral("spotify:3"), QStringLiteral("youtube:1")}));
}

TEST_F(MusicScreenTest, TheQueueDialogSkipsRemovesAndReordersRealRequests)
{
    build({}, {queuedLink(QStringLiteral("a"), 10), queuedLink(QStringLiteral("b"), 20),
               queuedLink(QStringLiteral("c"), 30)});
    open();
    SharedMusicQueueDialog *dialog = screen->openQueue();
    settle();
    // The staged head shows as the current row with the skip action.
    ASSERT_NE(dialog->currentRow(), nullptr);
    // Of three requests the head "a" is the current row, so only "b" and "c" are listed below it.
    EXPECT_EQ(dialog->queueRows().size(), 2);
    // The queue in the widget state leaves out the head too, so its first entry is "b". The
    // subtitle joins author, provider and viewer.
    EXPECT_EQ(SharedMusicQueueRow::subtitleOf(context(), coordinator->widgetState(false, true, 5, 4)["queue"][0]),
              u"Band b · YouTube · Viewer b");

    // Index 1 is "c", because the rows start at "b".
    click(dialog->queueRows()[1]->actionButton()); // remove "c"
    settleWrites();
    EXPECT_EQ(links->queue().size(), 2);
    // A removed request leaves the queue but stays in the full list, marked as revoked.
    EXPECT_EQ(links->requests().last().status(), SpotifySongRequestStatus::revoked);

    click(dialog->currentRow()->actionButton()); // skip the staged head "a"
    settleWrites();
    ASSERT_EQ(links->queue().size(), 1);
    EXPECT_EQ(links->queue().first().id(), u"b");

    // Demo data: the whole queue is listed; moving the first below the last.
    coordinator->setDemoSnapshot(MusicDemoSnapshot{Json(), {demoItem("1", "One", "youtube"), demoItem("2", "Two", "vk"),
                                                            demoItem("3", "Three", "spotify")}, {}, 1.0, false, false});
    settle();
    ASSERT_EQ(dialog->queueRows().size(), 3);
    // The snapshot gives no current track, so no row is set apart and all three entries are
    // listed.
    EXPECT_EQ(dialog->currentRow(), nullptr);
    // Position 3 is the gap below the last of three rows, so "One" ends up last.
    dialog->reorder(0, 3);
    settleWrites();
    EXPECT_EQ(SharedMusicQueueRow::titleOf(context(), coordinator->demoSnapshot()->queue.last()), u"One");
    // The route is closed while the screen still exists, ahead of the fixture's teardown.
    topRoute()->close();
}

TEST_F(MusicScreenTest, AQueueRowDraggedByItsHandleMovesAndShowsWhereItLands)
{
    build();
    open();
    coordinator->setDemoSnapshot(MusicDemoSnapshot{Json(), {demoItem("1", "One", "youtube"), demoItem("2", "Two", "vk"),
                                                            demoItem("3", "Three", "spotify")}, {}, 1.0, false, false});
    settle();
    // Everything goes through the window as the pointer does, to whatever is
    // drawn under it.
    QWidget *window = screen->window();
    // Events sent to the native window are passed on to whichever widget lies under the point. A
    // widget covering the target would take the click and fail the test, which a click sent
    // straight to the target would not show.
    QWindow *handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    // Window events need window coordinates; each point starts out relative to its own widget.
    const auto inWindow = [&](QWidget *widget, QPoint point) { return widget->mapTo(window, point); };
    QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow(screen->queueChip(), screen->queueChip()->rect().center()));
    settle();
    auto *dialog = window->findChild<SharedMusicQueueDialog *>();
    ASSERT_NE(dialog, nullptr) << "the queue chip opens the shared queue";
    ASSERT_EQ(dialog->queueRows().size(), 3);

    // Pressed, the first row's handle lifts the row at once: it fades in
    // its place and a line marks where it would land.
    SharedMusicQueueRow *first = dialog->queueRows()[0];
    QWidget *grip = first->dragHandle();
    ASSERT_FALSE(grip->size().isEmpty());
    const QAccessibleInterface *read = QAccessible::queryAccessibleInterface(grip);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::Grip);
    EXPECT_EQ(read->text(QAccessible::Name), tr("ui.dragToReorder_e7541f"));
    // No move follows yet: the checks below hold from the press alone, without a drag distance to
    // cover first.
    QTest::mousePress(handle, Qt::LeftButton, {}, inWindow(grip, grip->rect().center()));
    EXPECT_EQ(dialog->draggedRow(), first);
    EXPECT_EQ(grip->cursor().shape(), Qt::ClosedHandCursor);
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(first->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_LT(fade->opacity(), 1.0);

    // Below the middle of the last row: it lands after it, where the line is drawn.
    SharedMusicQueueRow *last = dialog->queueRows()[2];
    // Three pixels above the lower edge is well past the middle of the row, so the gap below it,
    // position 3, is chosen and not the one above it.
    const QPoint belowLast = inWindow(last, QPoint(last->width() / 2, last->height() - 3));
    QTest::mouseMove(handle, belowLast);
    EXPECT_EQ(dialog->dropPosition(), 3);
    QWidget *list = last->parentWidget();
    const QImage drawn = list->grab().toImage();
    // The picture is in device pixels, so both coordinates are scaled by its ratio.
    // QRect::bottom() is the last pixel inside the row, so one more is the first pixel below it,
    // where the line is drawn.
    const QColor line = drawn.pixelColor(list->width() / 2 * drawn.devicePixelRatio(),
                                         (last->geometry().bottom() + 1) * drawn.devicePixelRatio());
    EXPECT_EQ(line.rgb(), scope.accent().rgb()) << "the line marking the place";
    // Taken before the release, while the faded row and the line are both showing.
    savePng(screen.get(), QStringLiteral("music_queue_dragging"));

    QTest::mouseRelease(handle, Qt::LeftButton, {}, belowLast);
    settleWrites();
    EXPECT_EQ(dialog->draggedRow(), nullptr);
    QStringList order;
    for (const Json &item : coordinator->demoSnapshot()->queue)
        order << SharedMusicQueueRow::titleOf(context(), item);
    EXPECT_EQ(order, (QStringList{QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("One")}));

    // Let go over its own place, the row hands nothing on.
    ASSERT_EQ(dialog->queueRows().size(), 3);
    // The rows are fetched again after the reorder; the middle one is now "Three", at index 1.
    SharedMusicQueueRow *middle = dialog->queueRows()[1];
    grip = middle->dragHandle();
    QTest::mousePress(handle, Qt::LeftButton, {}, inWindow(grip, grip->rect().center()));
    // Below its own middle, the row at index 1 aims at gap 2. That is the place it already has, so
    // the order must stay as it was.
    const QPoint ownPlace = inWindow(middle, QPoint(middle->width() / 2, middle->height() - 3));
    QTest::mouseMove(handle, ownPlace);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, ownPlace);
    settleWrites();
    order.clear();
    for (const Json &item : coordinator->demoSnapshot()->queue)
        order << SharedMusicQueueRow::titleOf(context(), item);
    EXPECT_EQ(order, (QStringList{QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("One")}));
    EXPECT_EQ(middle->graphicsEffect(), nullptr) << "the row stops fading when let go";
    topRoute()->close();
}

TEST_F(MusicScreenTest, GeneralSettingsSaveAfterAPauseOrOnSubmit)
{
    build();
    panel = std::make_unique<MusicGeneralSettingsPanel>(context(), *coordinator);
    auto &general = static_cast<MusicGeneralSettingsPanel &>(*panel);
    general.resize(900, 900);
    general.show();
    settle();
    // The revision rises by one with each save, so it counts saves even where the values would
    // look the same.
    int revision = coordinator->settingsRevision();

    // Typing, and typing again within 550 ms, postpones the one save.
    general.requestCommandField()->input()->setText(QStringLiteral("song please"));
    // Setting the text from code stands in for typing, and the save is scheduled by hand after it.
    general.scheduleFieldSave();
    clock.advance(500ms);
    general.queueLimitField()->setText(QStringLiteral("0"));
    general.scheduleFieldSave();
    // By now 1000 ms have passed since the first change but only 500 since the second. The second
    // restarted the wait, so nothing is saved until the 50 ms below complete 550.
    clock.advance(500ms);
    EXPECT_EQ(coordinator->settingsRevision(), revision);
    clock.advance(50ms);
    settleWrites();
    EXPECT_EQ(coordinator->settingsRevision(), revision + 1);
    // Of "song please" only the first word is kept, with the "!" added in front; a limit of "0" is
    // raised to 1. One save carries both fields.
    EXPECT_EQ(coordinator->settings().requestCommand(), u"!song");
    EXPECT_EQ(coordinator->settings().queueLimit(), 1);
    EXPECT_EQ(general.requestCommandField()->input()->text(), u"song please") << "the field keeps what was typed";

    // Submitting saves at once and drops the pending save.
    struct Case {
        const char *request;
        const char *queueLimit;
        const char *expectedCommand;
        int expectedLimit;
    };
    // An empty command falls back to "!play" and 500 is cut to 100. "!req extra" keeps its first
    // word, and "abc" is no number, so 100, already in force from the first case, is expected.
    // Spaces around "x" and "7" are dropped.
    for (const Case c : {Case{"", "500", "!play", 100}, Case{"!req extra", "abc", "!req", 100},
                         Case{"  x  ", " 7 ", "!x", 7}}) {
        general.requestCommandField()->input()->setText(QString::fromUtf8(c.request));
        general.queueLimitField()->setText(QString::fromUtf8(c.queueLimit));
        // Schedules a save on purpose, so that submitting has a waiting one to drop.
        general.scheduleFieldSave();
        awaitTask(general.saveFields());
        EXPECT_FALSE(general.hasPendingSave());
        EXPECT_EQ(coordinator->settings().requestCommand(), QString::fromUtf8(c.expectedCommand)) << c.request;
        EXPECT_EQ(coordinator->settings().queueLimit(), c.expectedLimit) << c.queueLimit;
    }
    revision = coordinator->settingsRevision();
    // One second is well past the 550 ms wait. A timer left running would save again and raise the
    // revision.
    clock.advance(1s);
    settleWrites();
    EXPECT_EQ(coordinator->settingsRevision(), revision);

    // The slider sets the volume in whole percent.
    emit general.volumeSlider()->changed(0.456);
    settleWrites();
    // 0.456 is 45.6 percent, which rounds to 46 and is stored as 0.46, so the label and the stored
    // value agree.
    EXPECT_DOUBLE_EQ(coordinator->settings().playbackVolume(), 0.46);
    EXPECT_EQ(general.volumeLabel()->text(), u"46%");

    // Switches act at once.
    emit general.duplicatesRow()->toggle()->changed(true);
    settleWrites();
    EXPECT_TRUE(coordinator->settings().allowDuplicates());

    // A save still waiting when the panel closes is written, not lost.
    general.perViewerField()->setText(QStringLiteral("5"));
    general.scheduleFieldSave();
    // The clock is not advanced after the change, so the write can only come from the panel
    // closing.
    panel.reset();
    settleWrites();
    EXPECT_EQ(coordinator->settings().perViewerLimit(), 5);
}

// The shared settings file as the store left it.
Json storedMusicSettings(const QString &folder)
{
    // Reads from the disk and not from the coordinator, so a test sees what a later start of the
    // program would load.
    QFile file(QDir(folder).filePath(QString::fromLatin1(MusicRequestSettingsStore::fileName)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return parseJson(file.readAll());
}

// Keys as a hand types them into the field that has the focus: everything
// selected and replaced.
void retype(QWidget *editor, const QString &text)
{
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(editor->width() / 2, editor->height() / 2));
    // A failed assertion leaves only this helper; the calling test runs on and fails at its own
    // checks.
    ASSERT_TRUE(editor->hasFocus());
    // Selecting and deleting come before any typing, so an empty `text` leaves the field empty.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
}

// Gives null when another section is shown. The result is good only until the screen builds its
// content again, so tests ask for it after each change of form.
MusicGeneralSettingsPanel *shownGeneral(const MusicScreen &screen)
{
    return qobject_cast<MusicGeneralSettingsPanel *>(screen.content());
}

// A command typed just before the window crosses the wide width (a resize,
// a maximize) is what the page shows after it, and what the next change in
// that page writes beside its own.
TEST_F(MusicScreenTest, ACommandTypedBeforeTheNavigationChangesFormIsKept)
{
    // Crosses the boundary both ways: 1100 to 700 swaps the rail for the select, 700 to 1100 swaps
    // it back.
    for (const auto &[from, to] : {std::pair{1100, 700}, std::pair{700, 1100}}) {
        SCOPED_TRACE(from);
        build();
        open(from);
        // Without an active window the editor would not get the keyboard focus that retype()
        // checks for.
        QApplication::setActiveWindow(screen.get());
        retype(shownGeneral(*screen)->requestCommandField()->input()->editor(), QStringLiteral("!song"));
        // 300 ms is less than the save delay, so the command is still unsaved when the resize
        // comes.
        clock.advance(300ms);
        screen->resize(to, 800);
        settle();
        ASSERT_EQ(screen->isWide(), to >= MusicScreen::wideFrom);
        // Fetched again, since the page that was typed into may have been replaced along with the
        // navigation.
        MusicGeneralSettingsPanel *general = shownGeneral(*screen);
        ASSERT_NE(general, nullptr);
        EXPECT_EQ(general->requestCommandField()->input()->text(), u"!song");

        retype(general->queueLimitField()->input()->editor(), QStringLiteral("7"));
        clock.advance(MusicGeneralSettingsPanel::saveDelay);
        settleWrites();
        const Json stored = storedMusicSettings(folder.path());
        // The command and the limit have to stand together in the file: a new page that started
        // from the old settings would write its limit beside the old command.
        EXPECT_EQ(stored.value("requestCommand", ""), "!song");
        EXPECT_EQ(stored.value("queueLimit", 0), 7);
        screen.reset();
        // Writes started by closing have to end before the file is removed, or they could bring it
        // back. Removing it keeps "!song" from being there already in the next round.
        settleWrites();
        QFile::remove(folder.filePath(QString::fromLatin1(MusicRequestSettingsStore::fileName)));
    }
}

// A limit the streamer empties, or fills with letters that the field filters
// out, stays what it was when the field loses the focus.
TEST_F(MusicScreenTest, AnEmptiedLimitKeepsItsValueWhenTheFocusMovesOn)
{
    // Nothing typed and only letters are to end the same way: the field has no number to take.
    for (const char *typed : {"", "abc"}) {
        SCOPED_TRACE(typed);
        build(MusicRequestSettings{}.copyWith({.queueLimit = 25}));
        open(1100);
        QApplication::setActiveWindow(screen.get());
        MusicGeneralSettingsPanel *general = shownGeneral(*screen);
        retype(general->queueLimitField()->input()->editor(), QString::fromLatin1(typed));
        QWidget *next = general->perViewerField()->input()->editor();
        // The click moves the focus away from the emptied field, which is when it has to show its
        // old value again.
        QTest::mouseClick(next, Qt::LeftButton, {}, QPoint(next->width() / 2, next->height() / 2));
        ASSERT_TRUE(next->hasFocus());
        clock.advance(MusicGeneralSettingsPanel::saveDelay);
        settleWrites();
        // The field and the settings are checked apart: a field that shows 25 again could still
        // have saved something else.
        EXPECT_EQ(general->queueLimitField()->text(), u"25");
        EXPECT_EQ(coordinator->settings().queueLimit(), 25);
        // Something else changed makes the store write the whole settings.
        retype(next, QStringLiteral("3"));
        clock.advance(MusicGeneralSettingsPanel::saveDelay);
        settleWrites();
        const Json stored = storedMusicSettings(folder.path());
        // The later save writes the whole settings, so a limit lost earlier without notice would
        // show up here.
        EXPECT_EQ(stored.value("queueLimit", 0), 25);
        EXPECT_EQ(stored.value("perViewerLimit", 0), 3);
        screen.reset();
        settleWrites();
    }
}

TEST_F(MusicScreenTest, AFailedSaveShowsItsTextUntilTheNextSucceeds)
{
    // The settings file's folder is a file: every write fails.
    const QString blocked = folder.filePath(QStringLiteral("blocked"));
    // Opening for writing creates an ordinary file at this path, so no folder can be made there.
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    build({}, {}, {}, blocked);
    panel = std::make_unique<MusicGeneralSettingsPanel>(context(), *coordinator);
    auto &general = static_cast<MusicGeneralSettingsPanel &>(*panel);
    general.show();
    // This save takes no typing pause, so the clock needs no step. The task ends normally although
    // the write fails; the failure is kept in saveError().
    awaitTask(general.quick(coordinator->settings().copyWith({.enabled = false})), 30000);
    ASSERT_TRUE(general.saveError().has_value());
    // A failed write does not roll the change back: it holds for this run although it is not on
    // the disk.
    EXPECT_FALSE(coordinator->settings().enabled()) << "the new settings are in force";
    auto *error = general.findChild<LumoraText *>(QStringLiteral("musicSettingsError"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
}

TEST_F(MusicScreenTest, TheLinksPageResolvesChecksTheProviderAndQueues)
{
    build();
    const QString yandex = QStringLiteral("https://music.yandex.ru/album/7/track/42");
    // Borrows the shape of a YouTube answer and changes only the provider, as this is what the
    // page compares.
    Json yandexTrack = FakeMusicLinkService::youtubeTrack(yandex, QStringLiteral("42"));
    yandexTrack["provider"] = "yandex";
    linkService.setTrack(yandex, yandexTrack);
    panel = std::make_unique<MusicLinksPanel>(context(), services(), MusicLinkProvider::youtube);
    auto &page = static_cast<MusicLinksPanel &>(*panel);
    page.resize(900, 700);
    page.show();
    page.setExpanded(true);

    // A blank field resolves nothing and clears the error.
    page.linkField()->input()->setText(QStringLiteral("   "));
    awaitTask(page.resolve());
    EXPECT_FALSE(page.isBusy());
    EXPECT_FALSE(page.errorText().has_value());
    // The fake service saw no request, so the blank text was stopped before the network.
    EXPECT_TRUE(linkService.requests().isEmpty());

    page.linkField()->input()->setText(QStringLiteral("https://youtu.be/abc"));
    awaitTask(page.resolve());
    ASSERT_TRUE(page.resolvedTrack().has_value()) << page.errorText().value_or(QString()).toStdString();
    EXPECT_EQ(page.resolvedTrack()->providerItemId, QStringLiteral("abc"));

    // Another provider's link: refused by name, the earlier track stays.
    page.linkField()->input()->setText(yandex);
    awaitTask(page.resolve());
    ASSERT_TRUE(page.errorText().has_value());
    // The error names the provider the link belongs to, so the user can tell which page to open
    // instead.
    EXPECT_TRUE(page.errorText()->contains(u"Yandex Music")) << page.errorText()->toStdString();
    EXPECT_EQ(page.resolvedTrack()->providerItemId, QStringLiteral("abc"));
    settle();
    EXPECT_NE(page.findChild<LumoraText *>(QStringLiteral("musicLinksError")), nullptr);

    // Queues "abc", the track left from before the refused link.
    click(page.preview()->queueButton());
    settleWrites();
    ASSERT_EQ(links->requests().size(), 1); // queued, and started at once
    EXPECT_EQ(links->requests().first().requester().displayName, u"Streamer");

    // The video preview switch acts even while a resolve runs.
    linkService.answerNextWith(FakeResponse::json(200, FakeMusicLinkService::youtubeTrack(
                                                           QStringLiteral("https://youtu.be/late"), QStringLiteral("late")))
                                   .heldBack());
    page.linkField()->input()->setText(QStringLiteral("https://youtu.be/late"));
    // The task is kept and not awaited, so the page stays busy while the switch is tried.
    QCoro::Task<void> resolving = page.resolve();
    ASSERT_TRUE(waitUntil([&] { return linkService.server().heldCount() == 1; }));
    EXPECT_TRUE(page.isBusy());
    EXPECT_FALSE(page.resolveButton()->isEnabled());
    const bool before = coordinator->settings().showYouTubePreview();
    // This await ends while the resolve is still held back, which shows that the switch does not
    // queue up behind it.
    awaitTask(page.setShowVideoPreview(!before));
    EXPECT_EQ(coordinator->settings().showYouTubePreview(), !before);
    linkService.server().releaseHeld();
    // The held task is finished before the page changes, so no late answer can arrive in the
    // checks below.
    awaitTask(std::move(resolving));
    EXPECT_FALSE(page.isBusy());

    // Another provider: the track and the error are forgotten, the sample link is in.
    page.setProvider(MusicLinkProvider::vk);
    EXPECT_FALSE(page.resolvedTrack().has_value());
    EXPECT_FALSE(page.errorText().has_value());
    EXPECT_EQ(page.linkField()->input()->text(), MusicLinksPanel::sampleLink(MusicLinkProvider::vk));
}

// Enter in the link field resolves the link, and the field keeps the caret
// while the page shows the busy state and the track: the next link is typed
// straight away.
TEST_F(MusicScreenTest, EnterInTheLinkFieldKeepsTheCaretThroughTheResolve)
{
    build();
    panel = std::make_unique<MusicLinksPanel>(context(), services(), MusicLinkProvider::youtube);
    auto &page = static_cast<MusicLinksPanel &>(*panel);
    page.resize(900, 700);
    page.show();
    page.setExpanded(true);
    settle();
    // Key events sent to the window go to the widget that has the focus, which needs an active
    // window.
    QApplication::setActiveWindow(&page);
    QWidget *field = page.linkField()->input()->editor();
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    ASSERT_EQ(QApplication::focusWidget(), field);
    page.linkField()->input()->setText(QStringLiteral("https://youtu.be/abc"));
    QTest::keyClick(page.windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page.resolvedTrack().has_value(); }));
    settle();
    // Disabling the field during the busy state would make Qt take the focus away from it, and the
    // next key would go elsewhere.
    EXPECT_EQ(QApplication::focusWidget(), field) << "the caret left the link field";
    QTest::keyClick(page.windowHandle(), Qt::Key_X);
    // The "x" lands at the end, so the caret kept its position and the text was neither selected
    // nor replaced.
    EXPECT_EQ(page.linkField()->input()->text(), QStringLiteral("https://youtu.be/abcx"));
}

TEST_F(MusicScreenTest, WithVkSwitchedOffAResolvedTrackCannotBeQueued)
{
    // The third argument carries the link settings; VK starts switched off.
    build({}, {}, MusicLinkSettings().copyWith({.allowVk = false}));
    const QString link = QStringLiteral("https://vk.com/audio-1_2");
    Json vk = FakeMusicLinkService::youtubeTrack(link, QStringLiteral("-1_2"));
    vk["provider"] = "vk";
    linkService.setTrack(link, vk);
    panel = std::make_unique<MusicLinksPanel>(context(), services(), MusicLinkProvider::vk);
    auto &page = static_cast<MusicLinksPanel &>(*panel);
    page.show();
    page.setExpanded(true);
    page.linkField()->input()->setText(link);
    awaitTask(page.resolve());
    settle();
    ASSERT_NE(page.preview(), nullptr);
    // The link still resolves and its preview is shown; only the queueing is held back by the
    // switch.
    EXPECT_FALSE(page.preview()->queueButton()->isEnabled());
    // The switch turns VK requests on.
    awaitTask(page.setAllowed(true));
    settle();
    EXPECT_TRUE(links->settings().allowVk());
    // The button follows the setting for the track already shown, without another resolve.
    EXPECT_TRUE(page.preview()->queueButton()->isEnabled());
}

// Every screen and panel of this feature, light and dark, in build/artifacts/music/.
class MusicScreenshotTest : public MusicScreenTest, public ::testing::WithParamInterface<bool> {};

// Compares no pixels: it fails only if a page cannot be reached, and otherwise leaves the pictures
// to be looked at.
TEST_P(MusicScreenshotTest, WritesTheScreenPagesAndTheQueueDialog)
{
    const QString theme = GetParam() ? QStringLiteral("dark") : QStringLiteral("light");
    // The theme is set before anything is built, so each widget starts out in its colours.
    useTheme(GetParam());
    build({}, {queuedLink(QStringLiteral("a"), 10), queuedLink(QStringLiteral("b"), 20),
               queuedLink(QStringLiteral("c"), 30)});
    open(1180);
    screen->resize(1180, 860);
    savePng(screen.get(), QStringLiteral("music_general_") + theme);

    screen->select(MusicSection::youtube);
    settle();
    auto *youtube = qobject_cast<MusicLinksPanel *>(screen->content());
    ASSERT_NE(youtube, nullptr);
    youtube->setExpanded(true);
    awaitTask(youtube->resolve());
    savePng(screen.get(), QStringLiteral("music_youtube_") + theme);

    screen->select(MusicSection::vkMusic);
    savePng(screen.get(), QStringLiteral("music_vk_") + theme);
    screen->select(MusicSection::spotify);
    savePng(screen.get(), QStringLiteral("music_spotify_placeholder_") + theme);

    screen->select(MusicSection::general);
    screen->openQueue();
    savePng(screen.get(), QStringLiteral("music_queue_dialog_") + theme);
    topRoute()->close();
    settle();

    // 760 is below the 820 boundary, so this picture shows the select in place of the rail.
    screen->resize(760, 860);
    savePng(screen.get(), QStringLiteral("music_general_narrow_") + theme);
}

// Runs the test twice, with false for the light theme and true for the dark one.
INSTANTIATE_TEST_SUITE_P(Themes, MusicScreenshotTest, ::testing::Bool());

} // namespace
