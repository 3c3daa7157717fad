#pragma once

#include "core/common/json.h"
#include "support/fake_http_server.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The product API's Twitch and linking paths ("/api/v1/platforms/twitch/…")
// on a FakeHttpServer, answering from a state the test changes at any time:
// the link status, the live stream, the two EventSub attach reports, viewer
// profiles, the badge catalog, the OAuth start and the unlink. Every request
// must carry a bearer token; one-shot answers (a 401, a failure, a held
// answer) go through server().enqueue with path().
class FakeTwitchApi {
public:
    explicit FakeTwitchApi(Clock *clock = nullptr);

    FakeHttpServer &server() { return _server; }
    // "http://127.0.0.1:<port>/api/v1"
    QString baseUrl() const;
    // The server path of a product-API path: "/api/v1/platforms/twitch/" + tail.
    static QString path(const QString &tail);
    int requestCount(const QByteArray &method, const QString &tail) const;

    // The link status answer.
    Json status = Json{{"linked", false}};
    void link(const QString &userId, const QString &login, const QString &displayName,
              const QString &linkedAt = QStringLiteral("2026-01-01T10:00:00Z"));
    void unlinkAccount() { status = Json{{"linked", false}}; }

    // The stream answer.
    Json stream = Json{{"live", false}, {"viewerCount", 0}};
    void goLive(const QString &streamId, const QString &startedAt, qint64 viewers = 12);
    void goOffline() { stream = Json{{"live", false}, {"viewerCount", 0}}; }

    Json criticalReport = Json{{"criticalAttached", true}, {"attempted", 1}, {"total", 1}, {"attached", 1}};
    Json remainingReport = Json{{"criticalAttached", false}, {"attempted", 4}, {"total", 5}, {"attached", 4}};
    // Session ids of the attach requests, in order.
    QStringList criticalSessions;
    QStringList remainingSessions;

    QHash<QString, Json> profiles; // by user id; unknown ids get 404
    Json badges = Json{{"badges", Json::array()}};
    QString authorizationUrl = QStringLiteral("https://id.twitch.example/oauth2/authorize?state=abc");

private:
    FakeResponse answer(const RecordedRequest &request);

    FakeHttpServer _server;
};
