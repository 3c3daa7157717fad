/*
 * Drives the workspace's side panels in a test window against a core, music source, browser and
 * clock whose state the tests set and read directly. A test writes that state, creates the panel,
 * and after later changes calls refresh, retranslate or core.notify before reading back rows,
 * texts and buttons. Input travels the other way: mouse, drag or accessibility events go to a
 * widget, and the test compares the recorded calls, volumes, links and toasts. The music panel is
 * created on the first panel() call, so whatever its first layout must see has to be set before
 * that.
 */
#include "stream_workspace_fixture.h"

#include "ui/design_system/controllers/lumora_live_scroll_controller.h"
#include "ui/design_system/controls/lumora_action_menu.h"
#include "ui/design_system/controls/lumora_animated_list.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "features/stream/presentation/events_panel.h"
#include "features/stream/presentation/stream_important_messages_panel.h"
#include "features/stream/presentation/stream_live_viewers_panel.h"
#include "features/stream/domain/stream_music_volume_throttle.h"
#include "features/stream/presentation/stream_music_queue_panel.h"
#include "features/stream/presentation/stream_music_queue_row.h"
#include "features/stream/presentation/stream_side_panel_frame.h"
#include "features/stream/presentation/stream_top_likers_panel.h"
#include "support/qt_printers.h"

#include <QAccessible>
#include <QDragMoveEvent>
#include <QEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <functional>

namespace {

// Anything but a chat message gets a follow payload, so a test that needs another kind of event
// has to build it in full. The viewer is u1 unless told otherwise, so events differ by id and
// sequence rather than by person.
UnifiedEvent panelEvent(const QString &id, UnifiedEventType type, qint64 sequence,
                        const QString &session = QStringLiteral("session-1"),
                        const QString &userId = QStringLiteral("u1"))
{
    EventPayloadPtr payload = type == UnifiedEventType::chatMessage
                                  ? EventPayloadPtr(std::make_shared<ChatMessagePayload>(QStringLiteral("hello")))
                                  : EventPayloadPtr(std::make_shared<FollowPayload>());
    // One second for each step of the sequence, so time and sequence agree on the order: sequence
    // 3 happens at 3,000,000 microseconds.
    const UtcTime at = UtcTime::fromMicros(1'000'000 * sequence);
    return UnifiedEvent(id, 1, type, StreamPlatform::twitch, std::nullopt, std::nullopt, session, at, at, sequence,
                        PlatformUser(StreamPlatform::twitch, userId, QStringLiteral("Viewer ") + userId), payload,
                        EventPolicyDecision{});
}

// The status is "queued" even where a test puts the song under nowPlaying or history; the section
// it is placed in, not this field, sets those songs apart. The track URI is the same for each
// provider, which matters to tests about links.
Json queuedSong(const char *id, const char *provider = "spotify")
{
    return Json{{"id", id},
                {"provider", provider},
                {"status", "queued"},
                {"track", {{"name", std::string("Song ") + id}, {"artists", {"Artist"}}, {"uri", "spotify:track:t"}}}};
}

} // namespace

class WorkspacePanels : public WorkspaceFixture {
protected:
    template<typename Panel>
    Panel *show(Panel *panel)
    {
        // The window becomes the panel's parent and so its owner, which is why no test deletes a
        // panel. Qt hides a widget when its parent changes, so the panel needs its own show()
        // afterwards.
        panel->setParent(&window);
        panel->resize(360, 640);
        window.show();
        panel->show();
        settle();
        return panel;
    }

    // Just replaces the core's active session. A panel that already exists is told through a
    // refresh in the test.
    void useSession(const char *id) { core.active = LumoraSession(QString::fromLatin1(id), UtcTime::fromMicros(1)); }

    // Initialised after the WorkspaceFixture base has been constructed, so context() can rely on
    // the fixture's own members.
    StreamWorkspaceContext panelContext = context();
};

// --- Events panel ---------------------------------------------------------------------

TEST_F(WorkspacePanels, EventsPanelListsEventsOnceAndKeepsThemPastTheLiveList)
{
    useSession("session-1");
    core.liveEvents = {panelEvent("c1", UnifiedEventType::chatMessage, 1)};
    auto *panel = show(new EventsPanel(panelContext, nullptr));
    // The live list holds one event, but it is a chat message, which this panel does not list.
    EXPECT_TRUE(panel->shownEvents().isEmpty());
    EXPECT_EQ(panel->listKey(), QStringLiteral("events:session-1"));

    core.liveEvents << panelEvent("f1", UnifiedEventType::follow, 2) << panelEvent("f2", UnifiedEventType::follow, 3);
    panel->refresh();
    // The second refresh sees the same live list, so f1 and f2 must be recognised by what is
    // already shown rather than appended again.
    panel->refresh();
    EXPECT_EQ(panel->shownEvents().size(), 2) << "projecting again adds nothing";

    // The live list is replaced, not extended: f1 and f2 now exist just in the panel, and f3 has
    // to be added behind them.
    core.liveEvents = {panelEvent("f3", UnifiedEventType::follow, 4)};
    panel->refresh();
    QStringList ids;
    for (const UnifiedEvent &event : panel->shownEvents())
        ids << event.eventId();
    EXPECT_EQ(ids, (QStringList{"f1", "f2", "f3"})) << "events stay after leaving the live list";
}

