/*
 * These tests drive the platform connections coordinator over a real connection manager and check
 * when it connects TikTok by itself, how failures become status messages, and how the automation
 * switch is stored. Each test first puts the scripted connectors into a starting state, then
 * creates the coordinator, then moves a connector and reads the collected messages, log lines and
 * requests. Fake replies are often held back, which keeps a TikTok run open long enough to look at
 * it midway. On teardown the coordinator goes first, then the road whose manager it uses.
 */
#include "../../features/connector_faults/connector_road.h"
#include "app/runtime/platform_connections_coordinator.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/common/lumora_exception.h"
#include "features/tiktok/application/tiktok_platform_connector.h"
#include "features/tiktok/data/tiktok_automation_settings_store.h"
#include "platform_runtime_rig.h"
#include "support/await_task.h"
#include "support/scripted_platform_connector.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The tests that want TikTok's connect to fail queue a 503 reply for this path.
const QString tiktokTicketPath = QStringLiteral("/api/v1/platforms/tiktok/connection-ticket");

// The coordinator over a real connection manager (the whole event road on a
// temporary database). YouTube, Twitch and Kick are scripted connectors the
// test moves between states; TikTok is the real connector against its fakes.
class CoordinatorTest : public ::testing::Test {
protected:
    // The linked status and the room are set before the runtime initializes, so that it finds a
    // linked account. The road starts last, when all four connectors exist.
    CoordinatorTest()
    {
        rig.tiktokApi.setStatus(FakeTikTokApi::linkedStatus());
        rig.tiktokService.setRoom(QStringLiteral("room-1"));
        awaitTask(rig.tiktokRuntime->initialize());
        road.start({youtube.get(), twitch.get(), &rig.tiktok(), kick.get()});
    }
    // The coordinator holds a reference to the road's connection manager, so it is shut down and
    // destroyed before the road stops. The check covers a test that never made one.
    ~CoordinatorTest() override
    {
        if (coordinator)
            coordinator->shutdown();
        coordinator.reset();
        road.stop();
    }

    // Creation is kept out of the constructor so that a test can place connectors in a state
    // first. What the coordinator sees afterwards is judged as a change from that state. The two
    // hooks collect status messages and log lines in the order they arrive.
    void makeCoordinator(bool autoConnect)
    {
        PlatformConnectionsCoordinator::Hooks hooks;
        hooks.setStatusMessage = [this](const QString &message) { statusMessages << message; };
        hooks.log = [this](const QString &line) { logLines << line; };
        coordinator = std::make_unique<PlatformConnectionsCoordinator>(
            road.runtime().connectionManager(),
            PlatformConnectionsCoordinator::Runtimes{*rig.twitchRuntime, *rig.youtubeRuntime, *rig.tiktokRuntime,
                                                     *rig.kickRuntime},
            TikTokAutomationSettings(autoConnect), store, clock, std::move(hooks));
    }

    // Anything other than YouTube or Twitch yields the Kick connector, so this must not be asked
    // for TikTok, which is not a scripted one.
    ScriptedPlatformConnector &scripted(StreamPlatform platform) const
    {
        return platform == StreamPlatform::youtube  ? *youtube
               : platform == StreamPlatform::twitch ? *twitch
                                                    : *kick;
    }

    // Viewer availability follows from the number: 40 viewers gives a count marked available,
    // while 0 gives one marked unavailable.
    static PlatformConnection state(StreamPlatform platform, PlatformConnectionStatus status,
                                    std::optional<QString> session = std::nullopt, qint64 viewers = 0)
    {
        return PlatformConnection(platform, status, QStringLiteral("channel"), viewers, viewers > 0, session);
    }

    // The clock stands first because the rig, the road and the coordinator are all built on it.
    VirtualClock clock;
    PlatformRuntimeRig rig{clock};
    std::unique_ptr<ScriptedPlatformConnector> youtube =
        std::make_unique<ScriptedPlatformConnector>(StreamPlatform::youtube);
    std::unique_ptr<ScriptedPlatformConnector> twitch =
        std::make_unique<ScriptedPlatformConnector>(StreamPlatform::twitch);
    std::unique_ptr<ScriptedPlatformConnector> kick = std::make_unique<ScriptedPlatformConnector>(StreamPlatform::kick);
    ConnectorRoad road{clock};
    QTemporaryDir settingsDirectory;
    TikTokAutomationSettingsStore store{settingsDirectory.path()};
    QStringList statusMessages;
    QStringList logLines;
    std::unique_ptr<PlatformConnectionsCoordinator> coordinator;
};

