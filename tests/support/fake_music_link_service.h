#pragma once

#include "support/fake_http_server.h"

#include <QHash>
#include <QString>

// The product API's link resolver ("music/links/resolve") on a
// FakeHttpServer. A link it knows is answered with its track; any other
// link with a YouTube track named after the link. One-shot answers can be
// scripted before.
class FakeMusicLinkService {
public:
    static constexpr const char *path = "/api/v1/music/links/resolve";

    explicit FakeMusicLinkService(Clock *clock = nullptr);

    // "http://127.0.0.1:<port>/api/v1"
    QString baseUrl() const;
    FakeHttpServer &server() { return _server; }

    // The track JSON answered for that link.
    void setTrack(const QString &url, Json track) { _tracks.insert(url, std::move(track)); }
    // The next request is answered with this raw response.
    void answerNextWith(FakeResponse response) { _scripted.append(std::move(response)); }

    QList<RecordedRequest> requests() const;

    // A YouTube track: the link as canonical URL, the id as provider item id.
    static Json youtubeTrack(const QString &url, const QString &id, std::optional<qint64> durationMs = 180000);

private:
    FakeHttpServer _server;
    QHash<QString, Json> _tracks;
    QList<FakeResponse> _scripted;
};
