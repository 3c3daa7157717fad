/*
 * Answers moderation relay requests from state a test keeps in memory. One fallback handler sends
 * them to answer(), which strips the relay prefix and picks a case by method and remaining path.
 * The query methods read the server's request log instead, so they find a request whatever its
 * answer was.
 */
#include "support/fake_moderation_relay.h"

using namespace std::chrono_literals;

FakeModerationRelay::FakeModerationRelay(Clock *clock) : _server(clock)
{
    // The handler captures this, so the object must stay at the address where it was built.
    _server.setFallback([this](const RecordedRequest &request) { return answer(request); });
}

QString FakeModerationRelay::apiBaseUrl() const { return _server.url(QStringLiteral("/api/v1")).toString(); }

FakeResponse FakeModerationRelay::answer(const RecordedRequest &request)
{
    if (!request.path.startsWith(relayPath(QString())))
        return FakeResponse::json(404, Json{{"message", "Not found"}});
    const QString path = request.path.mid(relayPath(QString()).size());
    if (request.method == "GET" && path == u"commands") {
        // The queue is checked when the poll is answered, so a command queued during the delay
        // goes to the next poll.
        if (_commands.isEmpty())
            return FakeResponse::text(200, "null", "application/json").withDelay(_pollWait);
        return FakeResponse::json(200, _commands.takeFirst());
    }
    if (request.method == "GET" && path == u"moderators")
        return FakeResponse::json(200, Json{{"moderators", _moderators}});
    // Has to come before the general POST case, which would answer "commands/7/result" with an
    // empty 204.
    if (request.method == "POST" && path.startsWith(u"commands/") && path.endsWith(u"/result"))
        return FakeResponse::json(200, Json{{"accepted", _acceptResults}});
    if (request.method == "POST")
        return FakeResponse::empty(204);
    return FakeResponse::json(404, Json{{"message", "Not found"}});
}

QList<RecordedRequest> FakeModerationRelay::requestsTo(const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : _server.requests()) {
        if (request.path == relayPath(path))
            matching.append(request);
    }
    return matching;
}

QList<RecordedRequest> FakeModerationRelay::resultRequests() const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : _server.requests()) {
        if (request.path.startsWith(relayPath(QStringLiteral("commands/"))) && request.path.endsWith(u"/result"))
            matching.append(request);
    }
    return matching;
}
