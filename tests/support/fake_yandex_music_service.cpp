/*
 * Plays the sign-in and the API of the service from state held in one object. Two OAuth routes are
 * registered, and requests that they do not take reach apiAnswer() through the server's fallback.
 * A device code is handed out, polled at the token route and, once confirmed, exchanged by
 * issueToken() for the access token that apiAnswer() then demands. The handlers capture this, so
 * the object must stay at its address for as long as the server can call them.
 */
#include "support/fake_yandex_music_service.h"

namespace {

FakeResponse yandexUnauthorized()
{
    return FakeResponse::json(401, Json{{"error", "unauthorized"}, {"error_description", "Token is not valid."}});
}

} // namespace

FakeYandexMusicService::FakeYandexMusicService(Clock *clock) : _server(clock)
{
    _server.route("POST", oauthPath(QStringLiteral("/device/code")), [this](const RecordedRequest &) {
        ++_deviceCount;
        // A new code starts unconfirmed, so confirmDeviceCode() has to be called after this
        // request; an earlier call is lost.
        _confirmed = false;
        Json answer{{"device_code", QStringLiteral("device-%1").arg(_deviceCount)},
                    {"user_code", QStringLiteral("USER-%1").arg(_deviceCount)},
                    {"verification_url", "https://oauth.yandex.test/device"}};
        // Zero is still sent; a negative value drops the field.
        if (_deviceExpiresIn >= 0)
            answer["expires_in"] = _deviceExpiresIn;
        if (_deviceInterval >= 0)
            answer["interval"] = _deviceInterval;
        return FakeResponse::json(200, answer);
    });
    _server.route("POST", oauthPath(QStringLiteral("/token")),
                  [this](const RecordedRequest &request) { return tokenAnswer(request); });
    _server.setFallback([this](const RecordedRequest &request) { return apiAnswer(request); });
}

int FakeYandexMusicService::tokenRequests(const QString &grantType) const
{
    int count = 0;
    // Counts requests, not successes: one pending poll and one confirmed poll give 2 here, while
    // tokensIssued() gives 1.
    for (const RecordedRequest &request : _server.requestsTo("POST", oauthPath(QStringLiteral("/token")))) {
        const QUrlQuery form(QString::fromUtf8(request.body));
        if (form.queryItemValue(QStringLiteral("grant_type")) == grantType)
            ++count;
    }
    return count;
}

Json FakeYandexMusicService::track(const QString &id, const QString &title, const QString &albumId)
{
    Json track{{"id", id}, {"title", title}, {"artists", Json::array({Json{{"name", "Artist"}}})},
               {"coverUri", "avatars.yandex.test/get/%%"}, {"durationMs", 201000}};
    // The album id is sent as a number, "7" as 7. Text that is not a number would become 0.
    if (!albumId.isEmpty())
        track["albums"] = Json::array({Json{{"id", albumId.toLongLong()}}});
    return track;
}

FakeResponse FakeYandexMusicService::issueToken()
{
    // Both tokens share one number and replace the earlier pair, so after a second issue
    // "access-1" and "refresh-1" are refused and only "access-2" and "refresh-2" work.
    ++_issued;
    _accessToken = QStringLiteral("access-%1").arg(_issued);
    _refreshToken = QStringLiteral("refresh-%1").arg(_issued);
    Json answer{{"access_token", _accessToken}, {"refresh_token", _refreshToken}, {"token_type", "bearer"}};
    if (_tokenLifetime >= 0)
        answer["expires_in"] = _tokenLifetime;
    return FakeResponse::json(200, answer);
}

