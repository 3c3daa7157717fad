#pragma once

// The link player over the real coordinator with Qt WebEngine pages and the
// libmpv player, against the fixture pages on 127.0.0.1: the fixture the
// real-engine test files share. Each case runs in its own process (the web
// view environment is the process's).

#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music/data/spotify_prototype_api.h"
#include "features/music_links/application/music_link_player_state.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music_links/application/music_link_web_view.h"
#include "features/music_links/data/music_link_api.h"
#include "features/music_links/data/mpv_music_link_media_player.h"
#include "features/music_links/data/yandex_music_stream_source.h"
#include "features/music_links/presentation/desktop_music_link_backends.h"
#include "features/music_links/presentation/web_engine_music_link_web_view.h"
#include "ui/webview/webview_environment_bootstrap.h"

#include "core/events/application/unified_event_bus.h"

#include "real_time_pump.h"

#include "support/await_task.h"
#include "support/fake_spotify_desktop_control.h"
#include "support/fake_music_link_pages.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

QCoro::Task<QString> webEngineTestToken(bool) { co_return QStringLiteral("token"); }

class FixtureYandexStreams final : public YandexMusicStreamSource {
public:
    QCoro::Task<PlaybackSource> playbackSource(QString) override { co_return PlaybackSource{address, false}; }
    bool hasToken() const override { return true; }
    QString address;
};

// The web engine's profile folder: the engine keeps its one profile for the
// process and writes its cache when the application ends, so the folder is
// the process's and goes after the application (a case's own folder would be
// made again by that last write).
inline QString engineStorage()
{
    static const QTemporaryDir storage;
    return storage.path();
}

// The link player over the real coordinator with Qt WebEngine pages and the
// libmpv player (no audio output), against the fixture pages.
class LinkPlayerEngineFixture : public testing::Test {
protected:
    void SetUp() override
    {
        WebviewEnvironmentBootstrap::setStorageDirectory(engineStorage());
        awaitTask(WebviewEnvironmentBootstrap::ensureReady(), 60'000);
        if (!WebviewEnvironmentBootstrap::profile())
            GTEST_SKIP() << "The web engine cannot start here: no browser profile was prepared.";
    }

    void start(MusicLinkTrack track, MusicLinkWebViews views = webEngineMusicLinkWebViews())
    {
        spotify = std::make_unique<SpotifySongRequestController>(spotifyApi, spotifyDesktop, SpotifyRequestStoredState{},
                                                                 SpotifyRequestStore(folder.path()), clock);
        linkApi.setYandexStreamSource(&yandex);
        MusicLinkRequest queued(QStringLiteral("r1"), std::move(track),
                                SpotifySongRequester{QStringLiteral("twitch:ann"), QStringLiteral("Ann"),
                                                     StreamPlatform::twitch, std::nullopt},
                                clock.now(), SpotifySongRequestStatus::queued);
        links = std::make_unique<MusicLinkRequestController>(
            linkApi, MusicLinkStoredState{MusicLinkSettings(), {queued}}, MusicLinkRequestStore(folder.path()), clock);
        coordinator = std::make_unique<MusicRequestCoordinator>(
            [](const PlatformUser &) { return true; }, bus, MusicRequestSettings(), *links,
            MusicRequestSettingsStore(folder.path()), *spotify, clock);
        awaitTask(coordinator->initialize(false));
        awaitTask(coordinator->setPlaybackPaused(false));
        MusicLinkPlayerState::Options options;
        options.apiBaseUrl = pages.url(QStringLiteral("/")).toString();
        options.vkSite.nationalMobile = pages.url(QStringLiteral("/"));
        options.vkSite.internationalMobile = pages.url(QStringLiteral("/"));
        options.streamPolicy = BrowserAddressPolicy::development;
        options.translate = [](const QString &key) { return key; };
        if (scriptLimit)
            options.scriptLimit = *scriptLimit;
        if (overrunGrace)
            options.overrunGrace = *overrunGrace;
        MpvMusicLinkMediaPlayer::Options media;
        media.audioOutput = QStringLiteral("null");
        media.networkProtocols = QStringLiteral("http,tcp");
        backends = std::make_unique<DesktopMusicLinkBackends>(std::move(views), media);
        state = std::make_unique<MusicLinkPlayerState>(clock, *backends, options);
        state->setServices(coordinator.get(), links.get());
        state->attach();
    }

    void TearDown() override
    {
        if (state) {
            state->detach();
            pumpUntil([] { return false; }, 300);
            state.reset();
        }
        if (coordinator)
            coordinator->dispose();
    }

    bool pumpUntil(const std::function<bool()> &done, int limitMs = 60'000) { return pump.until(done, limitMs); }

    SpotifySongRequestStatus status() const { return links->requests().first().status(); }
    std::optional<QString> error() const { return links->requests().first().error(); }
    bool traced(const QString &part) const
    {
        const QStringList lines = coordinator->debugTrace();
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(part); });
    }

    // The player's limits when a test sets them before start(). The pages'
    // answers take real time, and some tests move the clock past waits: a
    // script limit longer than any such move keeps their scripts in time.
    std::optional<Clock::Duration> scriptLimit = std::chrono::seconds(30);
    std::optional<Clock::Duration> overrunGrace;
    QTemporaryDir folder;
    VirtualClock clock;
    RealTimePump pump{clock};
    UnifiedEventBus bus;
    FakeMusicLinkPages pages;
    SpotifyPrototypeApi spotifyApi{webEngineTestToken, QStringLiteral("http://127.0.0.1:1/api"), clock};
    FakeSpotifyDesktopControl spotifyDesktop;
    MusicLinkApi linkApi{webEngineTestToken, QStringLiteral("http://127.0.0.1:1/api"), clock};
    FixtureYandexStreams yandex;
    std::unique_ptr<DesktopMusicLinkBackends> backends;
    std::unique_ptr<SpotifySongRequestController> spotify;
    std::unique_ptr<MusicLinkRequestController> links;
    std::unique_ptr<MusicRequestCoordinator> coordinator;
    std::unique_ptr<MusicLinkPlayerState> state;
};

MusicLinkTrack youtubeFixtureTrack(const QString &mode, int seconds = 20)
{
    MusicLinkTrack track;
    track.provider = MusicLinkProvider::youtube;
    track.canonicalUrl = QStringLiteral("https://www.youtube.com/watch?v=fixture");
    track.playerPath = QStringLiteral("youtube/player?duration=%1&mode=").arg(seconds) + mode;
    track.durationMs = seconds * 1000;
    return track;
}

MusicLinkTrack vkFixtureTrack()
{
    MusicLinkTrack track;
    track.provider = MusicLinkProvider::vk;
    track.canonicalUrl = QStringLiteral("https://vk.ru/audio-2001_77");
    track.durationMs = 10500;
    return track;
}

} // namespace