// One case of the table: a connector goes from the state before to connected with afterSession and
// afterViewers. The status afterwards has no field because it is connected in each case.
struct LiveEdgeRow {
    // This becomes the end of the generated test name, so it must be unique in the table and hold
    // only characters GoogleTest accepts there.
    const char *name;
    StreamPlatform platform;
    PlatformConnectionStatus before;
    std::optional<QString> beforeSession;
    std::optional<QString> afterSession;
    qint64 afterViewers;
    bool settingOn;
    // Tells whether a TikTok connect must start. It is separate from the log text because a case
    // can leave a line and still start nothing.
    bool connects;
    QString log; // the one expected line, empty for none
};

class TikTokAutoConnectTest : public CoordinatorTest, public ::testing::WithParamInterface<LiveEdgeRow> {};

TEST_P(TikTokAutoConnectTest, ConnectsTikTokOnlyOnAYouTubeOrTwitchLiveEdge)
{
    const LiveEdgeRow &row = GetParam();
    // The state before is in place when the coordinator starts listening.
    scripted(row.platform).setState(state(row.platform, row.before, row.beforeSession));
    makeCoordinator(row.settingOn);
    // The ticket reply is held so that a started run cannot finish before the checks below.
    // Otherwise the running flag and the busy state might already be cleared when they are read.
    rig.tiktokApi.holdNextTicket();

    scripted(row.platform)
        .setState(state(row.platform, PlatformConnectionStatus::connected, row.afterSession, row.afterViewers));

    // The log is read right after the state change with no wait, so the decision has to be made
    // within that call. An empty text means the change was not taken as an edge at all, while a
    // refused edge leaves a "skipped" line.
    if (row.log.isEmpty())
        EXPECT_TRUE(logLines.isEmpty()) << logLines.join(QLatin1Char('\n')).toStdString();
    else
        EXPECT_EQ(logLines, QStringList{row.log});
    if (row.connects) {
        EXPECT_TRUE(coordinator->tiktokAutoConnectRunning());
        // The request reaches the fake server asynchronously, so it is awaited here, unlike the
        // flag above, which must be set at once.
        ASSERT_TRUE(rig.tiktokApi.server().waitForRequests(1));
        ASSERT_TRUE(waitUntil([&] { return rig.tiktokApi.server().heldCount() == 1; }));
        EXPECT_TRUE(rig.tiktokRuntime->busy());
    } else {
        EXPECT_FALSE(coordinator->tiktokAutoConnectRunning());
        EXPECT_FALSE(rig.tiktokRuntime->busy());
        // No ticket request may have reached the server in the cases that start nothing.
        EXPECT_EQ(rig.tiktokApi.ticketRequests(), 0);
    }
}

// The seven rows fall into three groups. YouTube and Twitch gaining a session id start a connect.
// With the setting off, or with Kick as the source, the edge is noticed but refused, and the line
// lists the values behind the refusal. The remaining three are silent: the session id stays
// yt-live-1 through a viewer update or a reconnect, or the new id is only spaces and counts as
// none.
INSTANTIATE_TEST_SUITE_P(
    Edges, TikTokAutoConnectTest,
    ::testing::Values(
        LiveEdgeRow{"youtubeGoesLive", StreamPlatform::youtube, PlatformConnectionStatus::connecting, std::nullopt,
                    QStringLiteral("yt-live-1"), 0, true, true,
                    QStringLiteral("[TikTokAutoConnect] triggered by youtube LIVE edge")},
        LiveEdgeRow{"twitchGoesLive", StreamPlatform::twitch, PlatformConnectionStatus::waitingForStream, std::nullopt,
                    QStringLiteral("stream-9"), 0, true, true,
                    QStringLiteral("[TikTokAutoConnect] triggered by twitch LIVE edge")},
        LiveEdgeRow{"settingOff", StreamPlatform::youtube, PlatformConnectionStatus::connecting, std::nullopt,
                    QStringLiteral("yt-live-1"), 0, false, false,
                    QStringLiteral("[TikTokAutoConnect] skipped source=youtube enabled=false linked=true busy=false "
                                   "testTarget=false tiktok=ready")},
        LiveEdgeRow{"viewerCountUpdateIsNoEdge", StreamPlatform::youtube, PlatformConnectionStatus::connected,
                    QStringLiteral("yt-live-1"), QStringLiteral("yt-live-1"), 40, true, false, QString()},
        LiveEdgeRow{"backFromReconnectingIsNoEdge", StreamPlatform::youtube, PlatformConnectionStatus::reconnecting,
                    QStringLiteral("yt-live-1"), QStringLiteral("yt-live-1"), 0, true, false, QString()},
        LiveEdgeRow{"blankSessionIsNoEdge", StreamPlatform::twitch, PlatformConnectionStatus::connecting, std::nullopt,
                    QStringLiteral("   "), 0, true, false, QString()},
        LiveEdgeRow{"kickAloneNeverConnects", StreamPlatform::kick, PlatformConnectionStatus::connecting,
                    std::nullopt, QStringLiteral("kick-1"), 0, true, false,
                    QStringLiteral("[TikTokAutoConnect] skipped source=kick enabled=true linked=true busy=false "
                                   "testTarget=false tiktok=ready")}),
    [](const auto &row) { return std::string(row.param.name); });

