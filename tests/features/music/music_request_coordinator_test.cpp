/*
 * Drives the song request coordinator from end to end over its two real controllers, one for
 * Spotify and one for links, with fake services, a virtual clock and settings files in a temporary
 * folder. A chat message published on the event bus passes the command check, the viewer policy
 * and the limits, is resolved by a fake service and ends as a request that the scheduler starts or
 * leaves waiting. Work runs in coroutines, so a test has to settle before it looks at the result.
 * A queue restored at start-up is staged as paused, which many expectations rest on.
 */
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music_links/data/music_link_api.h"
#include "features/music/data/spotify_prototype_api.h"

#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/platform_user.h"
#include "core/events/domain/unified_event.h"

#include "music_test_requests.h"
#include "support/await_task.h"
#include "support/fake_music_link_service.h"
#include "support/fake_spotify_desktop_control.h"
#include "support/fake_spotify_service.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMap>
#include <QSignalSpy>
#include <QRegularExpression>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The token provider for both APIs. It ignores its argument and finishes at once, so getting a
// token never delays a call.
QCoro::Task<QString> musicTestToken(bool) { co_return QStringLiteral("token"); }

// A coordinator over real controllers and files in a temporary folder.
class MusicCoordinatorFixture : public testing::Test {
protected:
    // Makes the two controllers and then the coordinator, which takes both of them and so has to
    // come last. Histories are handed in as already restored state; the stores share the temporary
    // folder, so a test can open a second store there and read what was written. Nothing is
    // initialised yet.
    void build(MusicRequestSettings settings = {}, QList<SpotifySongRequest> spotifyHistory = {},
               QList<MusicLinkRequest> linkHistory = {}, MusicLinkSettings linkSettings = {})
    {
        spotify = std::make_unique<SpotifySongRequestController>(
            spotifyApi, spotifyDesktop, SpotifyRequestStoredState{{}, std::move(spotifyHistory)},
            SpotifyRequestStore(folder.path()), clock);
        links = std::make_unique<MusicLinkRequestController>(
            linkApi, MusicLinkStoredState{linkSettings, std::move(linkHistory)}, MusicLinkRequestStore(folder.path()),
            clock);
        // The policy is asked through the fixture and reads blockedViewer at the time of the
        // question. Everyone else is allowed.
        coordinator = std::make_unique<MusicRequestCoordinator>(
            [this](const PlatformUser &user) { return user.platformUserId() != blockedViewer; }, bus,
            std::move(settings), *links, MusicRequestSettingsStore(folder.path()), *spotify, clock);
    }

    // A chat message from that viewer on the bus, then everything it started.
    void say(const QString &userId, const QString &text)
    {
        post(userId, text);
        settle();
    }

    // A chat message from that viewer on the bus; what it starts is left running.
    void post(const QString &userId, const QString &text)
    {
        // A new number for each message gives it its own event id, e1, then e2, and a rising
        // sequence. The viewer's id also serves as the display name.
        ++sequence;
        bus.publish(UnifiedEvent(QStringLiteral("e%1").arg(sequence), 1, UnifiedEventType::chatMessage,
                                 StreamPlatform::twitch, std::nullopt, std::nullopt, std::nullopt, clock.now(),
                                 clock.now(), sequence, PlatformUser(StreamPlatform::twitch, userId, userId),
                                 std::make_shared<ChatMessagePayload>(text), EventPolicyDecision()));
    }

    // Every file of the folder by name, with its content.
    QMap<QString, QByteArray> storedFiles() const
    {
        // Lets a test compare the folder before and after an action. The map is sorted by name, so
        // two equal folders compare equal; a file that cannot be opened is left out.
        QMap<QString, QByteArray> files;
        const QDir dir(folder.path());
        for (const QString &name : dir.entryList(QDir::Files)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                files.insert(name, file.readAll());
        }
        return files;
    }

    // Waits for the coordinator's chained actions, then advances the clock by zero and delivers
    // pending Qt events. Time stands still meanwhile, so a test that needs a timer to fire has to
    // advance the clock itself.
    void settle()
    {
        awaitTask(coordinator->actionsSettled());
        clock.advance(std::chrono::milliseconds(0));
        QCoreApplication::processEvents();
    }

    // The statuses of the link requests, oldest first, as "id-suffix:status".
    QStringList linkStatuses() const
    {
        QStringList statuses;
        // Uses the provider's item id, which is the last part of the test links, as in
        // "a1:playing". A request without one shows as "?:" and its status.
        for (const MusicLinkRequest &request : links->requests())
            statuses << request.track().providerItemId.value_or(QStringLiteral("?")) + QLatin1Char(':')
                            + toName(request.status());
        return statuses;
    }

    // Looks for a part of a line rather than a whole one, because each trace line begins with the
    // time.
    bool traced(const QString &part) const
    {
        const QStringList lines = coordinator->debugTrace();
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(part); });
    }

    // Members are destroyed in reverse order: the coordinator goes first, then the controllers,
    // the APIs and the fake services, and the clock and the folder they used go near the end. Keep
    // that order when adding members.
    QTemporaryDir folder;
    VirtualClock clock;
    UnifiedEventBus bus;
    QString blockedViewer = QStringLiteral("blocked");
    // Declared ahead of its API, since the API is given this service's base address while the
    // fixture is being constructed.
    FakeSpotifyService spotifyService{&clock};
    SpotifyPrototypeApi spotifyApi{musicTestToken, spotifyService.baseUrl(), clock};
    FakeSpotifyDesktopControl spotifyDesktop;
    FakeMusicLinkService service{&clock};
    MusicLinkApi linkApi{musicTestToken, service.baseUrl(), clock};
    qint64 sequence = 0;
    std::unique_ptr<SpotifySongRequestController> spotify;
    std::unique_ptr<MusicLinkRequestController> links;
    std::unique_ptr<MusicRequestCoordinator> coordinator;
};

// Carries a requester on purpose, so that tests can see whether the widget state leaves it out.
// The status "queued" is just the stored one; the state that goes out may say otherwise.
Json demoMusicItem(const char *id)
{
    return Json{{"id", id},
                {"status", "queued"},
                {"provider", "spotify"},
                {"requester", Json{{"userKey", "twitch:1"}, {"displayName", "Ann"}}},
                {"actionBy", nullptr}};
}

// One item playing, three waiting and two ended, enough for list limits to cut something off. The
// provider of each is Spotify, though no service is involved.
MusicDemoSnapshot demoMusicSnapshot()
{
    MusicDemoSnapshot snapshot;
    snapshot.nowPlaying = demoMusicItem("now");
    snapshot.queue = {demoMusicItem("q1"), demoMusicItem("q2"), demoMusicItem("q3")};
    snapshot.history = {demoMusicItem("h1"), demoMusicItem("h2")};
    return snapshot;
}

QStringList musicItemIds(const Json &items)
{
    QStringList ids;
    for (const Json &item : items)
        ids.append(jsonStringValue(item["id"]));
    return ids;
}

struct MusicCommandCase {
    const char *text;
    bool isCommand;
};

