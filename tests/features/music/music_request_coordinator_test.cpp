#include "features/music_links/application/music_link_request_controller.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music_links/data/music_link_api.h"
#include "features/music/data/spotify_prototype_api.h"

#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/platform_user.h"

#include "music_test_requests.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

QCoro::Task<QString> musicTestToken(bool) { co_return QStringLiteral("token"); }

// A coordinator over real controllers and files in a temporary folder.
class MusicCoordinatorFixture : public testing::Test {
protected:
    void build(MusicRequestSettings settings = {}, QList<SpotifySongRequest> spotifyHistory = {},
               QList<MusicLinkRequest> linkHistory = {}, MusicLinkSettings linkSettings = {})
    {
        spotify = std::make_unique<SpotifySongRequestController>(
            spotifyApi, SpotifyRequestStoredState{{}, std::move(spotifyHistory)}, SpotifyRequestStore(folder.path()),
            clock);
        links = std::make_unique<MusicLinkRequestController>(
            linkApi, MusicLinkStoredState{linkSettings, std::move(linkHistory)}, MusicLinkRequestStore(folder.path()),
            clock);
        coordinator = std::make_unique<MusicRequestCoordinator>(
            [this](const PlatformUser &user) { return user.platformUserId() != blockedViewer; }, bus,
            std::move(settings), *links, MusicRequestSettingsStore(folder.path()), *spotify);
    }

    QTemporaryDir folder;
    VirtualClock clock;
    UnifiedEventBus bus;
    QString blockedViewer = QStringLiteral("blocked");
    SpotifyPrototypeApi spotifyApi{musicTestToken, QStringLiteral("http://127.0.0.1:1/api")};
    MusicLinkApi linkApi{musicTestToken, QStringLiteral("http://127.0.0.1:1/api")};
    std::unique_ptr<SpotifySongRequestController> spotify;
    std::unique_ptr<MusicLinkRequestController> links;
    std::unique_ptr<MusicRequestCoordinator> coordinator;
};

Json demoMusicItem(const char *id)
{
    return Json{{"id", id},
                {"status", "queued"},
                {"provider", "spotify"},
                {"requester", Json{{"userKey", "twitch:1"}, {"displayName", "Ann"}}},
                {"actionBy", nullptr}};
}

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

TEST_P(MusicCommandText, MatchesTheSharedCommands)
{
    build(MusicRequestSettings().copyWith({.requestCommand = QStringLiteral("!SR")}));
    EXPECT_EQ(coordinator->isMusicCommandText(QString::fromUtf8(GetParam().text)), GetParam().isCommand);
}

INSTANTIATE_TEST_SUITE_P(Commands, MusicCommandText,
                         testing::Values(MusicCommandCase{"!sr", true}, MusicCommandCase{"  !SR  ", true},
                                         MusicCommandCase{"!sr https://youtu.be/x", true},
                                         MusicCommandCase{"!sr\tsong", true}, MusicCommandCase{"!srx", false},
                                         MusicCommandCase{"!revoke", true}, MusicCommandCase{"!skip now", true},
                                         MusicCommandCase{"please !skip", false}, MusicCommandCase{"!play", false},
                                         MusicCommandCase{"", false}, MusicCommandCase{"!", false}));

TEST_F(MusicCoordinatorFixture, PerViewerPolicyDecidesWhoMayRequest)
{
    build();
    EXPECT_TRUE(coordinator->allowsRequestsFrom(PlatformUser(StreamPlatform::twitch, QStringLiteral("ann"), QStringLiteral("Ann"))));
    EXPECT_FALSE(coordinator->allowsRequestsFrom(PlatformUser(StreamPlatform::twitch, blockedViewer, QStringLiteral("B"))));
}

