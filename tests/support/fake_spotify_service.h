#pragma once

#include "support/fake_http_server.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The product API's Spotify endpoints ("platforms/spotify/...") on a
// FakeHttpServer, with a player that a test scripts: the link status, the
// current playback, the track a search finds and the device a start answers.
// A start ("play") makes the playback that track, playing from 0, unless
// `startsPlaying` is off (the track is then selected but paused). One-shot
// answers for a path go first (`enqueue`).
class FakeSpotifyService {
public:
    static constexpr const char *prefix = "/api/v1/platforms/spotify/";

    explicit FakeSpotifyService(Clock *clock = nullptr);
    // The same endpoints on a server that also answers the rest of the
    // product API (a program's one service address).
    explicit FakeSpotifyService(FakeHttpServer &server);

    // "http://127.0.0.1:<port>/api/v1"
    QString baseUrl() const;
    FakeHttpServer &server() { return *_server; }

    // The full path of an endpoint: path("play") = "/api/v1/platforms/spotify/play".
    static QString path(const char *endpoint);
    int count(const QByteArray &method, const char *endpoint) const;
    QList<RecordedRequest> requestsTo(const QByteArray &method, const char *endpoint) const;
    // A one-shot answer for the next request to that endpoint.
    void enqueue(const QByteArray &method, const char *endpoint, FakeResponse response);

    Json status = linkedStatus();
    Json playback = Json::object();
    Json searchTrack = track("4uLU6hMCjMI75M1A2tKUQC", 200000);
    Json device = activeDevice();
    bool startsPlaying = true;
    // Called after a start changed the playback (e.g. to pause it again).
    std::function<void(const QString &uri)> onStart;

    // A track with a valid id and its "spotify:track:" URI.
    static Json track(const QString &id, std::optional<qint64> durationMs, bool explicitContent = false);
    static Json activeDevice(const QString &id = QStringLiteral("desk-1"), bool active = true, bool restricted = false);
    static Json linkedStatus(Json devices = Json::array({activeDevice()}));
    static Json playbackOf(const Json &track, bool playing, qint64 progressMs, Json device = activeDevice());

    // Makes the player show `track` playing (or paused) at that position.
    void setPlaying(const Json &track, bool playing, qint64 progressMs);

private:
    void installRoutes();

    std::unique_ptr<FakeHttpServer> _ownServer;
    FakeHttpServer *_server;
};
