/*
 * Answers the whole API from one fallback handler that checks the bearer token, strips the common
 * path prefix and then matches method and tail. The answers are read from public members at
 * request time, so a test changes them between requests without registering anything again. Some
 * requests change state themselves: an unlink resets the status, and an attach records its session
 * id.
 */
#include "support/fake_twitch_api.h"

FakeTwitchApi::FakeTwitchApi(Clock *clock) : _server(clock)
{
    _server.setFallback([this](const RecordedRequest &request) { return answer(request); });
}

QString FakeTwitchApi::baseUrl() const { return _server.url(QStringLiteral("/api/v1")).toString(); }

QString FakeTwitchApi::path(const QString &tail) { return QStringLiteral("/api/v1/platforms/twitch/") + tail; }

int FakeTwitchApi::requestCount(const QByteArray &method, const QString &tail) const
{
    return _server.requestCount(method, path(tail));
}

void FakeTwitchApi::link(const QString &userId, const QString &login, const QString &displayName,
                         const QString &linkedAt)
{
    // Replaces the whole status, so nothing of an earlier link remains; the stream answer is
    // untouched.
    status = Json{{"linked", true},       {"twitchUserId", userId},     {"login", login},
                  {"displayName", displayName}, {"scopes", Json::array({"user:read:chat"})},
                  {"linkedAt", linkedAt}};
}

void FakeTwitchApi::goLive(const QString &streamId, const QString &startedAt, qint64 viewers)
{
    stream = Json{{"live", true},
                  {"viewerCount", viewers},
                  {"stream", Json{{"id", streamId}, {"startedAt", startedAt}, {"title", "Live"}}}};
}

FakeResponse FakeTwitchApi::answer(const RecordedRequest &request)
{
    // Just the scheme is checked, before the path, so an unknown path without a token gets 401 and
    // not 404.
    if (!request.header("authorization").startsWith("Bearer "))
        return FakeResponse::json(401, Json{{"message", "Missing bearer token."}});
    // An empty tail yields the prefix with its closing slash, so "/api/v1/platforms/twitch/status"
    // leaves "status".
    const QString prefix = path(QString());
    if (!request.path.startsWith(prefix))
        return FakeResponse::json(404, Json{{"message", "Not found."}});
    const QString tail = request.path.mid(prefix.size());
    const QByteArray &method = request.method;
    if (method == "GET" && tail == QLatin1String("status"))
        return FakeResponse::json(200, status);
    if (method == "GET" && tail == QLatin1String("stream"))
        return FakeResponse::json(200, stream);
    if (method == "GET" && tail == QLatin1String("chat/badges"))
        return FakeResponse::json(200, badges);
    if (method == "POST" && tail == QLatin1String("oauth/start"))
        return FakeResponse::json(200, Json{{"authorizationUrl", authorizationUrl}});
    if (method == "DELETE" && tail == QLatin1String("link")) {
        // Later status requests then report the account as not linked.
        unlinkAccount();
        return FakeResponse::empty(204);
    }
    if (method == "POST" && tail.startsWith(QLatin1String("eventsub/attach/"))) {
        const Json body = request.json();
        const QString sessionId = fromJsonString(body.value("sessionId", std::string()));
        // A copy, so the session id added below does not end up in the report the test set. A tail
        // that does not end in "critical" counts as the remaining attach.
        Json report = tail.endsWith(QLatin1String("critical")) ? criticalReport : remainingReport;
        (tail.endsWith(QLatin1String("critical")) ? criticalSessions : remainingSessions).append(sessionId);
        report["sessionId"] = toJsonString(sessionId);
        return FakeResponse::json(200, report);
    }
    if (method == "GET" && tail.startsWith(QLatin1String("users/"))) {
        // Skips the 6 characters of "users/", so "users/42" looks up "42".
        const QString userId = tail.mid(6);
        if (profiles.contains(userId))
            return FakeResponse::json(200, profiles.value(userId));
        return FakeResponse::json(404, Json{{"message", "Unknown Twitch user."}});
    }
    return FakeResponse::json(404, Json{{"message", "Not found."}});
}