TEST_F(MusicCoordinatorFixture, UpdateSettingsPublishesWritesAndMirrorsTheSharedSpotifyFields)
{
    build();
    QSignalSpy revisions(coordinator.get(), &MusicRequestCoordinator::settingsRevisionChanged);
    QSignalSpy states(coordinator.get(), &MusicRequestCoordinator::stateChanges);
    awaitTask(coordinator->updateSettings(
        coordinator->settings().copyWith({.skipCommand = QStringLiteral("next song"), .showWorkspacePanel = false})));
    EXPECT_EQ(coordinator->settingsRevision(), 1);
    EXPECT_EQ(coordinator->settings().skipCommand(), QStringLiteral("!next"));
    EXPECT_EQ(revisions.count(), 1);
    EXPECT_GE(states.count(), 1);
    const std::optional<MusicRequestSettings> stored = awaitTask(MusicRequestSettingsStore(folder.path()).read());
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->showWorkspacePanel());
    EXPECT_EQ(spotify->settings().skipCommand(), QStringLiteral("!next"));
    EXPECT_FALSE(awaitTask(SpotifyRequestStore(folder.path()).read()).settings.showWorkspacePanel());

    // The same settings again change nothing.
    const qsizetype published = states.count();
    awaitTask(coordinator->updateSettings(coordinator->settings().copyWith({.skipCommand = QStringLiteral("!next")})));
    EXPECT_EQ(coordinator->settingsRevision(), 1);
    EXPECT_EQ(revisions.count(), 1);
    EXPECT_EQ(states.count(), published);
}

TEST_F(MusicCoordinatorFixture, FirstRunWritesTheSettingsAndARestoredQueueWaitsPaused)
{
    build(MusicRequestSettings().copyWith({.queueLimit = 30}), {},
          {linkTestRequest(QStringLiteral("l1"), SpotifySongRequestStatus::queued, 100)});
    awaitTask(coordinator->initialize(true));
    EXPECT_EQ(awaitTask(MusicRequestSettingsStore(folder.path()).read())->queueLimit(), 30);
    EXPECT_FALSE(coordinator->hasManagedPlayback());
    EXPECT_TRUE(coordinator->playbackPaused());
    const Json state = coordinator->widgetState(false, true, 8);
    EXPECT_EQ(state["nowPlaying"]["id"], "l1");
    EXPECT_EQ(state["nowPlaying"]["status"], "paused");
    EXPECT_TRUE(state["queue"].empty());
    EXPECT_EQ(state["queueLength"], 0);

    awaitTask(coordinator->togglePlaybackPause());
    EXPECT_FALSE(coordinator->playbackPaused());
    EXPECT_EQ(coordinator->widgetState(false, true, 8)["nowPlaying"]["status"], "starting");
}

TEST_F(MusicCoordinatorFixture, DemoSnapshotStandsInForTheQueueUntilCleared)
{
    build({}, {}, {linkTestRequest(QStringLiteral("real"), SpotifySongRequestStatus::queued, 100)});
    awaitTask(coordinator->initialize(false));
    awaitTask(coordinator->togglePlaybackPause()); // the streamer resumed the restored queue
    ASSERT_FALSE(coordinator->playbackPaused());
    QSignalSpy states(coordinator.get(), &MusicRequestCoordinator::stateChanges);

    coordinator->setDemoSnapshot(demoMusicSnapshot());
    EXPECT_EQ(states.count(), 1);
    EXPECT_TRUE(coordinator->hasManagedPlayback());
    EXPECT_FALSE(coordinator->playbackPaused());
    EXPECT_EQ(coordinator->queuedCount(), 3);

    const Json hidden = coordinator->widgetState(false, false, 2);
    EXPECT_EQ(hidden["nowPlaying"]["status"], "playing");
    EXPECT_FALSE(hidden["nowPlaying"].contains("requester"));
    EXPECT_EQ(musicItemIds(hidden["queue"]), (QStringList{QStringLiteral("q1"), QStringLiteral("q2")}));
    EXPECT_FALSE(hidden["queue"][0].contains("requester"));
    EXPECT_TRUE(hidden["history"].empty());
    EXPECT_EQ(hidden["queueLength"], 3);
    EXPECT_EQ(hidden["linked"], true);

    const Json panel = coordinator->widgetState(true, true, 1, 10);
    EXPECT_EQ(musicItemIds(panel["queue"]).size(), 3);
    EXPECT_EQ(musicItemIds(panel["history"]), QStringList{QStringLiteral("h1")});
    EXPECT_TRUE(panel["queue"][0].contains("requester"));

    awaitTask(coordinator->togglePlaybackPause());
    EXPECT_TRUE(coordinator->demoSnapshot()->paused);
    EXPECT_EQ(coordinator->widgetState(false, true, 8)["nowPlaying"]["status"], "paused");

    coordinator->clearDemoSnapshot();
    EXPECT_FALSE(coordinator->demoSnapshot().has_value());
    // Nothing plays and a real queue exists: it comes back staged, paused.
    EXPECT_TRUE(coordinator->playbackPaused());
    EXPECT_EQ(coordinator->widgetState(false, true, 8)["nowPlaying"]["id"], "real");
    const int published = static_cast<int>(states.count());
    coordinator->clearDemoSnapshot();
    EXPECT_EQ(states.count(), published);
}