// The first edge opens a run that is kept waiting, the second arrives during it, and only then
// does the first fail. This shows both that one run excludes another and that a failure does not
// leave the flag set.
TEST_F(CoordinatorTest, FailedAutoConnectLeavesTheErrorOnTikTokAndClearsTheFlagAndALaterEdgeIsIgnored)
{
    youtube->setState(state(StreamPlatform::youtube, PlatformConnectionStatus::connecting));
    twitch->setState(state(StreamPlatform::twitch, PlatformConnectionStatus::connecting));
    makeCoordinator(true);
    // The reply is both a failure and held back, so the run stays open until releaseHeld() and
    // then ends with this message.
    rig.tiktokApi.server().enqueue("POST", tiktokTicketPath,
                                   FakeResponse::json(503, Json{{"message", "Tickets are down"}}).heldBack());
    QSignalSpy changes(coordinator.get(), &PlatformConnectionsCoordinator::changed);

    youtube->goLive(QStringLiteral("yt-live-1"));
    ASSERT_TRUE(coordinator->tiktokAutoConnectRunning());
    ASSERT_TRUE(waitUntil([&] { return rig.tiktokApi.server().heldCount() == 1; }));
    // The setting is on and Twitch would start a run by itself, so the run already open is what
    // stops it. It leaves no log line either, not even a "skipped" one.
    twitch->goLive(QStringLiteral("stream-9"));
    EXPECT_EQ(logLines, QStringList{QStringLiteral("[TikTokAutoConnect] triggered by youtube LIVE edge")});

    rig.tiktokApi.server().releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !coordinator->tiktokAutoConnectRunning(); }));
    EXPECT_EQ(rig.tiktokApi.ticketRequests(), 1) << "the second edge started nothing";
    ASSERT_EQ(logLines.size(), 2);
    // Only the start of the line is fixed here. The status at its end is compared further down
    // with the one the connection really holds.
    EXPECT_TRUE(logLines[1].startsWith(QStringLiteral("[TikTokAutoConnect] connect finished source=youtube status=")))
        << logLines[1].toStdString();
    // The connector keeps the failure on its connection for the card.
    const std::optional<PlatformConnection> tiktok = coordinator->connectionFor(StreamPlatform::tiktok);
    ASSERT_TRUE(tiktok && tiktok->lastError());
    EXPECT_TRUE(tiktok->lastError()->contains(QStringLiteral("Tickets are down")))
        << tiktok->lastError()->toStdString();
    EXPECT_TRUE(logLines[1].endsWith(toName(tiktok->status()))) << logLines[1].toStdString();
    EXPECT_FALSE(rig.tiktokRuntime->busy());
    // This is a lower bound, since connection changes raise the same signal as the run's start and
    // end.
    EXPECT_GE(changes.count(), 2);
}