void PrintTo(const MusicCommandCase &commandCase, std::ostream *out) { *out << '"' << commandCase.text << '"'; }

class MusicCommandText : public MusicCoordinatorFixture, public testing::WithParamInterface<MusicCommandCase> {};

} // namespace

// The command is configured as "!SR" while most rows use "!sr", so each matching row also shows
// that case is ignored.
TEST_P(MusicCommandText, MatchesTheSharedCommands)
{
    build(MusicRequestSettings().copyWith({.requestCommand = QStringLiteral("!SR")}));
    EXPECT_EQ(coordinator->isMusicCommandText(QString::fromUtf8(GetParam().text)), GetParam().isCommand);
}

// Outer spaces are trimmed and a plain space ends the command, but neither a tab nor a no-break
// space does. A command counts at the start of the text only. "!play" fails because the request
// command was replaced, while "!revoke" and "!skip" still have their default words.
INSTANTIATE_TEST_SUITE_P(Commands, MusicCommandText,
                         testing::Values(MusicCommandCase{"!sr", true}, MusicCommandCase{"  !SR  ", true},
                                         MusicCommandCase{"!sr https://youtu.be/x", true},
                                         MusicCommandCase{"!sr\tsong", false},
                                         MusicCommandCase{"!sr\u00a0song", false}, MusicCommandCase{"!srx", false},
                                         MusicCommandCase{"!revoke", true}, MusicCommandCase{"!skip now", true},
                                         MusicCommandCase{"please !skip", false}, MusicCommandCase{"!play", false},
                                         MusicCommandCase{"", false}, MusicCommandCase{"!", false}));

namespace {

// A Qt message handler is a plain function and cannot capture, so the list it fills has to be
// reachable from here. While this is null, nothing is collected.
QStringList *printedMusicLines = nullptr;

// Keeps just the lines with the trace's prefix, so other messages logged during the test do not
// disturb the counts.
void capturePrintedMusicLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (printedMusicLines && message.startsWith(QStringLiteral("[DazuzOror]")))
        printedMusicLines->append(message);
}

} // namespace

// The trace is the developer tab's: at the default log level none of it is
// written to the log (a provider change every few seconds would fill it);
// asked for, every line is.
TEST_F(MusicCoordinatorFixture, TraceLinesReachTheLogOnlyWhenTheirDebugLevelIsAskedFor)
{
    build();
    QStringList printed;
    printedMusicLines = &printed;
    // The handler is set for the whole process, so the previous one is kept and put back further
    // down.
    const QtMessageHandler previous = qInstallMessageHandler(capturePrintedMusicLine);
    // Empties the trace first, so that afterwards it holds the lines of this one change and can be
    // compared with what was printed.
    const auto changeProvider = [&](bool allowVk) {
        coordinator->clearDebugTrace();
        awaitTask(links->updateSettings(links->settings().copyWith({.allowVk = allowVk})));
        settle();
    };
    // Off first and on in the second call: each call has to change the setting, or no provider
    // change would be there to trace.
    changeProvider(false);
    // Taken now, because the second call clears the trace.
    const bool tracedQuietly = traced(QStringLiteral("provider state"));
    const QStringList quiet = printed;
    QLoggingCategory::setFilterRules(QStringLiteral("lumora.music.trace.debug=true"));
    changeProvider(true);
    // Filter rules apply to the whole process too. Rules, handler and list are all restored before
    // the first expectation, so that a failed assertion cannot leave them behind for later tests.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    printedMusicLines = nullptr;

    EXPECT_TRUE(tracedQuietly) << "the developer tab still has the line";
    EXPECT_TRUE(quiet.isEmpty()) << quiet.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(traced(QStringLiteral("provider state")));
    // Nothing was printed during the first change and the trace was emptied before the second, so
    // both now hold the same lines, one printed for each traced.
    EXPECT_EQ(printed.size(), coordinator->debugTrace().size());
    EXPECT_TRUE(std::any_of(printed.cbegin(), printed.cend(),
                            [](const QString &line) { return line.contains(QStringLiteral("provider state")); }));
}

TEST_F(MusicCoordinatorFixture, PerViewerPolicyDecidesWhoMayRequest)
{
    build();
    EXPECT_TRUE(coordinator->allowsRequestsFrom(PlatformUser(StreamPlatform::twitch, QStringLiteral("ann"), QStringLiteral("Ann"))));
    EXPECT_FALSE(coordinator->allowsRequestsFrom(PlatformUser(StreamPlatform::twitch, blockedViewer, QStringLiteral("B"))));
}

TEST_F(MusicCoordinatorFixture, UpdateSettingsPublishesWritesAndMirrorsTheSharedSpotifyFields)
{
    build();
    // One spy counts changes of the settings, the other changes of the state; a settings update
    // has to raise both.
    QSignalSpy revisions(coordinator.get(), &MusicRequestCoordinator::settingsRevisionChanged);
    QSignalSpy states(coordinator.get(), &MusicRequestCoordinator::stateChanges);
    awaitTask(coordinator->updateSettings(
        coordinator->settings().copyWith({.skipCommand = QStringLiteral("next song"), .showWorkspacePanel = false})));
    EXPECT_EQ(coordinator->settingsRevision(), 1);
    // A command is stored as a single word with a leading exclamation mark: "next song" loses its
    // second word and becomes "!next".
    EXPECT_EQ(coordinator->settings().skipCommand(), QStringLiteral("!next"));
    EXPECT_EQ(revisions.count(), 1);
    EXPECT_GE(states.count(), 1);
    // A new store object reads the file again, so this proves what is on disk and not what the
    // coordinator remembers.
    const std::optional<MusicRequestSettings> stored = awaitTask(MusicRequestSettingsStore(folder.path()).read());
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->showWorkspacePanel());
    // The Spotify controller keeps its own copy of the fields both share, in memory and in its own
    // file. Both must follow the update.
    EXPECT_EQ(spotify->settings().skipCommand(), QStringLiteral("!next"));
    EXPECT_FALSE(awaitTask(SpotifyRequestStore(folder.path()).read()).settings.showWorkspacePanel());

    // The same settings again change nothing.
    const qsizetype published = states.count();
    // Equal to what is stored after tidying, so the update is dropped before it raises the
    // revision or a signal.
    awaitTask(coordinator->updateSettings(coordinator->settings().copyWith({.skipCommand = QStringLiteral("!next")})));
    EXPECT_EQ(coordinator->settingsRevision(), 1);
    EXPECT_EQ(revisions.count(), 1);
    EXPECT_EQ(states.count(), published);
}