// After a restart the live list may hold only chat: the session's stored
// events of the panel's kinds come in when the reload has read them, above
// what arrived live meanwhile, once each.
TEST_F(WorkspacePanels, EventsPanelShowsTheStoredEventsOfItsKindsBeneathALiveListOfChat)
{
    useSession("session-1");
    for (qint64 sequence = 10; sequence < 20; ++sequence)
        core.liveEvents << panelEvent(QStringLiteral("c%1").arg(sequence), UnifiedEventType::chatMessage, sequence);
    auto *panel = show(new EventsPanel(panelContext, nullptr));
    EXPECT_TRUE(panel->shownEvents().isEmpty());

    core.liveEvents << panelEvent("live", UnifiedEventType::follow, 20);
    // This first pass shows the live follow before any stored events exist. They are filled in
    // afterwards, so the next refresh has to merge them into a list that is already on screen.
    core.notify();
    panel->refresh();
    // The event "live" is both stored and already shown, so three stored events add two rows.
    // Sequences 3 and 7 come before 20, which puts f1 and f2 above it.
    core.storedPanelEvents = {panelEvent("f1", UnifiedEventType::follow, 3), panelEvent("f2", UnifiedEventType::follow, 7),
                              panelEvent("live", UnifiedEventType::follow, 20)};
    panel->refresh();
    QStringList ids;
    for (const UnifiedEvent &event : panel->shownEvents())
        ids << event.eventId();
    EXPECT_EQ(ids, (QStringList{"f1", "f2", "live"}));

    // A live event that comes after the merge still goes to the end: three rows become four.
    core.liveEvents << panelEvent("next", UnifiedEventType::follow, 21);
    panel->refresh();
    EXPECT_EQ(panel->shownEvents().last().eventId(), QStringLiteral("next"));
    EXPECT_EQ(panel->shownEvents().size(), 4);
}