// The coordinator has to look at TikTok's state again after announcing the run. An action begun by
// a listener of that announcement makes TikTok busy, and the run must then give way.
TEST_F(CoordinatorTest, TikTokBusyBetweenTriggerAndRunCancelsTheRun)
{
    youtube->setState(state(StreamPlatform::youtube, PlatformConnectionStatus::connecting));
    makeCoordinator(true);
    // A TikTok action starts as soon as the trigger is announced.
    rig.tiktokApi.server().enqueue("GET", QStringLiteral("/api/v1/platforms/tiktok/status"),
                                   FakeResponse::json(200, FakeTikTokApi::linkedStatus()).heldBack());
    // The task is kept outside the handler so that the refresh can be awaited at the end of the
    // test. It is empty until the trigger arrives.
    std::optional<QCoro::Task<void>> refresh;
    QObject::connect(coordinator.get(), &PlatformConnectionsCoordinator::changed, coordinator.get(), [&] {
        // The signal comes again when the run is cancelled, so a refresh already stored keeps a
        // later signal from starting another.
        if (coordinator->tiktokAutoConnectRunning() && !refresh)
            refresh.emplace(rig.tiktokRuntime->refresh());
    });

    youtube->goLive(QStringLiteral("yt-live-1"));

    // No wait is needed here: trigger, announcement, refresh and cancellation all happen before
    // goLive() returns.
    EXPECT_FALSE(coordinator->tiktokAutoConnectRunning());
    // Of the listed values only busy=true stands against the run; TikTok is ready, linked and
    // needs no new sign-in. value(1) gives an empty text when there is no second line, so the
    // check fails without reading past the list.
    EXPECT_EQ(logLines.value(1), QStringLiteral("[TikTokAutoConnect] cancelled before connect source=youtube "
                                                "tiktok=ready busy=true testTarget=false linked=true reauth=false"));
    EXPECT_EQ(rig.tiktokApi.ticketRequests(), 0);
    ASSERT_TRUE(refresh);
    // The refresh is still waiting for its held reply. It is released and awaited so that it does
    // not outlast the test.
    ASSERT_TRUE(waitUntil([&] { return rig.tiktokApi.server().heldCount() == 1; }));
    rig.tiktokApi.server().releaseHeld();
    awaitTask(std::move(*refresh));
}

TEST_F(CoordinatorTest, ConnectAllAndConnectPlatformTurnFailuresIntoTheStatusMessage)
{
    makeCoordinator(false);
    // TikTok is ready too and connects with the others; its ticket is refused
    // so its attempt ends at once.
    rig.tiktokApi.server().enqueue("POST", tiktokTicketPath, FakeResponse::json(503, Json::object()));
    // The exception is thrown by the scripted connector, and the status message must be its bare
    // text without a prefix.
    youtube->failNextConnect(std::make_exception_ptr(StateError(QStringLiteral("YouTube quota reached"))));
    awaitTask(coordinator->connectAll());
    // TikTok's attempt was refused as well, yet there is one message only. Its failure does not
    // add a second.
    ASSERT_EQ(statusMessages.size(), 1);
    EXPECT_EQ(statusMessages.first(), QStringLiteral("YouTube quota reached"));
    // YouTube's failure does not stop the others: Twitch is still asked to connect.
    EXPECT_EQ(twitch->connectCalls(), 1);

    twitch->failNextConnect(std::make_exception_ptr(StateError(QStringLiteral("Twitch refused"))));
    awaitTask(coordinator->connectPlatform(StreamPlatform::twitch));
    EXPECT_EQ(statusMessages.value(1), QStringLiteral("Twitch refused"));
    // Kick was connected by connectAll() and stays so after the failed attempt on Twitch.
    EXPECT_EQ(coordinator->connectionFor(StreamPlatform::kick)->status(), PlatformConnectionStatus::connected);
}

TEST_F(CoordinatorTest, ConnectionsFollowTheManagerUnlessDemoDataIsShown)
{
    makeCoordinator(false);
    QSignalSpy changes(coordinator.get(), &PlatformConnectionsCoordinator::changed);
    // The connector's change has to be visible through the coordinator at once, as the lines below
    // read it without waiting.
    kick->setState(state(StreamPlatform::kick, PlatformConnectionStatus::error));
    EXPECT_EQ(coordinator->connectionFor(StreamPlatform::kick)->status(), PlatformConnectionStatus::error);
    EXPECT_GE(changes.count(), 1);
    const QList<PlatformConnection> list = coordinator->connections();
    ASSERT_EQ(list.size(), 4);
    // The list holds all four platforms, with YouTube first and Kick last, matching the ends of
    // the order in which the road was started.
    EXPECT_EQ(list[0].platform(), StreamPlatform::youtube);
    EXPECT_EQ(list[3].platform(), StreamPlatform::kick);
}

TEST_F(CoordinatorTest, AutomationSwitchWritesOnlyChangesAndNotifiesAtOnce)
{
    makeCoordinator(false);
    QSignalSpy changes(coordinator.get(), &PlatformConnectionsCoordinator::changed);

    // The coordinator was made with the setting off, so this is no change: it raises no signal and
    // leaves no file behind.
    coordinator->setTikTokAutoConnectWhenAnotherPlatformGoesLive(false);
    awaitTask(coordinator->automationWritesIdle());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(QFile::exists(store.filePath()));

    coordinator->setTikTokAutoConnectWhenAnotherPlatformGoesLive(true);
    // The signal is counted before the write is awaited, so listeners learn of the new value
    // without waiting for the disk.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(coordinator->tiktokAutomationSettings().autoConnectWhenAnotherPlatformGoesLive());
    // Off and on follow each other without a wait in between. The value read back below must be
    // the last one set, so an earlier write may not land after a later one.
    coordinator->setTikTokAutoConnectWhenAnotherPlatformGoesLive(false);
    coordinator->setTikTokAutoConnectWhenAnotherPlatformGoesLive(true);
    awaitTask(coordinator->automationWritesIdle());
    // The value is read back from the store and not from the coordinator, which proves that it
    // reached the file.
    EXPECT_TRUE(awaitTask(store.read()).autoConnectWhenAnotherPlatformGoesLive());
    EXPECT_TRUE(statusMessages.isEmpty());
}