TEST_F(MusicCoordinatorFixture, FirstRunWritesTheSettingsAndARestoredQueueWaitsPaused)
{
    build(MusicRequestSettings().copyWith({.queueLimit = 30}), {},
          {linkTestRequest(QStringLiteral("l1"), SpotifySongRequestStatus::queued, 100)});
    // The first-run case: the settings given to build are written although nobody changed them.
    // The restored request is staged and waits.
    awaitTask(coordinator->initialize(true));
    EXPECT_EQ(awaitTask(MusicRequestSettingsStore(folder.path()).read())->queueLimit(), 30);
    EXPECT_FALSE(coordinator->hasManagedPlayback());
    EXPECT_TRUE(coordinator->playbackPaused());
    // A staged queue shows its head as the current item with status paused, even though no
    // playback is managed yet. That head is no longer counted as waiting, hence an empty queue and
    // a length of 0.
    const Json state = coordinator->widgetState(false, true, 8);
    EXPECT_EQ(state["nowPlaying"]["id"], "l1");
    EXPECT_EQ(state["nowPlaying"]["status"], "paused");
    EXPECT_TRUE(state["queue"].empty());
    EXPECT_EQ(state["queueLength"], 0);

    // Resuming starts the head.
    awaitTask(coordinator->togglePlaybackPause());
    EXPECT_FALSE(coordinator->playbackPaused());
    EXPECT_EQ(coordinator->widgetState(false, true, 8)["nowPlaying"]["status"], "playing");
    EXPECT_TRUE(coordinator->hasManagedPlayback());
    EXPECT_TRUE(traced(QStringLiteral("resume restored queue head=vk:l1")));
}

TEST_F(MusicCoordinatorFixture, DemoSnapshotStandsInForTheQueueUntilCleared)
{
    // A real request is restored as well, so the end of the test can show that the demo merely
    // covered it.
    build({}, {}, {linkTestRequest(QStringLiteral("real"), SpotifySongRequestStatus::queued, 100)});
    awaitTask(coordinator->initialize(false));
    QSignalSpy states(coordinator.get(), &MusicRequestCoordinator::stateChanges);

    coordinator->setDemoSnapshot(demoMusicSnapshot());
    EXPECT_EQ(states.count(), 1);
    EXPECT_TRUE(coordinator->hasManagedPlayback());
    EXPECT_FALSE(coordinator->playbackPaused());
    // The item now playing is not counted, which leaves q1, q2 and q3.
    EXPECT_EQ(coordinator->queuedCount(), 3);

    // Without history and without requesters, at most two waiting items. The stored status of the
    // current item is replaced by playing because the snapshot is not paused, and queueLength
    // still reports all three.
    const Json hidden = coordinator->widgetState(false, false, 2);
    EXPECT_EQ(hidden["nowPlaying"]["status"], "playing");
    EXPECT_FALSE(hidden["nowPlaying"].contains("requester"));
    EXPECT_EQ(musicItemIds(hidden["queue"]), (QStringList{QStringLiteral("q1"), QStringLiteral("q2")}));
    EXPECT_FALSE(hidden["queue"][0].contains("requester"));
    EXPECT_TRUE(hidden["history"].empty());
    EXPECT_EQ(hidden["queueLength"], 3);
    EXPECT_EQ(hidden["linked"], true);

    // With history and requesters. The third argument now cuts the history to one entry, while the
    // fourth gives the queue its own limit of 10, so all three items fit.
    const Json panel = coordinator->widgetState(true, true, 1, 10);
    EXPECT_EQ(musicItemIds(panel["queue"]).size(), 3);
    EXPECT_EQ(musicItemIds(panel["history"]), QStringList{QStringLiteral("h1")});
    EXPECT_TRUE(panel["queue"][0].contains("requester"));

    // While a demo is shown the toggle flips the snapshot's paused flag, and the widget state
    // follows it.
    awaitTask(coordinator->togglePlaybackPause());
    EXPECT_TRUE(coordinator->demoSnapshot()->paused);
    EXPECT_EQ(coordinator->widgetState(false, true, 8)["nowPlaying"]["status"], "paused");

    coordinator->clearDemoSnapshot();
    EXPECT_FALSE(coordinator->demoSnapshot().has_value());
    // Nothing plays and a real queue exists: it comes back staged, paused.
    EXPECT_TRUE(coordinator->playbackPaused());
    EXPECT_EQ(coordinator->widgetState(false, true, 8)["nowPlaying"]["id"], "real");
    const int published = static_cast<int>(states.count());
    // Clearing when no demo is set must not publish a change.
    coordinator->clearDemoSnapshot();
    EXPECT_EQ(states.count(), published);
}

TEST_F(MusicCoordinatorFixture, LiveStateMergesBothProvidersByOrderKey)
{
    // The numbers are order keys, so the merged waiting order is s-head and l-same at 100, l-mid
    // at 300 and s-late at 400. Switching the link providers off in the settings does not take
    // away requests that are already queued.
    build({}, {spotifyTestRequest(QStringLiteral("s-head"), SpotifySongRequestStatus::queued, 100),
               spotifyTestRequest(QStringLiteral("s-late"), SpotifySongRequestStatus::queued, 400),
               spotifyTestRequest(QStringLiteral("s-old"), SpotifySongRequestStatus::played, 10, UtcTime::fromMicros(50))},
          {linkTestRequest(QStringLiteral("l-same"), SpotifySongRequestStatus::queued, 100),
           linkTestRequest(QStringLiteral("l-mid"), SpotifySongRequestStatus::queued, 300),
           linkTestRequest(QStringLiteral("l-ended"), SpotifySongRequestStatus::skipped, 20)},
          MusicLinkSettings().copyWith({.allowYouTube = false, .allowVk = false, .allowYandex = false}));
    // The linked account lists no device it can control.
    spotifyService.status = FakeSpotifyService::linkedStatus(Json::array());
    // The empty device list takes effect once the status is fetched, and the assertion after it
    // makes sure that it has.
    awaitTask(spotify->refreshStatus());
    ASSERT_TRUE(spotify->spotifyDeviceUnavailable());
    // Equal keys: the Spotify request is the merged queue's head.
    ASSERT_TRUE(coordinator->oldestQueuedRef().has_value());
    // The merged order and the choice of what to start are separate questions: this is the former,
    // nowPlaying below is the latter, and here they differ.
    EXPECT_EQ(coordinator->oldestQueuedRef()->text(), QStringLiteral("spotify:s-head"));
    const Json state = coordinator->widgetState(true, false, 10);
    // Without a controllable Spotify device the link head is the one that
    // would start; the restored queue waits paused.
    EXPECT_EQ(state["nowPlaying"]["id"], "l-same");
    EXPECT_EQ(state["nowPlaying"]["status"], "paused");
    // l-same has moved to the current item, and the others keep their key order: 100, 300, 400.
    EXPECT_EQ(musicItemIds(state["queue"]),
              (QStringList{QStringLiteral("s-head"), QStringLiteral("l-mid"), QStringLiteral("s-late")}));
    EXPECT_EQ(state["queue"][0]["track"]["providerLabel"], "Spotify");
    EXPECT_EQ(state["queueLength"], 3);
    EXPECT_EQ(state["spotifyDeviceUnavailable"], true);
    // A request without an end time sorts by its request time.
    EXPECT_EQ(musicItemIds(state["history"]), (QStringList{QStringLiteral("s-old"), QStringLiteral("l-ended")}));
    EXPECT_EQ(state["linked"], true);

    // Index 1 is l-mid. A link item has to come out in the same shape as a Spotify one, with its
    // address used as the track id.
    const Json &link = state["queue"][1];
    EXPECT_FALSE(link.contains("requester"));
    EXPECT_EQ(link["provider"], "vk");
    EXPECT_EQ(link["track"]["artists"], Json::array({"Band l-mid"}));
    EXPECT_EQ(link["track"]["album"], "VK Music");
    EXPECT_EQ(link["track"]["id"], "https://vk.example/audiol-mid");

    EXPECT_EQ(musicItemIds(coordinator->widgetState(false, true, 1)["queue"]), QStringList{QStringLiteral("s-head")});
}

