#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music/data/spotify_prototype_api.h"
#include "features/music_links/application/music_link_player_state.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music_links/application/music_link_web_view.h"
#include "features/music_links/application/vk_music_browser_session_controller.h"
#include "features/music_links/data/music_link_api.h"
#include "features/music_links/data/mpv_music_link_media_player.h"
#include "features/music_links/data/yandex_music_stream_source.h"
#include "features/music_links/presentation/web_engine_browser_cookies.h"
#include "features/music_links/presentation/web_engine_music_link_backends.h"
#include "ui/webview/webview_environment.h"

#include "core/events/application/unified_event_bus.h"

#include "support/await_task.h"
#include "support/fake_spotify_desktop_control.h"
#include "support/fake_music_link_pages.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

// Each case runs in its own process (the web view environment is the process's).

namespace {

QCoro::Task<QString> webEngineTestToken(bool) { co_return QStringLiteral("token"); }

class FixtureYandexStreams final : public YandexMusicStreamSource {
public:
    QCoro::Task<PlaybackSource> playbackSource(QString) override { co_return PlaybackSource{address, false}; }
    bool hasToken() const override { return true; }
    QString address;
};

// The link player over the real coordinator with Qt WebEngine pages and the
// libmpv player (no audio output), against the fixture pages.
class LinkPlayerEngineFixture : public testing::Test {
protected:
    void SetUp() override
    {
        WebviewEnvironment::setStorageDirectory(storage.path());
        awaitTask(WebviewEnvironment::ensureReady(), 60'000);
        if (!WebviewEnvironment::profile())
            GTEST_SKIP() << "The web engine cannot start here: no browser profile was prepared.";
    }

    void start(MusicLinkTrack track)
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
        MpvMusicLinkMediaPlayer::Options media;
        media.audioOutput = QStringLiteral("null");
        media.networkProtocols = QStringLiteral("http,tcp");
        backends = std::make_unique<WebEngineMusicLinkBackends>(media);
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

    // Turns the event loop, and the virtual clock about as fast as real time,
    // until the condition holds (one generous hang limit).
    bool pumpUntil(const std::function<bool()> &done, int limitMs = 60'000)
    {
        QElapsedTimer real;
        real.start();
        while (!done()) {
            if (real.elapsed() > limitMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            const auto target = std::chrono::milliseconds(real.elapsed());
            if (target > virtualElapsed) {
                clock.advance(target - virtualElapsed);
                virtualElapsed = target;
            }
        }
        return true;
    }

    SpotifySongRequestStatus status() const { return links->requests().first().status(); }
    std::optional<QString> error() const { return links->requests().first().error(); }
    bool traced(const QString &part) const
    {
        const QStringList lines = coordinator->debugTrace();
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(part); });
    }

    QTemporaryDir storage;
    QTemporaryDir folder;
    VirtualClock clock;
    std::chrono::milliseconds virtualElapsed{0};
    UnifiedEventBus bus;
    FakeMusicLinkPages pages;
    SpotifyPrototypeApi spotifyApi{webEngineTestToken, QStringLiteral("http://127.0.0.1:1/api"), clock};
    FakeSpotifyDesktopControl spotifyDesktop;
    MusicLinkApi linkApi{webEngineTestToken, QStringLiteral("http://127.0.0.1:1/api"), clock};
    FixtureYandexStreams yandex;
    std::unique_ptr<WebEngineMusicLinkBackends> backends;
    std::unique_ptr<SpotifySongRequestController> spotify;
    std::unique_ptr<MusicLinkRequestController> links;
    std::unique_ptr<MusicRequestCoordinator> coordinator;
    std::unique_ptr<MusicLinkPlayerState> state;
};

MusicLinkTrack youtubeFixtureTrack(const QString &mode)
{
    MusicLinkTrack track;
    track.provider = MusicLinkProvider::youtube;
    track.canonicalUrl = QStringLiteral("https://www.youtube.com/watch?v=fixture");
    track.playerPath = QStringLiteral("youtube/player?duration=20&mode=") + mode;
    track.durationMs = 20000;
    return track;
}

} // namespace

TEST_F(LinkPlayerEngineFixture, TheHostedYouTubePagePlaysToItsVerifiedEndAndForgedMessagesAreIgnored)
{
    start(youtubeFixtureTrack(QStringLiteral("forged")));
    ASSERT_TRUE(pumpUntil([this] { return status() != SpotifySongRequestStatus::playing; }))
        << coordinator->debugTrace().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(status(), SpotifySongRequestStatus::played) << error().value_or(QString()).toStdString();
    EXPECT_TRUE(traced(QStringLiteral("player web ready provider=youtube request=r1 source=lumora-youtube-wrapper-v2")));
    EXPECT_TRUE(traced(QStringLiteral("player playing request=r1")));
    EXPECT_TRUE(traced(QStringLiteral("youtube completed request=r1 reason=timeline")));
    // Neither the page's own forged message nor the frame's failed the request.
    EXPECT_FALSE(traced(QStringLiteral("failed request=r1")));
    EXPECT_EQ(pages.server().requestsTo("GET", QStringLiteral("/youtube/player")).size(), 1);
}

TEST_F(LinkPlayerEngineFixture, AYouTubePageErrorFailsTheRequestOnceVerifiedAsPlainText)
{
    start(youtubeFixtureTrack(QStringLiteral("error")));
    ASSERT_TRUE(pumpUntil([this] { return status() != SpotifySongRequestStatus::playing; }));
    EXPECT_EQ(status(), SpotifySongRequestStatus::failed);
    EXPECT_EQ(error(), QStringLiteral("Link player error 150."));
}

TEST_F(LinkPlayerEngineFixture, AVkPagePlaysOnlyTheExactRowWithTheMobileAgentAndEnds)
{
    MusicLinkTrack track;
    track.provider = MusicLinkProvider::vk;
    track.canonicalUrl = QStringLiteral("https://vk.ru/audio-2001_77");
    track.durationMs = 10500;
    start(track);
    ASSERT_TRUE(pumpUntil([this] { return status() != SpotifySongRequestStatus::playing; }))
        << coordinator->debugTrace().join(QLatin1Char('\n')).toStdString();
    const QString trace = coordinator->debugTrace().join(QLatin1Char('\n'));
    if (status() == SpotifySongRequestStatus::failed && error()->contains(QStringLiteral("did not start playback")))
        GTEST_SKIP() << "Media cannot play in this web engine: " << trace.toStdString();
    EXPECT_EQ(status(), SpotifySongRequestStatus::played) << trace.toStdString();
    EXPECT_TRUE(traced(QStringLiteral("vk bridge exactPlayDispatch request=r1")));
    EXPECT_TRUE(traced(QStringLiteral("web playing provider=vk request=r1")));
    // The track's details came from its row, as plain text.
    EXPECT_EQ(links->requests().first().track().title, QStringLiteral("Fixture & Song"));
    EXPECT_EQ(links->requests().first().track().author, QStringLiteral("Fixture Band"));
    const QList<RecordedRequest> requests = pages.server().requestsTo("GET", QStringLiteral("/audio-2001_77"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests.first().header("User-Agent").contains("Android 13; Pixel 7"));
}

TEST_F(LinkPlayerEngineFixture, YandexMusicStreamsPlayThroughMpvToTheirEnd)
{
    yandex.address = pages.url(QStringLiteral("/clip.wav?seconds=0.6")).toString();
    MusicLinkTrack track;
    track.provider = MusicLinkProvider::yandex;
    track.canonicalUrl = QStringLiteral("https://music.yandex.ru/track/1");
    track.providerItemId = QStringLiteral("1");
    start(track);
    ASSERT_TRUE(pumpUntil([this] { return status() != SpotifySongRequestStatus::playing; }))
        << coordinator->debugTrace().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(status(), SpotifySongRequestStatus::played) << error().value_or(QString()).toStdString();
    EXPECT_TRUE(traced(QStringLiteral("yandex completed request=r1")));
    EXPECT_TRUE(traced(QStringLiteral("yandex audio sync reason=after-open pass=now request=r1 desired=100")));
}

TEST_F(LinkPlayerEngineFixture, AYandexStreamThatCannotLoadFailsTheRequest)
{
    yandex.address = pages.url(QStringLiteral("/missing.mp3")).toString();
    MusicLinkTrack track;
    track.provider = MusicLinkProvider::yandex;
    track.canonicalUrl = QStringLiteral("https://music.yandex.ru/track/1");
    track.providerItemId = QStringLiteral("1");
    start(track);
    ASSERT_TRUE(pumpUntil([this] { return status() != SpotifySongRequestStatus::playing; }));
    EXPECT_EQ(status(), SpotifySongRequestStatus::failed);
    EXPECT_TRUE(error()->startsWith(QStringLiteral("Yandex Music playback failed: "))) << error()->toStdString();
}

TEST(MpvMusicLinkMediaPlayerTest, OpensOnlyTheProtocolsItWasGiven)
{
    FakeMusicLinkPages pages;
    // The default player knows https (and what it runs on) only: plain http is refused.
    MpvMusicLinkMediaPlayer player(MpvMusicLinkMediaPlayer::Options{QStringLiteral("null")});
    std::optional<QString> failure;
    QObject::connect(&player, &MusicLinkMediaPlayer::errorOccurred, &player,
                     [&failure](const QString &text) { failure = text; });
    awaitTask(player.open(pages.url(QStringLiteral("/clip.wav?seconds=1"))));
    awaitTask(player.play());
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }, 30'000));
    EXPECT_TRUE(pages.server().requestsTo("GET", QStringLiteral("/clip.wav")).isEmpty());
    awaitTask(player.dispose());
}

TEST(VkBrowserSessionEngineTest, ACookieSetOnTheSiteConnectsAndDisconnectDeletesIt)
{
    QTemporaryDir storage;
    WebviewEnvironment::setStorageDirectory(storage.path());
    awaitTask(WebviewEnvironment::ensureReady(), 60'000);
    if (!WebviewEnvironment::profile())
        GTEST_SKIP() << "The web engine cannot start here: no browser profile was prepared.";
    FakeMusicLinkPages pages;
    VkMusicSite site;
    const QUrl origin = pages.url(QStringLiteral("/"));
    site.sessionOrigins = {QUrl(QStringLiteral("https://vk.invalid")), origin};
    site.signOutOrigins = {origin};
    WebEngineBrowserCookies cookies;
    VkMusicBrowserSessionController session(cookies, site);
    awaitTask(session.refresh());
    EXPECT_EQ(session.state(), VkMusicBrowserSessionState::disconnected);

    QWebEnginePage page(WebviewEnvironment::profile());
    std::optional<bool> loaded;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &page, [&loaded](bool ok) { loaded = ok; });
    page.load(pages.url(QStringLiteral("/session/set")));
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }, 90'000));
    // The cookie store reports the new cookie on its own time.
    ASSERT_TRUE(waitUntil(
        [&] {
            QCoro::Task<bool> test = session.inspect();
            QCoreApplication::processEvents();
            return session.state() == VkMusicBrowserSessionState::connected;
        },
        30'000));
    EXPECT_EQ(session.stateText(), QStringLiteral("VkMusicBrowserSessionState.connected"));

    awaitTask(session.disconnect());
    EXPECT_EQ(session.state(), VkMusicBrowserSessionState::disconnected);
    awaitTask(session.refresh());
    EXPECT_EQ(session.state(), VkMusicBrowserSessionState::disconnected);
}
