// A link request from chat played to its end in the program: the account's
// core on the fake product service (chat enters through the Twitch
// connector's event road), the workspace's link player built and bound to
// the core as the home screen does it, and the
// hosted YouTube page served on 127.0.0.1 playing in Qt WebEngine.

#include "desktop_core_fixture.h"

#include "app/presentation/home/home_link_player.h"
#include "app/web_engine/qt_web_engine_module.h"

#include "../../features/music_links/real_time_pump.h"

#include "core/platform/application/platform_connection_manager.h"
#include "core/platform/domain/platform_connector.h"
#include "core/runtime/lumora_core_runtime.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music_links/application/music_link_player_state.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music_links/data/mpv_music_link_media_player.h"
#include "features/music_links/presentation/music_link_player.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/webview/webview_environment_bootstrap.h"

#include "support/fake_music_link_pages.h"
#include "support/fake_music_link_service.h"
#include "support/test_events.h"

#include <QUrlQuery>

namespace {

class MusicLinkInTheProgram : public DesktopCoreTest {
protected:
    void SetUp() override
    {
        WebviewEnvironmentBootstrap::setStorageDirectory(browserStorage.path());
        awaitTask(WebviewEnvironmentBootstrap::ensureReady(), 60'000);
        if (!WebviewEnvironmentBootstrap::profile())
            GTEST_SKIP() << "The web engine cannot start here: no browser profile was prepared.";
        // The product API resolves each link to the hosted YouTube page of
        // the fixture, short enough to play out in a few seconds.
        server.route("POST", QString::fromLatin1(FakeMusicLinkService::path), [](const RecordedRequest &request) {
            const QString url = fromJsonString(request.json().value("url", std::string()));
            const QString id = QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("v"));
            Json track = FakeMusicLinkService::youtubeTrack(url, id, 3000);
            track["playerPath"] = "youtube/player?duration=3&mode=play";
            return FakeResponse::json(200, track);
        });
        core = create();

        // Hidden in the workspace (no preview): a 1×1 box on a shown window.
        window.resize(400, 300);
        window.show();
        // The player as the home screen builds it, on the fixture pages' address.
        HomeLinkPlayer link = HomeLinkPlayer::build(clock, theme, translator, nullptr, pages.url(QStringLiteral("/")).toString(),
                                                    *core, &webEngine, &window);
        backends = std::move(link.backends);
        player = link.player;
        player->setPreviewVisible(false);
    }

    void TearDown() override
    {
        delete player;
        backends.reset();
        if (core) {
            awaitTask(core->shutdown());
            core.reset();
        }
        settle();
    }

    // A chat message as the Twitch connector hands it to the event road.
    void say(const QString &viewer, const QString &text)
    {
        ++messages;
        PlatformConnector &twitch = core->runtime().connectionManager().connectorFor(StreamPlatform::twitch);
        Q_EMIT twitch.eventEmitted(test_events::chat(StreamPlatform::twitch, QStringLiteral("m%1").arg(messages), text,
                                                     std::nullopt, viewer, clock.now()));
    }

    MusicLinkRequestController &links() const { return *core->musicLinkRequestController(); }
    MusicRequestCoordinator &coordinator() const { return *core->musicCoordinator(); }

    std::optional<SpotifySongRequestStatus> statusOf(const QString &videoId) const
    {
        for (const MusicLinkRequest &request : links().requests()) {
            if (request.track().providerItemId == videoId)
                return request.status();
        }
        return std::nullopt;
    }

    QString trace() const { return coordinator().debugTrace().join(QLatin1Char('\n')); }

    QTemporaryDir browserStorage;
    // The program's web pages, in this process.
    QtWebEngineModule webEngine;
    FakeMusicLinkPages pages;
    LumoraThemeScope theme{clock, translator, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))};
    QWidget window;
    std::unique_ptr<DesktopCoreController> core;
    std::unique_ptr<MusicLinkPlaybackBackends> backends;
    MusicLinkPlayer *player = nullptr;
    RealTimePump pump{clock};
    int messages = 0;
};

} // namespace

TEST_F(MusicLinkInTheProgram, AChatLinkPlaysToItsEndAndTheNextRequestFollows)
{
    // The streamer lets YouTube links in, as the YouTube page's switch does.
    awaitTask(links().updateSettings(links().settings().copyWith({.allowYouTube = true})));

    say(QStringLiteral("ann"), QStringLiteral("!play https://music.youtube.com/watch?v=first"));
    say(QStringLiteral("bob"), QStringLiteral("!play https://music.youtube.com/watch?v=second"));
    ASSERT_TRUE(pump.until([this] { return statusOf(QStringLiteral("second")).has_value(); })) << trace().toStdString();
    ASSERT_EQ(server.requestsTo("POST", QString::fromLatin1(FakeMusicLinkService::path)).size(), 2);

    // The first request plays in the hidden page to its verified end …
    ASSERT_TRUE(pump.until([this] { return statusOf(QStringLiteral("first")) == SpotifySongRequestStatus::playing; }))
        << trace().toStdString();
    EXPECT_EQ(statusOf(QStringLiteral("second")), SpotifySongRequestStatus::queued);
    EXPECT_EQ(player->state().activeRequestId(), links().nowPlaying()->id());
    ASSERT_TRUE(pump.until([this] { return statusOf(QStringLiteral("first")) != SpotifySongRequestStatus::playing; }))
        << trace().toStdString();
    EXPECT_EQ(statusOf(QStringLiteral("first")), SpotifySongRequestStatus::played) << trace().toStdString();

    // … and the queue moves on: the second plays out on a page of its own.
    ASSERT_TRUE(pump.until([this] { return statusOf(QStringLiteral("second")) == SpotifySongRequestStatus::played; }))
        << trace().toStdString();
    EXPECT_FALSE(links().nowPlaying().has_value());
    EXPECT_TRUE(links().queue().isEmpty());
    EXPECT_EQ(pages.server().requestsTo("GET", QStringLiteral("/youtube/player")).size(), 2);
    EXPECT_TRUE(trace().contains(QStringLiteral("youtube completed request=")));
    EXPECT_FALSE(trace().contains(QStringLiteral("failed request=")));
}