TEST_F(MusicCoordinatorFixture, DisposedCoordinatorPublishesNothing)
{
    build();
    QSignalSpy changes(coordinator.get(), &MusicRequestCoordinator::changed);
    coordinator->dispose();
    // Disposing twice must do no harm.
    coordinator->dispose();
    // One change comes through the coordinator itself and one through the link controller it
    // listened to. Neither may raise a signal any more.
    coordinator->setDemoSnapshot(demoMusicSnapshot());
    awaitTask(links->updateSettings(MusicLinkSettings().copyWith({.allowVk = false})));
    EXPECT_EQ(changes.count(), 0);
}

namespace {

// One chat conversation and what it leaves behind.
struct ChatRoadCase {
    const char *name;
    QList<std::pair<const char *, const char *>> messages; // viewer id, text
    QStringList linkStatuses;                               // "<item id>:<status>", oldest first
    // Left null, the row says nothing about the trace and the check is skipped.
    const char *traced = nullptr;                           // a trace line part, when one is expected
    // Changes laid over the default settings; an empty set keeps the defaults, which several rows
    // rely on for their limits.
    MusicRequestSettings::Changes settings = {};
};

void PrintTo(const ChatRoadCase &row, std::ostream *out) { *out << row.name; }

class MusicChatRoad : public MusicCoordinatorFixture, public testing::WithParamInterface<ChatRoadCase> {};

} // namespace

// Chat messages on the event bus through the commands, the policy, the
// limits, the link rules and the scheduler: what is queued and what plays.
TEST_P(MusicChatRoad, LeavesTheQueueTheRulesAllow)
{
    const ChatRoadCase &row = GetParam();
    // The one track with a set length: 2 * 60000 = 120000 milliseconds, exactly the two minutes
    // the limit rows allow. It is registered before any message can ask for it.
    service.setTrack(QStringLiteral("https://youtu.be/edge"),
                     FakeMusicLinkService::youtubeTrack(QStringLiteral("https://youtu.be/edge"), QStringLiteral("edge"),
                                                        2 * 60000));
    build(MusicRequestSettings().copyWith(row.settings));
    // Started with no restored requests, so nothing is staged and the first accepted request can
    // play at once.
    awaitTask(coordinator->initialize(false));
    // Each message is settled before the next is sent, so the rows describe viewers who write one
    // after the other and the outcome does not depend on timing.
    for (const auto &[viewer, text] : row.messages)
        say(QString::fromUtf8(viewer), QString::fromUtf8(text));
    EXPECT_EQ(linkStatuses(), row.linkStatuses);
    if (row.traced) {
        EXPECT_TRUE(traced(QString::fromUtf8(row.traced))) << coordinator->debugTrace().join('\n').toStdString();
    }
    // The limit is read from the same changes the row applied. It covers the playing request as
    // well: with a limit of 2, a1 plays, b1 waits and c1 is refused.
    EXPECT_LE(coordinator->pendingCount(), MusicRequestSettings().copyWith(row.settings).queueLimit());
}

// By default a viewer may have two requests open, the playing one included, so ann's a3 is
// refused; the revoke row raises this to 3 so that bob can queue twice. Revoking takes his b2, the
// later one. A skip hands over to the next request at once. Length limits are inclusive, as the
// edge row shows.
INSTANTIATE_TEST_SUITE_P(
    Commands, MusicChatRoad,
    testing::Values(
        ChatRoadCase{"requestPlaysAtOnce", {{"ann", "!play https://youtu.be/a1"}}, {"a1:playing"},
                     "queued link provider=youtube id=a1"},
        ChatRoadCase{"secondRequestWaits",
                     {{"ann", "!play https://youtu.be/a1"}, {"bob", "!PLAY  https://www.youtube.com/b2"}},
                     {"a1:playing", "b2:queued"}},
        ChatRoadCase{"duplicateRefused",
                     {{"ann", "!play https://youtu.be/a1"}, {"bob", "!play https://youtu.be/a1"}},
                     {"a1:playing"}},
        ChatRoadCase{"duplicateAllowed",
                     {{"ann", "!play https://youtu.be/a1"}, {"bob", "!play https://youtu.be/a1"}},
                     {"a1:playing", "a1:queued"}, nullptr, {.allowDuplicates = true}},
        ChatRoadCase{"perViewerLimitCountsThePlayingOne",
                     {{"ann", "!play https://youtu.be/a1"}, {"ann", "!play https://youtu.be/a2"},
                      {"ann", "!play https://youtu.be/a3"}},
                     {"a1:playing", "a2:queued"}},
        ChatRoadCase{"queueLimit",
                     {{"ann", "!play https://youtu.be/a1"}, {"bob", "!play https://youtu.be/b1"},
                      {"cat", "!play https://youtu.be/c1"}},
                     {"a1:playing", "b1:queued"}, nullptr, {.queueLimit = 2}},
        ChatRoadCase{"revokeTakesTheLatestQueued",
                     {{"ann", "!play https://youtu.be/a1"}, {"bob", "!play https://youtu.be/b1"},
                      {"bob", "!play https://youtu.be/b2"}, {"bob", "!revoke"}},
                     {"a1:playing", "b1:queued", "b2:revoked"}, nullptr, {.perViewerLimit = 3}},
        ChatRoadCase{"revokeCannotEndWhatPlays", {{"ann", "!play https://youtu.be/a1"}, {"ann", "!revoke"}},
                     {"a1:playing"}},
        ChatRoadCase{"skipFromAnyViewer",
                     {{"ann", "!play https://youtu.be/a1"}, {"bob", "!play https://youtu.be/b1"}, {"cat", "!skip now"}},
                     {"a1:skipped", "b1:playing"}, "skip link request="},
        ChatRoadCase{"skipWithLettersAppendedIsChat",
                     {{"ann", "!play https://youtu.be/a1"}, {"cat", "!skipping"}}, {"a1:playing"}},
        ChatRoadCase{"blacklistedViewer", {{"blocked", "!play https://youtu.be/a1"}}, {},
                     "music request denied by user policy user=twitch:blocked"},
        ChatRoadCase{"bareCommand", {{"ann", "!play"}, {"ann", "!play   "}}, {}},
        ChatRoadCase{"tabIsNotTheSeparator", {{"ann", "!play\thttps://youtu.be/a1"}}, {}},
        ChatRoadCase{"switchedOff", {{"ann", "!play https://youtu.be/a1"}}, {}, nullptr, {.enabled = false}},
        ChatRoadCase{"foreignHostIsNoLink", {{"ann", "!play https://example.com/a1"}}, {}},
        ChatRoadCase{"searchWithoutDeveloperMode", {{"ann", "!play never gonna"}}, {},
                     "spotify request ignored because Spotify is disabled or developer mode is off"},
        ChatRoadCase{"tooLong", {{"ann", "!play https://youtu.be/long"}}, {}, nullptr, {.maxTrackMinutes = 2}},
        ChatRoadCase{"exactlyTheLimit", {{"ann", "!play https://youtu.be/edge"}}, {"edge:playing"}, nullptr,
                     {.maxTrackMinutes = 2}}));