// A row names a renamed viewer with each name set apart for direction and on
// one line, and shows the summary as the core words it: a reward titled
// "Raid" stays the streamer's title in Russian.
TEST_F(WorkspacePanels, EventsPanelRowsSetTheViewerApartAndKeepAWordedSummary)
{
    useSession("session-1");
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    core.translator = &localization;
    // The name carries a right-to-left override and a line break. Unless it is contained, the
    // override would also turn the text after the name around, and the break would split the row.
    const PlatformUser viewer(StreamPlatform::twitch, QStringLiteral("u9"), QStringLiteral("Eve\u202E\nmaps"));
    core.customNames.insert(viewer.key(), QStringLiteral("Nick"));
    const UtcTime at = UtcTime::fromMicros(1'000'000);
    // The summary and the raw reward data say the same thing, title "Raid" and input "hello", so a
    // panel that worded the row again from the data could translate the title. The exact summary
    // text is expected below.
    core.liveEvents = {UnifiedEvent(
        QStringLiteral("r1"), 1, UnifiedEventType::channelReward, StreamPlatform::twitch, std::nullopt, std::nullopt,
        QStringLiteral("session-1"), at, at, 1, viewer,
        std::make_shared<GenericEventPayload>(QStringLiteral("Raid \u00B7 hello"),
                                              SharedJson(Json{{"reward", Json{{"title", "Raid"}}}, {"user_input", "hello"}})),
        EventPolicyDecision{})};
    auto *panel = show(new EventsPanel(panelContext, nullptr));
    ASSERT_EQ(panel->shownEvents().size(), 1);
    QStringList texts;
    for (const LumoraText *text : panel->findChildren<LumoraText *>())
        texts << text->text();
    // U+2068 and U+2069 isolate each name, so the override inside the second one ends at its
    // closing mark, before the bracket. The line break has become a space, while the override
    // itself stays in the text.
    EXPECT_TRUE(texts.contains(QStringLiteral("\u2068Nick\u2069 (\u2068Eve\u202E maps\u2069)"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Raid \u00B7 hello"))) << texts.join(u'|').toStdString();
    core.translator = nullptr;
}

TEST_F(WorkspacePanels, ALanguageChangeRetitlesThePanelsInPlaceAndKeepsTheirEvents)
{
    const auto shownTexts = [](QWidget *root) {
        QStringList texts;
        for (const LumoraText *text : root->findChildren<LumoraText *>())
            texts << text->text();
        return texts;
    };
    useSession("session-1");
    core.liveEvents = {panelEvent("f1", UnifiedEventType::follow, 1)};
    build();
    auto *events = qobject_cast<EventsPanel *>(workspace->panelView(StreamWorkspacePanel::events));
    ASSERT_NE(events, nullptr);
    // f1 leaves the live list here and remains in the panel alone. If the language change built a
    // new panel from the live list, the count would fall to 1 and the last size check would fail.
    core.liveEvents = {panelEvent("f2", UnifiedEventType::follow, 2)};
    events->refresh();
    ASSERT_EQ(events->shownEvents().size(), 2);
    const QString title = QStringLiteral("ui.events_c5497b");
    const QString english = localization.text(title);
    ASSERT_TRUE(shownTexts(events).contains(english));

    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    // With equal texts in both languages the checks that the new title is there and the old one
    // gone would contradict each other.
    ASSERT_NE(localization.text(title), english) << "the test needs a translated title";
    workspace->retranslate();
    settle();

    EXPECT_EQ(workspace->panelView(StreamWorkspacePanel::events), events) << "the same panel, in place";
    EXPECT_TRUE(shownTexts(events).contains(localization.text(title)));
    EXPECT_FALSE(shownTexts(events).contains(english));
    EXPECT_EQ(events->shownEvents().size(), 2) << "an event past the live list stays";
    auto *likers = qobject_cast<StreamViewerListPanel *>(workspace->panelView(StreamWorkspacePanel::topLikers));
    ASSERT_NE(likers, nullptr);
    EXPECT_EQ(likers->frame()->title(), localization.text(QStringLiteral("ui.topLikers_b1213c")));
}

TEST_F(WorkspacePanels, EventsPanelStartsOverForANewSessionOrDemoData)
{
    useSession("session-1");
    core.liveEvents = {panelEvent("f1", UnifiedEventType::follow, 1)};
    auto *panel = show(new EventsPanel(panelContext, nullptr));
    // Kept just to compare addresses after the session change; the old list is not used through
    // this pointer again.
    QWidget *firstList = panel->listView();
    useSession("session-2");
    core.liveEvents = {panelEvent("f2", UnifiedEventType::follow, 2, QStringLiteral("session-2"))};
    panel->refresh();
    EXPECT_EQ(panel->listKey(), QStringLiteral("events:session-2"));
    EXPECT_NE(panel->listView(), firstList);
    ASSERT_EQ(panel->shownEvents().size(), 1);
    EXPECT_EQ(panel->shownEvents().first().eventId(), QStringLiteral("f2"));

    // With no active session the key falls back to "none", which differs from any key used above
    // and so starts another list.
    core.active.reset();
    panel->refresh();
    EXPECT_EQ(panel->listKey(), QStringLiteral("events:none"));
}

TEST_F(WorkspacePanels, EventsPanelOffersTheJumpBackWhileNotFollowing)
{
    useSession("session-1");
    for (int i = 1; i <= 40; ++i)
        core.liveEvents << panelEvent(QStringLiteral("f%1").arg(i), UnifiedEventType::follow, i);
    auto *panel = show(new EventsPanel(panelContext, nullptr));
    EXPECT_FALSE(panel->isJumpButtonVisible());
    auto *list = qobject_cast<LumoraAnimatedListView *>(panel->listView());
    ASSERT_NE(list, nullptr);
    // The signal is emitted by hand, so the result does not depend on how far forty rows really
    // scroll in the test window.
    Q_EMIT list->liveEdgeChanged(false);
    EXPECT_TRUE(panel->isJumpButtonVisible());
    panel->jumpToLatest();
    // The jump turns following back on, but the button goes away on the list's own report that it
    // has reached the live edge, sent next.
    EXPECT_TRUE(panel->scrollController()->followTail());
    Q_EMIT list->liveEdgeChanged(true);
    EXPECT_FALSE(panel->isJumpButtonVisible());
}

// --- Rankings and live viewers ------------------------------------------------------

TEST_F(WorkspacePanels, RankingRowsOpenTheViewerOnlyWithAnIdentity)
{
    core.likers = {{PlatformUser(StreamPlatform::tiktok, QStringLiteral("7"), QStringLiteral("Ann")), 12345},
                   {PlatformUser(StreamPlatform::tiktok, QStringLiteral("  "), QStringLiteral("Blank")), 10}};
    auto *panel = show(new StreamTopLikersPanel(panelContext, nullptr));
    ASSERT_EQ(panel->rowCount(), 2);
    // Rows are found by object name, which is the viewer's key, platform and id joined by a colon;
    // the blank id keeps its two spaces there.
    auto *ann = panel->findChild<StreamViewerRowSurface *>(QStringLiteral("tiktok:7"));
    auto *blank = panel->findChild<StreamViewerRowSurface *>(QStringLiteral("tiktok:  "));
    ASSERT_TRUE(ann && blank);
    EXPECT_FALSE(blank->isPressable());
    QTest::mouseClick(ann, Qt::LeftButton);
    EXPECT_EQ(openedViewers, QStringList{QStringLiteral("tiktok:7")});

    core.likers.clear();
    panel->refresh();
    EXPECT_TRUE(panel->isShowingEmpty());
}

TEST_F(WorkspacePanels, LiveViewersShowTheTikTokCountOnlyWhenReported)
{
    auto *panel = show(new StreamLiveViewersPanel(panelContext, nullptr));
    EXPECT_TRUE(panel->isShowingEmpty());
    EXPECT_EQ(panel->viewerCountText(), QString());
    // The count of 42 comes with its last argument false, so no number may appear. The next
    // connection has 0 with true and must show "0": the flag decides, not whether the number is
    // above zero.
    core.platformConnections = {PlatformConnection(StreamPlatform::tiktok, PlatformConnectionStatus::connected,
                                                   std::nullopt, 42, false)};
    panel->refresh();
    EXPECT_EQ(panel->viewerCountText(), QString());
    core.platformConnections = {PlatformConnection(StreamPlatform::tiktok, PlatformConnectionStatus::connected,
                                                   std::nullopt, 0, true)};
    core.liveViewers = {PlatformUser(StreamPlatform::tiktok, QStringLiteral("1"), QStringLiteral("Kai"))};
    panel->refresh();
    EXPECT_EQ(panel->viewerCountText(), QStringLiteral("0"));
    EXPECT_FALSE(panel->isShowingEmpty());

    // In a narrow column the count stays whole at the header's end, its
    // margin before the panel's edge; the title gives way instead.
    core.platformConnections = {PlatformConnection(StreamPlatform::tiktok, PlatformConnectionStatus::connected,
                                                   std::nullopt, 124'700, true)};
    panel->refresh();
    panel->resize(200, panel->height());
    // The new width reaches the header's labels through the event loop, so their geometry is read
    // after pending events have run.
    QCoreApplication::processEvents();
    const LumoraText *count = panel->viewerCountLabel();
    EXPECT_EQ(count->shownText(), QStringLiteral("124700"));
    // The label's right edge in the panel's coordinates, whatever widgets lie between them. In a
    // panel 200 wide it has to fall between 184 and 188.
    const int countRight = count->mapTo(panel, QPoint(count->width(), 0)).x();
    EXPECT_GE(panel->width() - countRight, 12);
    EXPECT_LE(panel->width() - countRight, 16) << "the count sits at the header's end";
}

// --- Important messages -----------------------------------------------------------------

TEST_F(WorkspacePanels, ImportantMessagesAnimateMarksAndStartOverOnReorder)
{
    core.liveEvents = {panelEvent("m1", UnifiedEventType::chatMessage, 1),
                       panelEvent("m2", UnifiedEventType::chatMessage, 2)};
    auto *panel = show(new StreamImportantMessagesPanel(panelContext));
    EXPECT_TRUE(panel->isShowingEmpty());

    core.important = {QStringLiteral("m1")};
    core.notify();
    EXPECT_FALSE(panel->isShowingEmpty());
    // Taken after the first mark, because that mark starts a list itself. From here the generation
    // may grow only when the list is started again.
    const int started = panel->listGeneration();
    core.important.insert(QStringLiteral("m2"));
    core.notify();
    EXPECT_EQ(panel->shownMessages().size(), 2);
    EXPECT_EQ(panel->listGeneration(), started) << "one more mark animates in the same list";

    // The marks stay the same and just the order of the messages changes, which is the
    // swap_rebuilds case of the sync rules seen from the panel.
    std::swap(core.liveEvents[0], core.liveEvents[1]);
    core.notify();
    EXPECT_EQ(panel->listGeneration(), started + 1) << "a change of order starts the list afresh";

    core.important.clear();
    core.notify();
    EXPECT_TRUE(panel->isShowingEmpty());
}

// --- Music queue --------------------------------------------------------------------------

class WorkspaceMusicPanel : public WorkspacePanels {
protected:
    // Creates the panel on the first call and returns the same one afterwards. Tests set the music
    // state or language before that call when the first build has to see them, and call refresh or
    // retranslate for later changes.
    StreamMusicQueuePanel *panel()
    {
        if (!_panel)
            _panel = show(new StreamMusicQueuePanel(panelContext, music));
        return _panel;
    }

private:
    StreamMusicQueuePanel *_panel = nullptr;
};

// A change of language re-reads the empty queue's texts and the controls'
// tooltips in place.
TEST_F(WorkspaceMusicPanel, ALanguageChangeRetranslatesTheEmptyQueueInPlace)
{
    music.canToggle = false;
    panel();
    const auto texts = [this] {
        QStringList shown;
        for (const LumoraText *text : panel()->findChildren<LumoraText *>())
            if (text->isVisibleTo(panel()))
                shown << text->text();
        return shown;
    };
    ASSERT_TRUE(texts().contains(localization.text(QStringLiteral("ui.noMusicRequestsYet_e17b20"))));
    // The bar has no label beside its slider: it is named as the music page's is.
    const auto volumeName = [this] {
        return QAccessible::queryAccessibleInterface(panel()->volumeSlider())->text(QAccessible::Name);
    };
    EXPECT_EQ(volumeName(), localization.text(QStringLiteral("ui.musicVolume_0d49fc")));
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ja")));
    // The expected texts below are looked up after the switch, so each comparison is with the
    // Japanese wording.
    panel()->retranslate();
    settle();
    EXPECT_TRUE(panel()->isShowingEmptyState());
    EXPECT_TRUE(texts().contains(localization.text(QStringLiteral("ui.noMusicRequestsYet_e17b20")))) << texts().join('|').toStdString();
    EXPECT_TRUE(texts().contains(localization.text(QStringLiteral("ui.spotifySearchesAndSupportedPlayLinksWill_9d59e2"))));
    EXPECT_EQ(panel()->skipButton()->toolTipText(), localization.text(QStringLiteral("ui.skipCurrentSong_15fd19")));
    EXPECT_EQ(panel()->playPauseButton()->toolTipText(),
              localization.text(QStringLiteral("ui.noActiveMusicToControl_38d31e")));
    EXPECT_EQ(volumeName(), localization.text(QStringLiteral("ui.musicVolume_0d49fc")));
}

TEST_F(WorkspaceMusicPanel, AnEmptyQueueHasNothingToControl)
{
    music.canToggle = false;
    panel();
    EXPECT_TRUE(panel()->isShowingEmptyState());
    EXPECT_FALSE(panel()->skipButton()->isEnabled());
    EXPECT_FALSE(panel()->playPauseButton()->isEnabled());
    EXPECT_EQ(panel()->playPauseButton()->toolTipText(),
              localization.text(QStringLiteral("ui.noActiveMusicToControl_38d31e")));
    EXPECT_EQ(music.lastLimit, 12);
    // One more than the number of queued songs: 1 for an empty queue here, and 4 for the three
    // songs in the drop test.
    EXPECT_EQ(music.lastVisibleCount, 1);

    // History alone is enough to leave the empty state, and it brings just its own section label.
    music.state = Json{{"history", {queuedSong("old")}}};
    panel()->refresh();
    EXPECT_FALSE(panel()->isShowingEmptyState());
    EXPECT_EQ(panel()->sectionLabels(), QStringList{localization.text(QStringLiteral("ui.recent_a3c0b9"))});
}

// The panel keeps its own width (248 px unless dragged) at any window size:
// a title longer than that, as in Japanese, takes a second line, never an ellipsis.
TEST_F(WorkspaceMusicPanel, TheEmptyTitleIsWholeInJapaneseAtThePanelsWidth)
{
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ja")));
    panel()->resize(248, 640);
    settle();
    const QString title = localization.text(QStringLiteral("ui.noMusicRequestsYet_e17b20"));
    int found = 0;
    for (LumoraText *text : panel()->findChildren<LumoraText *>()) {
        if (text->text() != title || !text->isVisibleTo(panel()))
            continue;
        ++found;
        EXPECT_TRUE(text->wraps());
        // heightForWidth gives the height that the wrapped text needs at the label's present
        // width; a smaller label would cut off its last line.
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "every line of the title is shown";
    }
    // Without this count the loop would also pass when no visible label had the title.
    EXPECT_EQ(found, 1);
}

// At its narrowest (248) the panel shows its own words whole in every
// language: a row puts the provider under a requester of an ordinary name,
// the device warning its button under its texts; with room they stand side
// by side again.
struct MusicNarrowCase {
    const char *language;
    int width;
    bool stacked;
};

// WorkspaceMusicPanel already derives from the test base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add that base a second time.
class WorkspaceMusicPanelWidths : public WorkspaceMusicPanel, public ::testing::WithParamInterface<MusicNarrowCase> {};

TEST_P(WorkspaceMusicPanelWidths, ShowsItsOwnWordsWhole)
{
    const MusicNarrowCase &row = GetParam();
    const QString language = QString::fromLatin1(row.language);
    // Set just when it differs, so the assertion does not depend on what setLanguage returns for
    // the language already in use.
    if (localization.languageCode() != language) {
        ASSERT_TRUE(localization.setLanguage(language));
    }
    EXPECT_LE(StreamMusicQueuePanel::minimumContentWidth(panelContext), 248);
    Json playing = queuedSong("p1");
    playing["status"] = "waitingForDevice";
    // A short title and an empty artist list keep song data from being cut, so a cut text points
    // at the panel's own words, the requester or the provider.
    playing["track"]["name"] = "Song";
    playing["track"]["artists"] = Json::array();
    playing["requester"] = {{"platform", "twitch"}, {"userKey", "twitch:1"}, {"displayName", "StreamFan123"}};
    Json queued = queuedSong("q1", "yandex");
    queued["track"]["name"] = "Song";
    queued["requester"] = {{"displayName", "NightOwl_Liz"}};
    music.state = Json{{"nowPlaying", playing},
                       {"queue", Json::array({queued})},
                       {"spotifyDeviceUnavailable", true},
                       {"spotifyDeviceWarningVisible", true}};
    music.queued = 1;
    // The panel is created here, after language and state are in place, and then brought to the
    // row's width. The height of 900 leaves the warning and both rows room below each other.
    panel()->resize(row.width, 900);
    settle();
    ASSERT_TRUE(panel()->isDeviceWarningShown());
    ASSERT_EQ(panel()->rows().size(), 2);
    const QStringList cut = workspaceCutTexts(*panel());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    for (StreamMusicQueueRow *musicRow : panel()->rows()) {
        EXPECT_EQ(musicRow->chipsStacked(), row.stacked) << musicRow->requesterName().toStdString();
        // The hover action after the title and the menu after it, or the
        // menu above the hover action in a narrow row.
        const QRect menu = musicRow->menuButton()->geometry();
        const QRect action = musicRow->hoverActionButton()->geometry();
        EXPECT_EQ(musicRow->buttonsStacked(), row.stacked);
        if (row.stacked) {
            // QRect::bottom() is the last row of pixels inside the rectangle, so a greater top
            // means the two buttons do not overlap.
            EXPECT_GT(action.top(), menu.bottom());
        } else {
            EXPECT_GT(menu.left(), action.right());
        }
    }

    // Returns a text's rectangle in panel coordinates, so labels with different parents can be
    // compared. ADD_FAILURE is used because the fatal assertions return without a value and cannot
    // stand in a lambda that returns a QRect.
    const auto box = [this](const QString &key) {
        for (const LumoraText *text : panel()->findChildren<LumoraText *>())
            if (text->text() == localization.text(key))
                return QRect(text->mapTo(panel(), QPoint()), text->size());
        ADD_FAILURE() << key.toStdString() << " not shown";
        return QRect();
    };
    const QRect message = box(QStringLiteral("ui.openSpotifyDesktopToContinueLumoraWill_5ba151"));
    // This is the label on the button rather than the button itself, which is enough to tell below
    // from beside.
    const QRect button = box(QStringLiteral("ui.openSpotify_82e4cd"));
    if (row.stacked) {
        EXPECT_GT(button.top(), message.bottom()) << "the button stands under the warning's texts";
    } else {
        EXPECT_GT(button.left(), message.right()) << "the button stands beside the warning's texts";
    }
}

// Five languages at two widths make ten cases, named like "ja_248". 248 is the narrowest panel,
// where things stack; 520 has room to put them side by side.
INSTANTIATE_TEST_SUITE_P(Languages, WorkspaceMusicPanelWidths,
                         ::testing::ValuesIn([] {
                             std::vector<MusicNarrowCase> rows;
                             for (const char *language : {"en", "ru", "uk", "ja", "ko"}) {
                                 rows.push_back({language, 248, true});
                                 rows.push_back({language, 520, false});
                             }
                             return rows;
                         }()),
                         [](const auto &testCase) {
                             return std::string(testCase.param.language) + "_" + std::to_string(testCase.param.width);
                         });

TEST_F(WorkspaceMusicPanel, DroppingAQueueRowSendsTheNewOrder)
{
    music.queued = 3;
    music.state = Json{{"queue", {queuedSong("a"), queuedSong("b", "youtube"), queuedSong("c", "vk")}}};
    panel();
    ASSERT_EQ(panel()->rows().size(), 3);
    EXPECT_EQ(music.lastVisibleCount, 4);
    StreamMusicQueueRow *first = panel()->rows().first();
    QWidget *list = first->parentWidget();
    QMimeData data;
    // The payload is the index of the dragged row as text, so "0" picks up song a.
    data.setData(QString::fromLatin1(streamMusicQueueRowMime), "0");
    // Two pixels above the lower edge of the last row, in the coordinates of the list that
    // receives the events. This close to the edge the drop counts as after the last row, so a, b,
    // c becomes b, c, a.
    const QPointF belowLast(10, panel()->rows().last()->geometry().bottom() - 2);
    // Enter, move and drop are sent straight to the list in the order a real drag delivers them,
    // without starting a drag that would wait for the mouse.
    QDragEnterEvent enter(belowLast.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &enter);
    QDragMoveEvent move(belowLast.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &move);
    QDropEvent drop(belowLast, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &drop);
    EXPECT_EQ(music.calls, QStringList{QStringLiteral("reorderQueuedItems b/youtube c/vk a/spotify")});

    music.calls.clear();
    // The second number is the gap to drop into. Gap 1 lies directly under row 0, where the row
    // already is, so no order may be sent.
    panel()->dropQueueRow(0, 1);
    EXPECT_TRUE(music.calls.isEmpty()) << "dropping a row right below itself changes nothing";
}

TEST_F(WorkspaceMusicPanel, ASliderDragStoresAFewTimesAndItsLastValue)
{
    music.state = Json{{"queue", {queuedSong("a")}}};
    LumoraSlider *slider = panel()->volumeSlider();
    ASSERT_GT(slider->width(), 100);
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(0, y));
    for (int x = 1; x < slider->width(); x += 2) {
        // A move event names no button of its own; the held left button is given in the next
        // argument, and that is what marks it as part of the drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), slider->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &move);
        // Each move covers 2 pixels and 8 milliseconds of the test clock, so a slider 250 wide
        // takes 125 moves and one second without any real waiting.
        clock.advance(std::chrono::milliseconds(8));
    }
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() - 1, y));
    // Volumes are stored in whole percent: released at the last pixel, a slider 250 wide gives 249
    // / 250 = 99.6 %, stored as 1.0, and one 150 wide gives 0.99.
    const double expected = std::round((slider->width() - 1.0) / slider->width() * 100) / 100;
    ASSERT_FALSE(music.storedVolumes.isEmpty());
    EXPECT_DOUBLE_EQ(music.storedVolumes.last(), expected);
    // About a second of dragging: a handful of stores, not one per move.
    EXPECT_LE(music.storedVolumes.size(), 8);
}

TEST_F(WorkspaceMusicPanel, AReleasedSliderShowsTheSourcesVolumeAgain)
{
    LumoraSlider *slider = panel()->volumeSlider();
    const QPoint quarter(slider->width() / 4, slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, quarter);
    // The press alone stores a value once. That leaves the release with one thing to show: the
    // slider gives up the held value and takes the source's 0.9.
    ASSERT_EQ(music.storedVolumes.size(), 1);
    music.volume = 0.9; // another control set the volume while the slider was held
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, quarter);
    EXPECT_DOUBLE_EQ(slider->value(), 0.9);
}

// The slider set without a drag (a screen reader's setCurrentValue, a click
// on the track): the value is stored at once, and once the quiet window has
// passed the slider shows the stored volume again when another control (the
// music page, a moderator) changes it, and the same value set again is
// stored again. A drag resting on the slider keeps its value until released.
TEST_F(WorkspaceMusicPanel, AVolumeSetWithoutADragEndsItsRunAfterTheQuietWindow)
{
    const struct {
        const char *name;
        // Both ways must lead to the same 0.25, so one loop can check them. An ASSERT inside the
        // lambda leaves just the lambda; the checks in the loop still run.
        std::function<void(LumoraSlider *)> set; // sets 0.25
    } ways[] = {
        {"assistive technology",
         [](LumoraSlider *slider) {
             QAccessibleValueInterface *value = QAccessible::queryAccessibleInterface(slider)->valueInterface();
             ASSERT_NE(value, nullptr);
             value->setCurrentValue(0.25);
         }},
        {"a click on the track",
         [](LumoraSlider *slider) {
             QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 4, slider->height() / 2));
         }},
    };
    LumoraSlider *slider = panel()->volumeSlider();
    // The click position is cut to a whole pixel, which loses less than one pixel. Above 200
    // pixels that is under half a percent: at 203 the click lands on 50, and 50 / 203 = 24.6 %
    // still rounds to 25 %.
    ASSERT_GT(slider->width(), 200) << "a quarter of the track rounds to 0.25";
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        // Cleared for each way, so the expected lists hold just the stores of this round. A click
        // is a press and a release, yet it must store once.
        music.storedVolumes.clear();
        way.set(slider);
        EXPECT_EQ(music.storedVolumes, QList<double>{0.25});
        EXPECT_DOUBLE_EQ(slider->value(), 0.25);
        // The test clock moves by exactly one interval, after which the set value no longer holds
        // the slider and the next refresh may replace it.
        clock.advance(StreamMusicVolumeThrottle::interval);

        music.volume = 0.8; // the music page set it
        panel()->refresh();
        EXPECT_DOUBLE_EQ(slider->value(), 0.8);
        // 0.25 is the last value this slider stored, but the source has moved to 0.8 since.
        // Dropping it as a repeat would leave the volume at 0.8, so a second store is expected.
        way.set(slider);
        EXPECT_EQ(music.storedVolumes, (QList<double>{0.25, 0.25}));
        clock.advance(StreamMusicVolumeThrottle::interval);
        music.volume = 0.6;
        panel()->refresh();
        EXPECT_DOUBLE_EQ(slider->value(), 0.6);
    }

    // A drag held still past the window keeps the dragged value shown.
    const QPoint quarter(slider->width() / 4, slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, quarter);
    // Three intervals pass without a move, yet the button is still down. A held slider ignores the
    // source's 0.9 until the release lets it through.
    clock.advance(3 * StreamMusicVolumeThrottle::interval);
    music.volume = 0.9;
    panel()->refresh();
    EXPECT_DOUBLE_EQ(slider->value(), 0.25);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, quarter);
    EXPECT_DOUBLE_EQ(slider->value(), 0.9);
}