TEST_F(MusicCoordinatorFixture, LiveStateMergesBothProvidersByOrderKey)
{
    build({}, {spotifyTestRequest(QStringLiteral("s-head"), SpotifySongRequestStatus::queued, 100),
               spotifyTestRequest(QStringLiteral("s-late"), SpotifySongRequestStatus::queued, 400),
               spotifyTestRequest(QStringLiteral("s-old"), SpotifySongRequestStatus::played, 10, UtcTime::fromMicros(50))},
          {linkTestRequest(QStringLiteral("l-same"), SpotifySongRequestStatus::queued, 100),
           linkTestRequest(QStringLiteral("l-mid"), SpotifySongRequestStatus::queued, 300),
           linkTestRequest(QStringLiteral("l-ended"), SpotifySongRequestStatus::skipped, 20)},
          MusicLinkSettings().copyWith({.allowYouTube = false, .allowVk = false, .allowYandex = false}));
    const Json state = coordinator->widgetState(true, false, 10);
    // Equal keys: the Spotify head starts first.
    EXPECT_EQ(state["nowPlaying"]["id"], "s-head");
    EXPECT_EQ(state["nowPlaying"]["status"], "starting");
    EXPECT_EQ(state["nowPlaying"]["track"]["providerLabel"], "Spotify");
    EXPECT_EQ(musicItemIds(state["queue"]),
              (QStringList{QStringLiteral("l-same"), QStringLiteral("l-mid"), QStringLiteral("s-late")}));
    EXPECT_EQ(state["queueLength"], 3);
    // A request without an end time sorts by its request time.
    EXPECT_EQ(musicItemIds(state["history"]), (QStringList{QStringLiteral("s-old"), QStringLiteral("l-ended")}));
    EXPECT_EQ(state["linked"], false);

    const Json &link = state["queue"][0];
    EXPECT_FALSE(link.contains("requester"));
    EXPECT_EQ(link["provider"], "vk");
    EXPECT_EQ(link["track"]["artists"], Json::array({"Band l-same"}));
    EXPECT_EQ(link["track"]["album"], "VK Music");
    EXPECT_EQ(link["track"]["id"], "https://vk.example/audiol-same");

    EXPECT_EQ(musicItemIds(coordinator->widgetState(false, true, 1)["queue"]), QStringList{QStringLiteral("l-same")});
}

TEST_F(MusicCoordinatorFixture, DisposedCoordinatorPublishesNothing)
{
    build();
    QSignalSpy changes(coordinator.get(), &MusicRequestCoordinator::changed);
    coordinator->dispose();
    coordinator->dispose();
    coordinator->setDemoSnapshot(demoMusicSnapshot());
    awaitTask(links->updateSettings(MusicLinkSettings().copyWith({.allowVk = false})));
    EXPECT_EQ(changes.count(), 0);
}