namespace {

// One chat message under some settings, and whether the song requests act on it.
struct ChatMessageCase {
    const char *name;
    const char *text;
    MusicRequestSettings::Changes settings = {};
    // False by default, so a row has to say so when its message is meant to do something.
    bool acts = false;
};

void PrintTo(const ChatMessageCase &row, std::ostream *out) { *out << row.name; }

class MusicChatMessage : public MusicCoordinatorFixture, public testing::WithParamInterface<ChatMessageCase> {};

} // namespace

// Chat flows all stream long: a message that is no command must not publish
// (each publish redraws the workspace), trace or write anything.
TEST_P(MusicChatMessage, OnlyACommandPublishesTracesAndStores)
{
    const ChatMessageCase &row = GetParam();
    build(MusicRequestSettings().copyWith(row.settings));
    awaitTask(coordinator->initialize(false));
    // Lets start-up work finish first, so that its writes, trace lines and signals are not put
    // down to the message.
    settle();
    const QMap<QString, QByteArray> filesBefore = storedFiles();
    const QStringList traceBefore = coordinator->debugTrace();
    // Created after start-up and just before the message, so the counts below belong to the
    // message alone.
    QSignalSpy changes(coordinator.get(), &MusicRequestCoordinator::changed);

    say(QStringLiteral("ann"), QString::fromUtf8(row.text));

    if (row.acts) {
        // Acting means all four at once: a request that plays, a signal, new trace lines and
        // changed files.
        EXPECT_EQ(linkStatuses(), QStringList{QStringLiteral("a1:playing")});
        EXPECT_GT(changes.count(), 0);
        EXPECT_NE(coordinator->debugTrace(), traceBefore);
        EXPECT_NE(storedFiles(), filesBefore) << "the request is stored";
    } else {
        EXPECT_TRUE(links->requests().isEmpty());
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(coordinator->debugTrace(), traceBefore);
        EXPECT_EQ(storedFiles(), filesBefore);
        // Goes further than an empty queue: the link service was not even asked, so the message
        // was dropped before any lookup.
        EXPECT_TRUE(service.requests().isEmpty());
    }
}

// Two rows send the very text that works in the last one and fail through the settings alone:
// requests closed, or another word as the request command.
INSTANTIATE_TEST_SUITE_P(
    Messages, MusicChatMessage,
    testing::Values(ChatMessageCase{"plainChat", "good game everyone"},
                    ChatMessageCase{"blank", "   "},
                    ChatMessageCase{"bareRequestCommand", "!play"},
                    ChatMessageCase{"requestsClosed", "!play https://youtu.be/a1", {.enabled = false}},
                    ChatMessageCase{"anotherRequestCommand", "!play https://youtu.be/a1",
                                    {.requestCommand = QStringLiteral("!sr")}},
                    ChatMessageCase{"request", "!play https://youtu.be/a1", {}, true}));

// Messages that arrive while a request is still resolving wait for their
// turn and are read under the settings in force at that turn.
TEST_F(MusicCoordinatorFixture, AWaitingMessageIsReadUnderTheSettingsOfItsTurn)
{
    build();
    awaitTask(coordinator->initialize(false));
    // Posted without settling, so all three messages are on their way before the first lookup has
    // ended.
    post(QStringLiteral("ann"), QStringLiteral("!play https://youtu.be/a1"));
    post(QStringLiteral("bob"), QStringLiteral("!sr https://youtu.be/b1"));
    post(QStringLiteral("cat"), QStringLiteral("!play https://youtu.be/c1"));
    // The precondition of the test: if a1 were already resolved, the other two would not be
    // waiting when the settings change.
    ASSERT_TRUE(links->requests().isEmpty()) << "the first request is still resolving";

    // ann's message has had its turn under "!play". bob's "!sr" was no command when it was sent
    // but is one now; cat's "!play" has become plain chat.
    awaitTask(coordinator->updateSettings(coordinator->settings().copyWith({.requestCommand = QStringLiteral("!sr")})));
    settle();

    // a1 and b1 are kept and c1 is missing, which is the proof that a message is judged at its
    // turn and not at its arrival.
    EXPECT_EQ(linkStatuses(), (QStringList{QStringLiteral("a1:playing"), QStringLiteral("b1:queued")}));
}

TEST_F(MusicCoordinatorFixture, ResolveFailuresAreTracedAndDropped)
{
    build();
    awaitTask(coordinator->initialize(false));
    QSignalSpy refused(coordinator.get(), &MusicRequestCoordinator::linkRequestRefused);
    // Replaces one answer only, so the lookup further down succeeds again. The spaces around the
    // message are there to show that it is trimmed.
    service.answerNextWith(FakeResponse::json(404, Json{{"message", "  No such video.  "}}));
    say(QStringLiteral("ann"), QStringLiteral("!play https://youtu.be/gone"));
    EXPECT_TRUE(links->requests().isEmpty());
    // The refusal is announced once, with the service's text as the first argument. The same text
    // goes to the trace and to the controller's last error.
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.at(0).at(0).toString(), QStringLiteral("No such video."));
    EXPECT_TRUE(traced(QStringLiteral("resolve failed error=No such video.")));
    EXPECT_EQ(links->lastError(), QStringLiteral("No such video."));

    // The next request goes on and clears the error.
    say(QStringLiteral("ann"), QStringLiteral("!play https://youtu.be/a1"));
    EXPECT_EQ(linkStatuses(), QStringList{QStringLiteral("a1:playing")});
    EXPECT_FALSE(links->lastError().has_value());
}

