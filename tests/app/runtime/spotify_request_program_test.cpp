// A Spotify search from chat in the program: the account's core on the fake
// product service (chat enters through the Twitch connector's event road),
// the program's developer-mode switch, and the Spotify desktop program as an
// MPRIS player on a private session bus and the desktop's handler of
// "spotify:" addresses.

#include "desktop_core_fixture.h"

#include "core/platform/application/platform_connection_manager.h"
#include "core/platform/domain/platform_connector.h"
#include "core/runtime/lumora_core_runtime.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music/data/mpris_spotify_desktop_control.h"

#include "core/auth/domain/system_browser.h"
#include "support/fake_mpris_player.h"
#include "support/fake_spotify_service.h"
#include "support/test_events.h"

using namespace std::chrono_literals;

namespace {

// The desktop's handler of "spotify:" addresses: the Spotify program, which
// opens what it is handed.
class SpotifyAddressHandler final : public SystemBrowser {
public:
    bool open(const QUrl &url) override
    {
        opened << url.toString();
        if (onOpen)
            onOpen(url.toString());
        return true;
    }
    QStringList opened;
    std::function<void(const QString &uri)> onOpen;
};

class SpotifyRequestInTheProgram : public DesktopCoreTest {
protected:
    void SetUp() override
    {
        QString failure;
        if (!bus.start(&failure))
            GTEST_SKIP() << failure.toStdString();
        mpris = bus.startPlayer();
        DesktopCoreEnvironment env = environment();
        env.developerMode = [this] { return developerMode; };
        env.spotifyDesktop = [this] { return std::make_unique<MprisSpotifyDesktopControl>(bus.client(), addresses); };
        core = awaitTask(DesktopCoreController::create(std::move(env), auth, QStringLiteral("en")));
        // The link status is read in the background at start.
        ASSERT_TRUE(advanceUntil([this] { return core->spotifyRequests().isLinked(); }));
    }

    void TearDown() override
    {
        if (core) {
            awaitTask(core->shutdown());
            core.reset();
        }
        settle();
    }

    // Moves the program's clock in small steps, letting each step's work run.
    void advance(std::chrono::milliseconds by)
    {
        for (auto left = by; left > 0ms; left -= std::min(left, 50ms)) {
            clock.advance(std::min(left, 50ms));
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        }
    }

    // The program's clock moves on in steps while the answers of the fake
    // service (real sockets) get a moment to arrive after each.
    bool advanceUntil(const std::function<bool()> &done, std::chrono::seconds limit = 60s)
    {
        for (auto waited = 0ms; waited < limit; waited += 50ms) {
            if (done())
                return true;
            advance(50ms);
            waitUntil(done, 20);
        }
        return done();
    }

    // A chat message as the Twitch connector hands it to the event road.
    void say(const QString &viewer, const QString &text)
    {
        ++messages;
        PlatformConnector &twitch = core->runtime().connectionManager().connectorFor(StreamPlatform::twitch);
        Q_EMIT twitch.eventEmitted(test_events::chat(StreamPlatform::twitch, QStringLiteral("m%1").arg(messages), text,
                                                     std::nullopt, viewer, clock.now()));
    }

    MusicRequestCoordinator &coordinator() const { return *core->musicCoordinator(); }
    SpotifySongRequestController &requests() const { return core->spotifyRequests(); }
    QString trace() const { return coordinator().debugTrace().join(QLatin1Char('\n')); }

    std::optional<SpotifySongRequestStatus> statusOf(const QString &trackId) const
    {
        for (const SpotifySongRequest &request : requests().requests()) {
            if (request.track().id == trackId)
                return request.status();
        }
        return std::nullopt;
    }

    PrivateSessionBus bus;
    SpotifyAddressHandler addresses;
    FakeMprisPlayer *mpris = nullptr;
    FakeSpotifyService spotify{server};
    bool developerMode = false;
    std::unique_ptr<DesktopCoreController> core;
    int messages = 0;
};

} // namespace

TEST_F(SpotifyRequestInTheProgram, AChatSearchPlaysOnSpotifyAndWakesTheSleepingDesktopPlayer)
{
    const QString first = QStringLiteral("4uLU6hMCjMI75M1A2tKUQC");
    const QString second = QStringLiteral("7ouMYWpwJ422jRcDASZB7P");

    // Outside developer mode a search from chat is no request.
    // The message reaches the coordinator through the event road, whose
    // storage thread runs in real time: wait until it has been turned away.
    say(QStringLiteral("ann"), QStringLiteral("!play never gonna give you up"));
    ASSERT_TRUE(advanceUntil([&] {
        return trace().contains(
            QStringLiteral("spotify request ignored because Spotify is disabled or developer mode is off"));
    })) << trace().toStdString();
    EXPECT_EQ(spotify.count("GET", "search"), 0);

    // With the program's developer mode on, the same search is queued and
    // started on the streamer's device through the product API.
    developerMode = true;
    say(QStringLiteral("ann"), QStringLiteral("!play never gonna give you up"));
    ASSERT_TRUE(advanceUntil([&] { return statusOf(first) == SpotifySongRequestStatus::playing; })) << trace().toStdString();
    EXPECT_EQ(spotify.count("GET", "search"), 1);
    ASSERT_EQ(spotify.count("POST", "play"), 1);
    EXPECT_EQ(fromJsonString(spotify.requestsTo("POST", "play").first().json().value("uri", std::string())),
              QStringLiteral("spotify:track:") + first);

    // The streamer moves on and the device falls asleep: the next search
    // cannot start through the service, so the desktop program opens it.
    awaitTask(coordinator().skipCurrent());
    spotify.status = FakeSpotifyService::linkedStatus(Json::array());
    spotify.playback = Json::object();
    spotify.enqueue("POST", "play", FakeResponse::json(404, Json{{"message", "No active device"}}));
    spotify.searchTrack = FakeSpotifyService::track(second, 150000);
    addresses.onOpen = [&](const QString &uri) {
        Json track = spotify.searchTrack;
        track["uri"] = toJsonString(uri);
        spotify.setPlaying(track, true, 300);
    };
    say(QStringLiteral("bob"), QStringLiteral("!play take on me"));
    ASSERT_TRUE(advanceUntil([&] { return !addresses.opened.isEmpty(); })) << trace().toStdString();
    EXPECT_EQ(addresses.opened, QStringList{QStringLiteral("spotify:track:") + second});
    ASSERT_TRUE(advanceUntil([&] { return statusOf(second) == SpotifySongRequestStatus::playing; }))
        << trace().toStdString();
    EXPECT_EQ(statusOf(first), SpotifySongRequestStatus::skipped);
}
