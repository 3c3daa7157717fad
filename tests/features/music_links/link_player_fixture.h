#pragma once

// The link player's state over a real coordinator and link requests, with
// fake pages and media players, on a virtual clock: the fixture the state's
// test files share.

#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music/data/spotify_prototype_api.h"
#include "features/music_links/application/music_link_page_scripts.h"
#include "features/music_links/application/music_link_player_state.h"
#include "features/music_links/domain/music_link_page_message.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music_links/data/music_link_api.h"
#include "features/music_links/data/yandex_music_stream_source.h"

#include "core/common/lumora_exception.h"
#include "core/events/application/unified_event_bus.h"

#include "fake_link_player_backends.h"
#include "support/await_task.h"
#include "support/fake_spotify_desktop_control.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

QCoro::Task<QString> linkPlayerTestToken(bool) { co_return QStringLiteral("token"); }

class FakeYandexStreams final : public YandexMusicStreamSource {
public:
    QCoro::Task<PlaybackSource> playbackSource(QString trackId) override
    {
        requested.append(trackId);
        co_return PlaybackSource{address, false};
    }
    bool hasToken() const override { return true; }
    QString address = QStringLiteral("https://streams.example/track.mp3?sign=1");
    QStringList requested;
};

MusicLinkRequest playingLink(const QString &id, MusicLinkProvider provider, std::optional<qint64> durationMs,
                             const QString &url)
{
    MusicLinkTrack track;
    track.provider = provider;
    track.canonicalUrl = url;
    track.title = QStringLiteral("Song ") + id;
    track.durationMs = durationMs;
    if (provider == MusicLinkProvider::yandex)
        track.providerItemId = QStringLiteral("4242");
    return MusicLinkRequest(id, track,
                            SpotifySongRequester{QStringLiteral("twitch:ann"), QStringLiteral("Ann"), StreamPlatform::twitch,
                                                 std::nullopt},
                            UtcTime::fromMicros(1'700'000'000'000'000), SpotifySongRequestStatus::queued, std::nullopt,
                            std::nullopt, std::nullopt);
}

// The player's state over a real coordinator and link requests (files in a
// temporary folder), with fake pages and media players, on a virtual clock.
class LinkPlayerFixture : public testing::Test {
protected:
    void build(MusicLinkRequest playing, double volume = 1.0)
    {
        buildServices(std::move(playing), volume);
        startPlayer();
    }

    // Several requests queued, in their order.
    void buildQueue(QList<MusicLinkRequest> queue)
    {
        buildServices(std::move(queue), 1.0);
        startPlayer();
    }

    void buildServices(MusicLinkRequest playing, double volume = 1.0)
    {
        buildServices(QList<MusicLinkRequest>{std::move(playing)}, volume);
    }

    void buildServices(QList<MusicLinkRequest> queue, double volume)
    {
        spotify = std::make_unique<SpotifySongRequestController>(spotifyApi, spotifyDesktop, SpotifyRequestStoredState{},
                                                                 SpotifyRequestStore(folder.path()), clock);
        linkApi.setYandexStreamSource(&yandex);
        links = std::make_unique<MusicLinkRequestController>(
            linkApi, MusicLinkStoredState{MusicLinkSettings(), std::move(queue)}, MusicLinkRequestStore(folder.path()),
            clock);
        coordinator = std::make_unique<MusicRequestCoordinator>(
            [](const PlatformUser &) { return true; }, bus,
            MusicRequestSettings().copyWith({.playbackVolume = volume}), *links, MusicRequestSettingsStore(folder.path()),
            *spotify, clock);
        backends.answer = [this](const QString &script) -> Json {
            if (script == MusicLinkPageScripts::youtubeSnapshot())
                return youtubeSnapshot;
            if (script == MusicLinkPageScripts::vkSnapshot())
                return vkSnapshot;
            if (script.contains(QStringLiteral("lumora-youtube-bridge-v2")))
                return Json{{"installed", true}, {"frameCount", 1}, {"mediaCount", 0}, {"apiReady", true}};
            return true;
        };
        // The request comes back as a restored queue: resuming starts it.
        awaitTask(coordinator->initialize(false));
        awaitTask(coordinator->setPlaybackPaused(false));
        settle();
    }

    void startPlayer()
    {
        MusicLinkPlayerState::Options options;
        options.apiBaseUrl = QStringLiteral("https://api.example/api/v1/");
        options.translate = [](const QString &key) { return QStringLiteral("T:") + key; };
        state = std::make_unique<MusicLinkPlayerState>(clock, backends, options);
        state->setServices(coordinator.get(), links.get());
        state->attach();
        settle();
    }

    void TearDown() override
    {
        if (state)
            state->detach();
        settle();
        state.reset();
        if (coordinator)
            coordinator->dispose();
        settle();
    }

    // Runs what is due now, and what that starts, without moving the clock.
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            clock.advance(0ms);
            QCoreApplication::processEvents();
        }
    }

    void advance(std::chrono::milliseconds by)
    {
        // In small steps, so work started by a timer runs before the next one is due.
        for (auto left = by; left > 0ms; left -= std::min(left, 50ms)) {
            clock.advance(std::min(left, 50ms));
            settle();
        }
        settle();
    }

    QString message(const QString &provider, const QString &source, const QString &event, Json fields = Json::object(),
                    std::optional<QString> secret = std::nullopt)
    {
        fields["type"] = "musicLink";
        fields["provider"] = toJsonString(provider);
        fields["source"] = toJsonString(source);
        fields["event"] = toJsonString(event);
        // The VK bridge stamps its own secret, the page channel the document's.
        const bool bridge = provider == QStringLiteral("vk") && source == QLatin1String(MusicLinkPageMessage::vkBridgeSource);
        return secret.value_or(bridge ? state->vkBridgeSecret() : state->messageSecret()) + QLatin1Char(' ')
               + QString::fromStdString(fields.dump());
    }

    SpotifySongRequestStatus statusOf(const QString &id) const
    {
        for (const MusicLinkRequest &request : links->requests())
            if (request.id() == id)
                return request.status();
        return SpotifySongRequestStatus::queued;
    }

    std::optional<QString> errorOf(const QString &id) const
    {
        for (const MusicLinkRequest &request : links->requests())
            if (request.id() == id)
                return request.error();
        return std::nullopt;
    }

    bool traced(const QString &part) const
    {
        const QStringList lines = coordinator->debugTrace();
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(part); });
    }

    QTemporaryDir folder;
    VirtualClock clock;
    UnifiedEventBus bus;
    SpotifyPrototypeApi spotifyApi{linkPlayerTestToken, QStringLiteral("http://127.0.0.1:1/api"), clock};
    FakeSpotifyDesktopControl spotifyDesktop;
    MusicLinkApi linkApi{linkPlayerTestToken, QStringLiteral("http://127.0.0.1:1/api"), clock};
    FakeYandexStreams yandex;
    FakeMusicLinkBackends backends;
    std::unique_ptr<SpotifySongRequestController> spotify;
    std::unique_ptr<MusicLinkRequestController> links;
    std::unique_ptr<MusicRequestCoordinator> coordinator;
    std::unique_ptr<MusicLinkPlayerState> state;
    Json youtubeSnapshot = nullptr;
    Json vkSnapshot = nullptr;
};

const QString youtubeUrl = QStringLiteral("https://www.youtube.com/watch?v=abc");
const QString vkUrl = QStringLiteral("https://vk.com/audio-2001_77");
const QString bridgeSource = QStringLiteral("lumora-youtube-bridge-v2");
const QString vkBridgeSource = QStringLiteral("lumora-vk-bridge-v10");

// The YouTube request y1 with the player page the service gives it.
MusicLinkRequest youtubeLinkWithPlayerPage(qint64 durationMs = 180000)
{
    MusicLinkRequest request = playingLink(QStringLiteral("y1"), MusicLinkProvider::youtube, durationMs, youtubeUrl);
    MusicLinkTrack track = request.track();
    track.playerPath = QStringLiteral("music/player/youtube?v=abc");
    return MusicLinkRequest(request.id(), track, request.requester(), request.requestedAt(), request.status(),
                            std::nullopt, std::nullopt, std::nullopt);
}

} // namespace