TEST_F(MusicCoordinatorFixture, SchedulerKeepsOnePlaybackAndAdvancesOnTheLinkPlayersReports)
{
    build();
    awaitTask(coordinator->initialize(false));
    // The first letter of the id becomes the viewer, so a, b and c each make one request and the
    // limit per viewer stays out of the way.
    for (const char *id : {"a1", "b1", "c1"})
        say(QString::fromLatin1(id).left(1), QStringLiteral("!play https://youtu.be/") + QString::fromLatin1(id));
    EXPECT_EQ(linkStatuses(),
              (QStringList{QStringLiteral("a1:playing"), QStringLiteral("b1:queued"), QStringLiteral("c1:queued")}));
    // Timer ticks start nothing while one plays.
    clock.advance(std::chrono::seconds(5));
    EXPECT_EQ(linkStatuses().filter(QStringLiteral(":playing")).size(), 1);

    const QString first = links->nowPlaying()->id();
    // A report for another request changes nothing.
    awaitTask(coordinator->linkPlaybackEnded(QStringLiteral("link-other")));
    EXPECT_EQ(links->nowPlaying()->id(), first);
    // The matching id marks the request as played, and the next one in the queue takes over.
    awaitTask(coordinator->linkPlaybackEnded(first));
    settle();
    EXPECT_EQ(linkStatuses(),
              (QStringList{QStringLiteral("a1:played"), QStringLiteral("b1:playing"), QStringLiteral("c1:queued")}));

    // A failure moves the queue on as an ending does, but leaves the player's text on the request
    // and names the player error as the one who acted.
    awaitTask(coordinator->linkPlaybackFailed(links->nowPlaying()->id(), QStringLiteral("blocked in region")));
    settle();
    // Requests keep the order in which they were made, so index 1 is still b1 after it has ended.
    EXPECT_EQ(links->requests()[1].actionBy(), QStringLiteral("Player error"));
    EXPECT_EQ(links->requests()[1].error(), QStringLiteral("blocked in region"));
    EXPECT_EQ(linkStatuses().last(), QStringLiteral("c1:playing"));

    // The shared limit is 10 minutes: equal passes, one millisecond more fails.
    const QString last = links->nowPlaying()->id();
    // 10 minutes are 10 * 60 * 1000 = 600000 milliseconds. The true answer lets the track go on;
    // the false one has already failed the request, without the player having to report anything.
    EXPECT_TRUE(awaitTask(coordinator->linkDurationObserved(last, 600000)));
    EXPECT_FALSE(awaitTask(coordinator->linkDurationObserved(last, 600001)));
    settle();
    EXPECT_EQ(links->requests()[2].status(), SpotifySongRequestStatus::failed);
    EXPECT_EQ(links->requests()[2].actionBy(), QStringLiteral("Track too long"));
    EXPECT_EQ(links->requests()[2].error(), QStringLiteral("Track exceeds the shared 10 minute limit."));
    // End of the queue: nothing plays, nothing is paused.
    EXPECT_FALSE(coordinator->hasManagedPlayback());
    EXPECT_FALSE(coordinator->playbackPaused());
    EXPECT_FALSE(coordinator->canTogglePlayback());
}

TEST_F(MusicCoordinatorFixture, RestoredQueueWaitsForTheStreamerAndSkipsStayStaged)
{
    build({}, {},
          {linkTestRequest(QStringLiteral("r1"), SpotifySongRequestStatus::queued, 100),
           linkTestRequest(QStringLiteral("r2"), SpotifySongRequestStatus::queued, 200),
           linkTestRequest(QStringLiteral("r3"), SpotifySongRequestStatus::queued, 300)});
    awaitTask(coordinator->initialize(false));
    EXPECT_TRUE(traced(QStringLiteral("restored queue staged paused head=vk:r1 qLink=3 qSpotify=0")));
    // Time passes but nothing starts: the staged pause holds until the streamer lifts it, whatever
    // the timer does.
    clock.advance(std::chrono::seconds(3));
    EXPECT_FALSE(coordinator->hasManagedPlayback());
    // A pause changes nothing; a skip moves the head and still nothing plays.
    awaitTask(coordinator->setPlaybackPaused(true, QStringLiteral("test")));
    // Without a name the skip is put down to the streamer. r1 ends without ever having played, and
    // r2 becomes the staged head.
    awaitTask(coordinator->skipCurrent());
    settle();
    EXPECT_EQ(links->requests()[0].status(), SpotifySongRequestStatus::skipped);
    EXPECT_EQ(links->requests()[0].actionBy(), QStringLiteral("Streamer"));
    EXPECT_FALSE(coordinator->hasManagedPlayback());
    EXPECT_TRUE(traced(QStringLiteral("restored queue advance paused head=vk:r2")));

    // Lifting the pause ends the staging and starts the present head, r2, not the one that was
    // first at start-up.
    awaitTask(coordinator->setPlaybackPaused(false, QStringLiteral("test")));
    settle();
    EXPECT_EQ(links->nowPlaying()->id(), QStringLiteral("r2"));

    // A paused link stays paused across a skip: the next one starts paused.
    awaitTask(coordinator->setPlaybackPaused(true, QStringLiteral("test")));
    awaitTask(coordinator->skipCurrent(QStringLiteral("Mod")));
    settle();
    EXPECT_EQ(links->nowPlaying()->id(), QStringLiteral("r3"));
    EXPECT_EQ(links->requests()[1].actionBy(), QStringLiteral("Mod"));
    EXPECT_TRUE(coordinator->playbackPaused());
}

TEST_F(MusicCoordinatorFixture, SkippingTheLastStagedRequestClearsTheStagedPause)
{
    build({}, {}, {linkTestRequest(QStringLiteral("r1"), SpotifySongRequestStatus::queued, 100)});
    awaitTask(coordinator->initialize(false));
    // The precondition: the single restored request is staged, otherwise the skip would be testing
    // something else.
    ASSERT_TRUE(coordinator->playbackPaused());
    awaitTask(coordinator->skipCurrent());
    settle();
    // With the queue empty there is nothing left to hold back. A staged flag left standing would
    // make the next request wait for no reason.
    EXPECT_FALSE(coordinator->restoredQueueStaged());
    EXPECT_FALSE(coordinator->playbackPaused());
    EXPECT_EQ(coordinator->queuedCount(), 0);
}

TEST_F(MusicCoordinatorFixture, VolumeAndMuteFollowTheSharedSettings)
{
    build();
    struct Step {
        // Volume asked for, and the volume the settings must hold afterwards.
        double set;
        double stored;
    };
    // The steps build on one another. 1.5 is cut to 1, not-a-number leaves the volume at 1, and -2
    // is cut to 0, which is where the checks below start from.
    for (const Step step : {Step{0.5, 0.5}, Step{1.5, 1.0}, Step{std::nan(""), 1.0}, Step{-2, 0.0}}) {
        awaitTask(coordinator->setPlaybackVolume(step.set));
        EXPECT_DOUBLE_EQ(coordinator->settings().playbackVolume(), step.stored);
    }
    // The stored volume is now 0, and a change of 0.00005 is too small to count, so the revision
    // stays and nothing needs writing.
    const int revision = coordinator->settingsRevision();
    awaitTask(coordinator->setPlaybackVolume(0.00005)); // below the step that counts
    EXPECT_EQ(coordinator->settingsRevision(), revision);

    // At volume 0 the mute control brings the last audible volume back.
    awaitTask(coordinator->togglePlaybackMute());
    // The last audible volume was 1.0, reached before the step to 0. Returning to 0 instead would
    // leave the control without effect.
    EXPECT_DOUBLE_EQ(coordinator->playbackVolume(), 1.0);
    EXPECT_FALSE(coordinator->isMuted());
    awaitTask(coordinator->togglePlaybackMute());
    EXPECT_TRUE(coordinator->isMuted());
    // Muting shows in the effective volume, the one that is to be heard.
    EXPECT_DOUBLE_EQ(coordinator->effectivePlaybackVolume(), 0.0);
    // Any accepted volume change unmutes.
    awaitTask(coordinator->setPlaybackVolume(0.3));
    EXPECT_FALSE(coordinator->isMuted());
    EXPECT_DOUBLE_EQ(coordinator->effectivePlaybackVolume(), 0.3);
    // Reads the file again to show that the last accepted volume was stored.
    EXPECT_DOUBLE_EQ(awaitTask(MusicRequestSettingsStore(folder.path()).read())->playbackVolume(), 0.3);
}