TEST_F(WorkspaceMusicPanel, PlayPauseTracesThePressAndAsksForTheOppositeState)
{
    music.state = Json{{"nowPlaying", queuedSong("a")}};
    QTest::mousePress(panel()->playPauseButton(), Qt::LeftButton);
    // Checked while the button is still down: the command goes out on the press, not on the click.
    // A song is playing, so the wanted state is paused, the 1 in the call, and the trace is
    // recorded ahead of it.
    EXPECT_EQ(music.calls, (QStringList{QStringLiteral("trace ui playback pointerDown surface=stream desired=pause"),
                                        QStringLiteral("setPlaybackPaused 1 stream-pointerDown")}));
    QTest::mouseRelease(panel()->playPauseButton(), Qt::LeftButton);
}

TEST_F(WorkspaceMusicPanel, OpeningSpotifyTriesTheTrackThenTheAppAndReportsFailure)
{
    // A song waiting for its device, together with both warning flags, brings up the device
    // warning and turns the play button's tooltip into a retry.
    music.state = Json{{"nowPlaying", Json{{"id", "r1"}, {"provider", "spotify"}, {"status", "waitingForDevice"},
                                           {"track", {{"uri", "spotify:track:abc"}}}}},
                       {"spotifyDeviceUnavailable", true},
                       {"spotifyDeviceWarningVisible", true}};
    panel();
    ASSERT_TRUE(panel()->isDeviceWarningShown());
    EXPECT_EQ(panel()->playPauseButton()->toolTipText(),
              localization.text(QStringLiteral("ui.retrySpotifyDeviceConnection_9de03e")));
    panel()->openSpotify();
    // The link opened, so the warning is dismissed and playback of the request r1 is taken over.
    // The app's bare address is not needed.
    EXPECT_EQ(music.calls, (QStringList{QStringLiteral("dismissSpotifyDeviceWarning"),
                                        QStringLiteral("adoptSpotifyPlaybackAfterExternalLaunch r1")}));

    music.calls.clear();
    browser.opens = false;
    browser.opened.clear();
    panel()->openSpotify();
    // With opening refused, the track's own address is tried before the bare "spotify:". After
    // both fail, the dismissed warning is put back, no playback is adopted, and a single toast
    // reports the failure.
    EXPECT_EQ(browser.opened, (QList<QUrl>{QUrl(QStringLiteral("spotify:track:abc")), QUrl(QStringLiteral("spotify:"))}));
    EXPECT_EQ(music.calls, (QStringList{QStringLiteral("dismissSpotifyDeviceWarning"),
                                        QStringLiteral("restoreSpotifyDeviceWarning")}));
    ASSERT_EQ(toasts.entries().size(), 1);
    EXPECT_EQ(toasts.entries().first().message,
              localization.text(QStringLiteral("ui.couldNotOpenSpotifyDesktopPleaseOpen_7e1029")));
}

