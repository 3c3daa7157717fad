/*
 * Plays the Spotify part of the product API over HTTP from a few public fields. Routes are
 * installed once, on an owned or a borrowed server, and their handlers read the fields when a
 * request arrives, so a test may change the state at any time. Start, pause and test play write
 * the playback back, and the next playback request shows it. The handlers hold a pointer to this
 * object, so it must stay in place while the server can still call them.
 */
#include "support/fake_spotify_service.h"

// The raw pointer is taken from the owned server, so _ownServer must stay declared before _server.
FakeSpotifyService::FakeSpotifyService(Clock *clock)
    : _ownServer(std::make_unique<FakeHttpServer>(clock)), _server(_ownServer.get())
{
    installRoutes();
}

FakeSpotifyService::FakeSpotifyService(FakeHttpServer &server) : _server(&server) { installRoutes(); }

void FakeSpotifyService::installRoutes()
{
    _server->route("GET", path("status"), [this](const RecordedRequest &) { return FakeResponse::json(200, status); });
    _server->route("GET", path("playback"),
                  [this](const RecordedRequest &) { return FakeResponse::json(200, playback); });
    _server->route("GET", path("search"), [this](const RecordedRequest &) {
        return FakeResponse::json(200, Json{{"track", searchTrack}});
    });
    _server->route("POST", path("play"), [this](const RecordedRequest &request) {
        // A request without a uri counts as an empty one.
        const QString uri = fromJsonString(request.json().value("uri", std::string()));
        // Only uri and id change; name, artists and duration stay those of searchTrack.
        Json started = searchTrack;
        started["uri"] = uri;
        // Drops the first two parts: "spotify:track:abc" gives "abc".
        started["id"] = uri.section(QLatin1Char(':'), 2);
        playback = playbackOf(started, startsPlaying, 0, device);
        if (onStart)
            onStart(uri);
        return FakeResponse::json(200, Json{{"device", device}});
    });
    _server->route("POST", path("pause"), [this](const RecordedRequest &) {
        // The initial playback is an empty object, and a pause leaves it empty.
        if (playback.is_object() && playback.contains("playing"))
            playback["playing"] = false;
        return FakeResponse::empty(204);
    });
    _server->route("POST", path("volume"), [](const RecordedRequest &) { return FakeResponse::empty(204); });
    _server->route("POST", path("test/play"), [this](const RecordedRequest &) {
        // Ignores startsPlaying and does not call onStart, unlike a normal start.
        playback = playbackOf(searchTrack, true, 0, device);
        return FakeResponse::json(200, Json{{"track", searchTrack}, {"device", device}});
    });
    _server->route("POST", path("oauth/start"), [](const RecordedRequest &) {
        return FakeResponse::json(200, Json{{"authorizationUrl", "https://accounts.example.test/authorize?state=1"}});
    });
    _server->route("DELETE", path("link"), [](const RecordedRequest &) { return FakeResponse::empty(204); });
}

QString FakeSpotifyService::baseUrl() const { return _server->url(QStringLiteral("/api/v1")).toString(); }

QString FakeSpotifyService::path(const char *endpoint) { return QString::fromLatin1(prefix) + QString::fromLatin1(endpoint); }

int FakeSpotifyService::count(const QByteArray &method, const char *endpoint) const
{
    return _server->requestCount(method, path(endpoint));
}

QList<RecordedRequest> FakeSpotifyService::requestsTo(const QByteArray &method, const char *endpoint) const
{
    return _server->requestsTo(method, path(endpoint));
}

void FakeSpotifyService::enqueue(const QByteArray &method, const char *endpoint, FakeResponse response)
{
    _server->enqueue(method, path(endpoint), std::move(response));
}

Json FakeSpotifyService::track(const QString &id, std::optional<qint64> durationMs, bool explicitContent)
{
    // The name takes four characters of the id, so "4uLU6hMC" becomes "Song 4uLU". An unknown
    // duration is sent as a null, not left out.
    return Json{{"id", id},
                {"uri", QStringLiteral("spotify:track:") + id},
                {"name", QStringLiteral("Song ") + id.left(4)},
                {"artists", Json::array({"Artist"})},
                {"album", "Album"},
                {"artworkUrl", nullptr},
                {"durationMs", durationMs ? Json(*durationMs) : Json(nullptr)},
                {"explicit", explicitContent},
                {"spotifyUrl", nullptr}};
}

Json FakeSpotifyService::activeDevice(const QString &id, bool active, bool restricted)
{
    return Json{{"id", id}, {"name", "Desk"}, {"type", "Computer"}, {"active", active}, {"restricted", restricted}};
}

Json FakeSpotifyService::linkedStatus(Json devices)
{
    return Json{{"linked", true}, {"displayName", "Streamer"}, {"product", "premium"}, {"devices", std::move(devices)}};
}

Json FakeSpotifyService::playbackOf(const Json &track, bool playing, qint64 progressMs, Json device)
{
    // A paused track is still "active"; only "playing" tells the two apart.
    return Json{{"active", true}, {"playing", playing}, {"progressMs", progressMs}, {"track", track}, {"device", std::move(device)}};
}

void FakeSpotifyService::setPlaying(const Json &track, bool playing, qint64 progressMs)
{
    // Uses the device field as it is now, and onStart is not called.
    playback = playbackOf(track, playing, progressMs, device);
}