TEST_F(MusicCoordinatorFixture, QueueEditsReorderRemoveRepeatAndQueueManualLinks)
{
    build({}, {},
          {linkTestRequest(QStringLiteral("a"), SpotifySongRequestStatus::queued, 100),
           linkTestRequest(QStringLiteral("b"), SpotifySongRequestStatus::queued, 200),
           linkTestRequest(QStringLiteral("c"), SpotifySongRequestStatus::queued, 300),
           linkTestRequest(QStringLiteral("old"), SpotifySongRequestStatus::played, 50)});
    awaitTask(coordinator->initialize(false));
    // Names a queue entry by id and provider, as both are needed to find it; the test requests are
    // of the provider "vk".
    const auto vk = [](const char *id) { return MusicQueueEntryRef{QString::fromLatin1(id), QStringLiteral("vk")}; };

    // Nothing plays and "a" is the head: [b, a] start one after its key.
    awaitTask(coordinator->reorderQueuedItems({vk("b"), vk("a")}));
    QStringList order;
    for (const MusicLinkRequest &request : links->queue())
        order << request.id();
    // The queue is sorted by key, whereas requests() below keeps its original order: index 0 is a,
    // 1 is b and 2 is c.
    EXPECT_EQ(order, (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(links->requests()[1].queueOrderKey(), 101);
    EXPECT_EQ(links->requests()[0].queueOrderKey(), 102);
    EXPECT_EQ(links->requests()[2].queueOrderKey(), std::nullopt);
    EXPECT_TRUE(traced(QStringLiteral("queue reordered vk:b -> vk:a")));
    // Fewer than two still queued: nothing.
    awaitTask(coordinator->reorderQueuedItems({vk("c"), vk("old")}));
    EXPECT_EQ(links->requests()[2].queueOrderKey(), std::nullopt);

    awaitTask(coordinator->removeQueuedItem(QStringLiteral("c"), QStringLiteral("vk")));
    EXPECT_EQ(links->requests()[2].status(), SpotifySongRequestStatus::revoked);
    EXPECT_EQ(links->requests()[2].actionBy(), QStringLiteral("Streamer"));
    // Removing works on waiting requests only; a played one keeps its status, so the history is
    // not rewritten.
    awaitTask(coordinator->removeQueuedItem(QStringLiteral("old"), QStringLiteral("vk")));
    EXPECT_EQ(links->requests()[3].status(), SpotifySongRequestStatus::played);

    // A repeat and a manual link queue behind everything, with rising keys.
    awaitTask(coordinator->repeatItem(QStringLiteral("old"), QStringLiteral("vk")));
    // Has just a provider and an address. The address is enough to recognise the second attempt as
    // a duplicate.
    MusicLinkTrack manual;
    manual.provider = MusicLinkProvider::youtube;
    manual.canonicalUrl = QStringLiteral("https://youtu.be/manual");
    awaitTask(coordinator->queueManualLink(manual));
    awaitTask(coordinator->queueManualLink(manual)); // a duplicate is refused
    // Four restored requests, the repeat and one manual link make six; the refused duplicate
    // leaves no trace in the list. Must hold before indexes 4 and 5 are read.
    ASSERT_EQ(links->requests().size(), 6);
    const MusicLinkRequest &repeat = links->requests()[4];
    const MusicLinkRequest &added = links->requests()[5];
    EXPECT_EQ(repeat.track().canonicalUrl, links->requests()[3].track().canonicalUrl);
    // A repeat belongs to the streamer who asked for it, not to the viewer who first requested the
    // track.
    EXPECT_EQ(repeat.requester().userKey, QStringLiteral("streamer"));
    // Keys are in microseconds. The repeat lies beyond the present time, and the manual link
    // beyond the repeat even though the clock was not moved in between, so their order cannot be a
    // tie.
    EXPECT_GT(*repeat.queueOrderKey(), clock.now().micros());
    EXPECT_GT(*added.queueOrderKey(), *repeat.queueOrderKey());
    EXPECT_TRUE(traced(QStringLiteral("repeat link provider=vk source=old queued=") + repeat.id()));
    // Still staged: nothing started.
    EXPECT_FALSE(coordinator->hasManagedPlayback());
}

TEST_F(MusicCoordinatorFixture, DemoSnapshotTakesSkipsRepeatsAndEdits)
{
    build();
    coordinator->setDemoSnapshot(demoMusicSnapshot());
    // The current item goes to the front of the history with its new status and the name of who
    // skipped it, and q1 moves up. That leaves q2 and q3 waiting for the steps below.
    awaitTask(coordinator->skipCurrent(QStringLiteral("Ann")));
    EXPECT_EQ(coordinator->demoSnapshot()->history.first()["id"], "now");
    EXPECT_EQ(coordinator->demoSnapshot()->history.first()["status"], "skipped");
    EXPECT_EQ(coordinator->demoSnapshot()->history.first()["actionBy"], "Ann");
    EXPECT_EQ(coordinator->demoSnapshot()->nowPlaying["id"], "q1");

    awaitTask(coordinator->reorderQueuedItems({{QStringLiteral("q3"), QStringLiteral("spotify")},
                                               {QStringLiteral("q2"), QStringLiteral("spotify")}}));
    EXPECT_EQ(musicItemIds(coordinator->widgetState(false, true, 8)["queue"]),
              (QStringList{QStringLiteral("q3"), QStringLiteral("q2")}));
    awaitTask(coordinator->removeQueuedItem(QStringLiteral("q3"), QStringLiteral("spotify")));
    // The repeat is a copy at the end of the queue with a new id of its own, so it cannot be
    // confused with the history entry h1 it was made from.
    awaitTask(coordinator->repeatItem(QStringLiteral("h1"), QStringLiteral("spotify")));
    const QStringList ids = musicItemIds(coordinator->widgetState(false, true, 8)["queue"]);
    // Must hold before ids[1] is read.
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0], QStringLiteral("q2"));
    EXPECT_TRUE(ids[1].startsWith(QStringLiteral("demo-repeat-")));
    // The real queue is untouched.
    EXPECT_TRUE(links->requests().isEmpty());
}

TEST_F(MusicCoordinatorFixture, TraceKeepsTheNewest180Lines)
{
    build();
    for (int i = 1; i <= 181; ++i)
        coordinator->trace(QStringLiteral("line %1").arg(i));
    const QStringList lines = coordinator->debugTrace();
    ASSERT_EQ(lines.size(), 180);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(" line 2")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" line 181")));
    // Each line starts with hours, minutes, seconds and milliseconds, as in 12:34:56.789, followed
    // by a space and the text.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} line")).match(lines.last()).hasMatch());
    coordinator->clearDebugTrace();
    EXPECT_TRUE(coordinator->debugTrace().isEmpty());
}