TEST_F(WorkspaceMusicPanel, RowsOfferOnlyWebLinksAndTheirActions)
{
    Json risky = queuedSong("a", "youtube");
    // Neither a file path nor a script address is a web link, so the row offers no external link
    // and its menu keeps two entries, repeat and remove.
    risky["track"]["sourceUrl"] = "file:///home/streamer/.ssh/id_rsa";
    risky["track"]["uri"] = "javascript:alert(1)";
    risky["requester"] = {{"platform", "twitch"}, {"userKey", "twitch:9"}, {"displayName", "Zed"}};
    Json web = queuedSong("b", "vk");
    web["track"]["externalUrl"] = "https://vk.com/audio1";
    // The key ends after the colon and so names no user: the name is still shown, but it does not
    // open viewer settings as "twitch:9" does.
    web["requester"] = {{"platform", "twitch"}, {"userKey", "twitch:"}, {"displayName", "Nobody"}};
    music.state = Json{{"queue", {risky, web}}};
    panel();
    const auto rows = panel()->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows[0]->externalUri().has_value());
    QStringList labels;
    for (const LumoraActionMenuItem &item : rows[0]->menuButton()->items())
        labels << item.label;
    EXPECT_EQ(labels, (QStringList{localization.text(QStringLiteral("ui.repeat_659eba")),
                                   localization.text(QStringLiteral("ui.removeFromQueue_3d2dc5"))}));
    EXPECT_TRUE(rows[0]->requesterOpensSettings());
    EXPECT_FALSE(rows[1]->requesterOpensSettings());
    EXPECT_EQ(rows[1]->requesterName(), QStringLiteral("Nobody"));

    browser.opens = false;
    rows[1]->openExternal();
    // Song b still has the spotify:track:t address that queuedSong gives it, but the web link is
    // the one opened. As opening is refused, one toast follows.
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://vk.com/audio1"))});
    ASSERT_EQ(toasts.entries().size(), 1);

    // Entry 1 is remove and entry 0 is repeat, as the labels above show. Both calls carry the id
    // and the provider.
    rows[0]->menuButton()->items()[1].onSelected();
    rows[0]->menuButton()->items()[0].onSelected();
    EXPECT_EQ(music.calls, (QStringList{QStringLiteral("removeQueuedItem a youtube"),
                                        QStringLiteral("repeatItem a youtube")}));
}

