#pragma once

#include "core/auth/domain/access_token_provider.h"
#include "core/common/lumora_exception.h"
#include "core/net/product_api_client.h"
#include "features/music/domain/spotify_playback_state.h"
#include "features/music/domain/spotify_prototype_device.h"
#include "features/music/domain/spotify_prototype_play_result.h"
#include "features/music/domain/spotify_prototype_status.h"
#include "features/music/domain/spotify_prototype_track.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>

class Clock;

// A failed Spotify call: the message to show and the HTTP status when an
// answer came. Its text form is the message (the controller searches it for
// the service's no-device answers).
class SpotifyPrototypeApiException : public LumoraException {
public:
    explicit SpotifyPrototypeApiException(QString message, std::optional<int> statusCode = std::nullopt)
        : LumoraException(std::move(message)), _statusCode(statusCode)
    {
    }
    std::optional<int> statusCode() const { return _statusCode; }
    QString toString() const override { return message(); }

private:
    std::optional<int> _statusCode;
};

// The client of the product API's Spotify endpoints. The product service
// holds the streamer's Spotify authorization and talks to Spotify; the
// desktop never sees Spotify credentials. Every request carries the
// account's access token and is sent once more with a refreshed token after
// HTTP 401 (ProductApiClient); each attempt has 15 seconds on the clock.
// Calls fail with SpotifyPrototypeApiException unless noted; failures of the
// token provider, of the transport and of JSON decoding reach the caller
// unchanged. dispose() closes the HTTP client.
class SpotifyPrototypeApi {
public:
    static constexpr std::chrono::seconds attemptTimeout{15};

    SpotifyPrototypeApi(AccessTokenProvider accessToken, const QString &apiBaseUrl, Clock &clock);

    QUrl baseUrl() const { return _client.baseUrl(); }
    // The base address, "/" and the path without one leading "/".
    QUrl endpoint(const QString &path) const { return _client.endpoint(path); }

    // GET "platforms/spotify/status".
    QCoro::Task<SpotifyPrototypeStatus> status();
    // GET "platforms/spotify/playback".
    QCoro::Task<SpotifyPlaybackState> playback();
    // POST "platforms/spotify/play" {"uri"}: the device that answered.
    QCoro::Task<SpotifyPrototypeDevice> playTrack(SpotifyPrototypeTrack track);
    // POST "platforms/spotify/pause".
    QCoro::Task<void> pause();
    // POST "platforms/spotify/volume" {"volumePercent"}; NaN or infinite
    // gives 100, else clamped to 0..1 and rounded half away from zero.
    QCoro::Task<void> setVolume(double volume);
    // GET "platforms/spotify/search?q=": the track found.
    QCoro::Task<SpotifyPrototypeTrack> search(QString query);
    // POST "platforms/spotify/oauth/start": the authorization address.
    QCoro::Task<QUrl> beginLink();
    // DELETE "platforms/spotify/link".
    QCoro::Task<void> unlink();
    // POST "platforms/spotify/test/play" {"query"}: searches and plays.
    QCoro::Task<SpotifyPrototypePlayResult> play(QString query);

    // Calls started and not yet ended (tests wait for the client to be quiet).
    int callsInFlight() const { return *_inFlight; }

    void dispose() { _client.dispose(); }
    bool isDisposed() const { return _client.isDisposed(); }

    // The percent sent for a volume (also the controller's diagnostics).
    static int volumePercent(double volume);

private:
    QCoro::Task<HttpResponse> authorized(ProductApiRequest request);
    QCoro::Task<Json> jsonObject(ProductApiRequest request);

    ProductApiClient _client;
    Clock &_clock;
    std::shared_ptr<int> _inFlight = std::make_shared<int>(0);
};