TEST_F(MusicCoordinatorFixture, SettingsWritesLandInCallOrder)
{
    build();
    // Two changes without waiting: the later one is on disk at the end.
    QCoro::Task<void> first = coordinator->updateSettings(coordinator->settings().copyWith({.queueLimit = 7}));
    // QCoro tasks start running when they are called, so both updates are under way before the
    // first is awaited. If the writes could overtake each other, 7 might be left in the file.
    QCoro::Task<void> second = coordinator->updateSettings(coordinator->settings().copyWith({.queueLimit = 9}));
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    EXPECT_EQ(awaitTask(MusicRequestSettingsStore(folder.path()).read())->queueLimit(), 9);
    // Both updates count, even though the second replaced the first one's limit.
    EXPECT_EQ(coordinator->settingsRevision(), 2);
}

namespace {

// The coordinator over a linked Spotify account on the fake product API.
class MusicCoordinatorWithSpotify : public MusicCoordinatorFixture {
protected:
    void SetUp() override
    {
        build();
        // Set before any message is sent, because a search typed in chat is ignored unless
        // developer mode is on.
        coordinator->setDeveloperMode([] { return true; });
        awaitTask(coordinator->initialize(false));
        awaitTask(spotify->initialize());
        // Lets the calls started by the two initialisations finish; until then the account need
        // not count as linked.
        runFor(std::chrono::milliseconds(0));
        ASSERT_TRUE(spotify->isLinked());
    }
    // Disposes the coordinator ahead of the controller it uses, then drains what is still in
    // flight, so that no late answer arrives while the fixture is being taken down.
    void TearDown() override
    {
        coordinator->dispose();
        spotify->dispose();
        runFor(std::chrono::milliseconds(0));
    }
    // Moves the clock in steps, letting every Spotify call and chained action end.
    void runFor(Clock::Duration total)
    {
        // Settles once before looking at the time, so a total of 0 finishes pending work without
        // moving the clock. One second takes 20 steps of 50 milliseconds, with a settling before
        // the first and after each.
        Clock::Duration passed{0};
        do {
            // A finished call may set off another one, so the waiting is repeated until none is in
            // flight after events have been delivered. The limit of 50 keeps a chain that never
            // ends from hanging the test.
            for (int round = 0; round < 50; ++round) {
                waitUntil([&] { return spotifyApi.callsInFlight() == 0; }, 10000);
                awaitTask(coordinator->actionsSettled());
                // Several turns, because handling one event may post the next.
                for (int turn = 0; turn < 4; ++turn)
                    QCoreApplication::processEvents();
                if (spotifyApi.callsInFlight() == 0)
                    break;
            }
            // Checked after settling and before the next advance, so the work due at the last step
            // is finished when the function returns.
            if (passed >= total)
                return;
            clock.advance(std::chrono::milliseconds(50));
            passed += std::chrono::milliseconds(50);
        } while (true);
    }
    // Sends the same kind of event as post(), but waits with runFor, which also covers Spotify
    // calls that settle() does not wait for.
    void chat(const QString &userId, const QString &text)
    {
        ++sequence;
        bus.publish(UnifiedEvent(QStringLiteral("e%1").arg(sequence), 1, UnifiedEventType::chatMessage,
                                 StreamPlatform::twitch, std::nullopt, std::nullopt, std::nullopt, clock.now(),
                                 clock.now(), sequence, PlatformUser(StreamPlatform::twitch, userId, userId),
                                 std::make_shared<ChatMessagePayload>(text), EventPolicyDecision()));
        runFor(std::chrono::milliseconds(0));
    }
};

} // namespace

TEST_F(MusicCoordinatorWithSpotify, AChatSearchIsQueuedStartedAndTracedWithItsTrack)
{
    chat(QStringLiteral("ann"), QStringLiteral("!play around the world"));
    // The search has to carry the words after the command and nothing else. The query is decoded
    // first, since spaces are encoded in the address.
    EXPECT_EQ(spotifyService.requestsTo("GET", "search").first().query.queryItemValue(QStringLiteral("q"),
                                                                                       QUrl::FullyDecoded),
              QStringLiteral("around the world"));
    EXPECT_TRUE(traced(QStringLiteral("queued spotify id=")));
    // The request is queued by now; this gives the scheduler time to start it.
    runFor(std::chrono::seconds(1));
    ASSERT_TRUE(spotify->nowPlaying().has_value());
    EXPECT_EQ(spotify->nowPlaying()->requester().displayName, QStringLiteral("ann"));
    EXPECT_TRUE(traced(QStringLiteral("spotify started request=")));
    // The start applies the shared volume.
    EXPECT_EQ(spotifyService.count("POST", "volume"), 1);
}

TEST_F(MusicCoordinatorWithSpotify, ASpotifyPauseThatKeepsFailingHoldsALinkForThreeRoundsOnly)
{
    chat(QStringLiteral("ann"), QStringLiteral("!play around the world"));
    runFor(std::chrono::seconds(1));
    ASSERT_TRUE(spotify->nowPlaying().has_value());
    chat(QStringLiteral("bob"), QStringLiteral("!play https://youtu.be/b1"));
    // The link resolves but has to wait, since Spotify is still playing ann's request.
    ASSERT_EQ(linkStatuses(), QStringList{QStringLiteral("b1:queued")});

    // Somebody plays another track in Spotify: the request ends, the link
    // is next, but Spotify cannot be paused.
    for (int i = 0; i < 5; ++i)
        spotifyService.enqueue("POST", "pause", FakeResponse::json(502, Json{{"message", "Pause refused"}}));
    spotifyService.setPlaying(FakeSpotifyService::track(QStringLiteral("0000000000000000000099"), 100000), true, 10);
    // Advances in small steps until the second refusal, and gives up after 200 steps, 10 seconds
    // on the virtual clock, instead of looping for ever.
    for (int step = 0; step < 200 && spotifyService.count("POST", "pause") < 2; ++step)
        runFor(std::chrono::milliseconds(50));
    ASSERT_EQ(spotifyService.count("POST", "pause"), 2);
    // After two refusals the link is still held back, and the widget shows no error so far.
    EXPECT_EQ(linkStatuses(), QStringList{QStringLiteral("b1:queued")});
    EXPECT_TRUE(coordinator->widgetState(false, false, 10)["spotifyDeviceError"].is_null());

    // Goes on until the link plays. Stopping right there lets the count below tell how many
    // attempts came before it.
    for (int step = 0; step < 200 && linkStatuses() != QStringList{QStringLiteral("b1:playing")}; ++step)
        runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(linkStatuses(), QStringList{QStringLiteral("b1:playing")});
    // The third refusal is the last: the link starts even though Spotify could not be paused, and
    // now the refusal's text appears in the widget state.
    EXPECT_EQ(spotifyService.count("POST", "pause"), 3);
    EXPECT_EQ(coordinator->widgetState(false, false, 10)["spotifyDeviceError"], "Pause refused");
    EXPECT_TRUE(traced(QStringLiteral("spotify pause failed 3 times; starting link anyway")));
}
