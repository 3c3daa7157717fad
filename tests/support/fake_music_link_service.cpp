/*
 * Answers each resolve request from the first source that has something: the oldest scripted
 * response, the track stored for the link, or a generated YouTube track.
 */
#include "support/fake_music_link_service.h"

FakeMusicLinkService::FakeMusicLinkService(Clock *clock) : _server(clock)
{
    _server.route("POST", QString::fromLatin1(path), [this](const RecordedRequest &request) {
        // Taken off the list, so it serves one request. The body is not read in this case.
        if (!_scripted.isEmpty())
            return _scripted.takeFirst();
        const QString url = fromJsonString(request.json().value("url", std::string()));
        const auto known = _tracks.constFind(url);
        // A link ending in "/abc" gets the id "abc" and the title "Song abc".
        return FakeResponse::json(200, known != _tracks.constEnd() ? *known : youtubeTrack(url, url.section('/', -1)));
    });
}

QString FakeMusicLinkService::baseUrl() const { return _server.url(QStringLiteral("/api/v1")).toString(); }

QList<RecordedRequest> FakeMusicLinkService::requests() const
{
    return _server.requestsTo("POST", QString::fromLatin1(path));
}

Json FakeMusicLinkService::youtubeTrack(const QString &url, const QString &id, std::optional<qint64> durationMs)
{
    Json track = Json::object();
    track["provider"] = "youtube";
    track["canonicalUrl"] = url;
    track["title"] = QStringLiteral("Song ") + id;
    track["author"] = "Channel";
    track["artworkUrl"] = nullptr;
    // An absent duration is sent as an explicit null, so the key is present either way.
    track["durationMs"] = durationMs ? Json(*durationMs) : Json(nullptr);
    track["providerItemId"] = id;
    track["playerPath"] = QStringLiteral("music/player/") + id;
    track["requiresInteraction"] = false;
    return track;
}