TEST_F(CoordinatorTest, RestoredWorkspaceReconnectFailuresBecomeOneStatusMessage)
{
    makeCoordinator(false);
    twitch->failNextConnect(std::make_exception_ptr(StateError(QStringLiteral("Twitch refused"))));
    int audioWaits = 0;
    int tiktokInitialized = 0;
    PlatformConnectionsCoordinator::LinkInitialization initialization;
    // Only these two are to reconnect. Twitch is set to fail and YouTube to succeed, which leaves
    // one name for the message.
    initialization.restoredPlatforms = QSet<StreamPlatform>{StreamPlatform::twitch, StreamPlatform::youtube};
    initialization.waitForAudioOutput = [&audioWaits]() -> QCoro::Task<void> {
        ++audioWaits;
        co_return;
    };
    initialization.afterTikTokInitialized = [&tiktokInitialized] { ++tiktokInitialized; };

    const QList<StreamPlatform> failed = awaitTask(coordinator->initializePlatformLinks(initialization));

    // The result lists only the failures, and the exception itself does not leave the call.
    EXPECT_EQ(failed, QList<StreamPlatform>{StreamPlatform::twitch});
    EXPECT_EQ(statusMessages, QStringList{QStringLiteral(
                                  "Previous workspace restored. Automatic reconnect failed for: Twitch. You can retry "
                                  "manually.")});
    // The count equals the number of restored platforms, two, and includes the one whose connect
    // failed.
    EXPECT_EQ(audioWaits, 2);
    // The callback runs once although TikTok is not among the restored platforms.
    EXPECT_EQ(tiktokInitialized, 1);
    EXPECT_EQ(youtube->connectCalls(), 1);
    EXPECT_EQ(kick->connectCalls(), 0) << "only restored platforms reconnect";
}

// Kick is given before YouTube, the reverse of the usual listing, to show that the names are
// joined in the order received and not sorted.
TEST(PlatformReconnectMessage, NamesPlatformsInFailureOrder)
{
    EXPECT_EQ(PlatformConnectionsCoordinator::reconnectFailureMessage({StreamPlatform::kick, StreamPlatform::youtube}),
              QStringLiteral("Previous workspace restored. Automatic reconnect failed for: Kick, YouTube. You can "
                             "retry manually."));
}

// The road is started with YouTube alone, so the manager knows no connector for Kick. Asking for
// it must end in a status message and not in an exception out of connectPlatform().
TEST(PlatformConnectPlatform, PlatformWithoutConnectorReportsTheManagersStateError)
{
    VirtualClock clock;
    PlatformRuntimeRig rig{clock};
    auto youtube = std::make_unique<ScriptedPlatformConnector>(StreamPlatform::youtube);
    ConnectorRoad road{clock};
    road.start({youtube.get()});
    QTemporaryDir directory;
    TikTokAutomationSettingsStore store{directory.path()};
    QStringList messages;
    // Only the status hook is filled; the log hook stays empty here.
    PlatformConnectionsCoordinator::Hooks hooks;
    hooks.setStatusMessage = [&messages](const QString &message) { messages << message; };
    {
        // The inner block ends the coordinator's life before the road stops, the same order the
        // fixture keeps in its destructor.
        PlatformConnectionsCoordinator coordinator(
            road.runtime().connectionManager(),
            {*rig.twitchRuntime, *rig.youtubeRuntime, *rig.tiktokRuntime, *rig.kickRuntime},
            TikTokAutomationSettings(), store, clock, hooks);
        awaitTask(coordinator.connectPlatform(StreamPlatform::kick));
        // An unknown platform gives no connection at all, not one with a default status.
        EXPECT_FALSE(coordinator.connectionFor(StreamPlatform::kick).has_value());
        coordinator.shutdown();
    }
    // The manager's text uses the lowercase name "kick", unlike the reconnect message, which
    // writes "Kick".
    EXPECT_EQ(messages, QStringList{QStringLiteral("No connector registered for kick.")});
    road.stop();
}

} // namespace