FakeResponse FakeYandexMusicService::tokenAnswer(const RecordedRequest &request)
{
    const QUrlQuery form(QString::fromUtf8(request.body));
    // Checked before the grant type, so a wrong client gets "invalid_client" whatever it asks for.
    if (form.queryItemValue(QStringLiteral("client_id")) != QLatin1String(clientId) ||
        form.queryItemValue(QStringLiteral("client_secret")) != QLatin1String(clientSecret))
        return FakeResponse::json(400, Json{{"error", "invalid_client"}, {"error_description", "Unknown client."}});
    const QString grant = form.queryItemValue(QStringLiteral("grant_type"));
    if (grant == QLatin1String("device_code")) {
        // Only the newest code counts: once "device-2" is out, polling with "device-1" gives
        // "invalid_grant", even if the user has confirmed.
        if (form.queryItemValue(QStringLiteral("code")) != QStringLiteral("device-%1").arg(_deviceCount))
            return FakeResponse::json(400, Json{{"error", "invalid_grant"}, {"error_description", "Code is unknown."}});
        if (!_confirmed)
            return FakeResponse::json(400, Json{{"error", "authorization_pending"}});
        // The confirmation is used up, so another poll with the same code is pending again.
        _confirmed = false;
        return issueToken();
    }
    if (grant == QLatin1String("refresh_token")) {
        // Counted before the check, so refreshCount() includes refused refreshes.
        ++_refreshes;
        if (_refuseRefresh || form.queryItemValue(QStringLiteral("refresh_token")) != _refreshToken)
            return FakeResponse::json(400,
                                      Json{{"error", "invalid_grant"}, {"error_description", "Refresh token expired."}});
        return issueToken();
    }
    return FakeResponse::json(400, Json{{"error", "unsupported_grant_type"}});
}

FakeResponse FakeYandexMusicService::apiAnswer(const RecordedRequest &request)
{
    // Handled ahead of the token check, so these documents need no Authorization header. The 7 is
    // the length of "/media/": "/media/a.xml" looks up "a.xml".
    if (request.path.startsWith(QLatin1String("/media/"))) {
        const auto found = _media.constFind(request.path.mid(7));
        if (found == _media.constEnd())
            return FakeResponse::text(404, "no such document");
        return FakeResponse::text(200, *found, "text/xml; charset=utf-8");
    }
    if (!request.path.startsWith(QLatin1String("/api/")))
        return FakeResponse::json(404, Json{{"message", "Not found."}});
    // Until a token is issued or set, _accessToken is empty and a bare "OAuth " would match it;
    // the second test refuses that case.
    if (request.header("Authorization") != "OAuth " + _accessToken.toUtf8() || _accessToken.isEmpty())
        return yandexUnauthorized();
    // Drops "/api" but keeps the slash: "/api/tracks" becomes "/tracks".
    const QString path = request.path.mid(4);
    if (path == QLatin1String("/account/status") && request.method == "GET")
        return FakeResponse::json(200, Json{{"invocationInfo", Json::object()}, {"result", _account}});
    if (path == QLatin1String("/tracks") && request.method == "POST") {
        // Full decoding turns an encoded colon back, so that the key matches "42:7" as given to
        // setTrack(). The value is looked up as one key and is not split at commas. An unknown key
        // gives status 200 with an empty list, unlike the 404 for albums.
        const QString key = QUrlQuery(QString::fromUtf8(request.body)).queryItemValue(QStringLiteral("track-ids"), QUrl::FullyDecoded);
        const auto found = _tracks.constFind(key);
        return FakeResponse::json(200, Json{{"result", found == _tracks.constEnd() ? Json::array()
                                                                                   : Json::array({*found})}});
    }
    if (path.startsWith(QLatin1String("/albums/")) && path.endsWith(QLatin1String("/with-tracks"))) {
        // Splitting "/albums/7/with-tracks" at the slashes gives an empty part, "albums", "7" and
        // "with-tracks"; part 2 is the id.
        const QString id = path.section(QLatin1Char('/'), 2, 2);
        const auto found = _albums.constFind(id);
        if (found == _albums.constEnd())
            return FakeResponse::json(404, Json{{"error", "not-found"}, {"message", "Album not found."}});
        return FakeResponse::json(200, Json{{"result", *found}});
    }
    if (path.startsWith(QLatin1String("/tracks/")) && path.endsWith(QLatin1String("/download-info"))) {
        const QString id = path.section(QLatin1Char('/'), 2, 2);
        const auto found = _downloads.constFind(id);
        if (found == _downloads.constEnd())
            return FakeResponse::json(404, Json{{"error", "not-found"}, {"message", "Track not found."}});
        return FakeResponse::json(200, Json{{"result", *found}});
    }
    return FakeResponse::json(404, Json{{"message", "Not found."}});
}