TEST_F(WorkspaceMusicPanel, TheRowActionShowsOnlyWhileTheRowIsHovered)
{
    music.state = Json{{"nowPlaying", queuedSong("now")}, {"queue", {queuedSong("a")}}, {"history", {queuedSong("h")}}};
    panel();
    // Rows come in the order now playing, queue, history, so the indexes 0, 1 and 2 stand for one
    // row of each kind.
    const auto rows = panel()->rows();
    ASSERT_EQ(rows.size(), 3);
    StreamMusicQueueRow *queued = rows[1];
    ASSERT_NE(queued->hoverActionButton(), nullptr);
    EXPECT_FALSE(queued->hoverActionButton()->isVisible());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // The hover is sent to the row itself, so it does not depend on where the real pointer is. The
    // event is a local object that sendEvent does not delete, so it can be sent again below.
    QCoreApplication::sendEvent(queued, &enter);
    EXPECT_TRUE(queued->hoverActionButton()->isVisible());
    EXPECT_DOUBLE_EQ(queued->hoverActionOpacity(), 1.0) << "animations off: shown at once";
    EXPECT_EQ(queued->hoverActionButton()->toolTipText(), localization.text(QStringLiteral("ui.removeFromQueue_3d2dc5")));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(queued, &leave);
    EXPECT_FALSE(queued->hoverActionButton()->isVisible());

    EXPECT_EQ(rows[0]->hoverActionButton()->toolTipText(), localization.text(QStringLiteral("ui.skipCurrentSong_15fd19")));
    EXPECT_EQ(rows[2]->hoverActionButton(), nullptr) << "history rows have no hover action";

    // A dragged row is lifted: 1.2 % larger.
    QPixmap picture(200, 50);
    picture.fill(Qt::red);
    const QPixmap lifted = streamMusicQueueDragImage(picture);
    // 200 × 1.012 = 202.4 and 50 × 1.012 = 50.6, each rounded to the nearest pixel.
    EXPECT_EQ(lifted.size(), QSize(202, 51));

    // With animations the button fades in, and stays while it fades out.
    scope.setAnimationsEnabled(true);
    QCoreApplication::sendEvent(queued, &enter);
    EXPECT_TRUE(queued->hoverActionButton()->isVisible());
    EXPECT_LT(queued->hoverActionOpacity(), 1.0);
    // The leave comes before the fade in has finished. The button must stay visible while it fades
    // out; hiding it at once would cut the animation off.
    QCoreApplication::sendEvent(queued, &leave);
    EXPECT_TRUE(queued->hoverActionButton()->isVisible());
    scope.setAnimationsEnabled(false);
}
