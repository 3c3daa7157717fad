#pragma once

#include "support/hang_limit.h"

#include "core/auth/domain/access_token_provider.h"
#include "core/common/json.h"
#include "support/fake_http_server.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The product API's Kick routes on a FakeHttpServer: status, stream state,
// linking, event attachment, diagnostics and the server-sent event feed.
// Every GET of "events" opens a FakeEventStream the test drives (send
// blocks, comments, retry fields, stall by sending nothing, finish or
// abort); enqueueFeedAnswer() scripts a refusal instead.
class FakeKickApi {
public:
    static constexpr const char *apiPath = "/api/v1";

    explicit FakeKickApi(Clock *clock = nullptr);

    FakeHttpServer server;

    // The product API base address to give KickApi.
    QString baseUrl() const;
    // "/api/v1/platforms/kick/<route>"
    static QString path(const QString &route);
    // Hands out "kick-token-1", "kick-token-2"…
    AccessTokenProvider tokens();

    void setStatus(const Json &status);
    // A linked account with subscriptions active.
    static Json linkedStatus(const QString &kickUserId = QStringLiteral("4242"),
                             const QString &linkedAt = QStringLiteral("2026-01-01T10:00:00Z"));
    void setStreamState(const Json &state);
    static Json streamState(bool live, qint64 viewers = 0, std::optional<QString> startedAt = std::nullopt);
    void setAuthorizationUrl(const QString &url);
    // The next feed request gets this answer instead of a stream.
    void enqueueFeedAnswer(FakeResponse response);

    // What the connector sent and opened. Each of its requests carries a
    // fresh token (tokens() numbers them): a request repeating an earlier
    // token is the HTTP layer resending a dropped request on its own, and is
    // left out of these.
    QList<FakeEventStream *> feeds() const;
    int feedCount() const;
    FakeEventStream *feed() const; // the newest stream, or null
    bool waitForFeed(int count, int timeoutMs = hangLimitMs);
    // The "after" parameter of each feed request, in order (absent: none sent).
    QList<std::optional<QString>> feedAfters() const;
    QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &route) const;
    int requestCount(const QByteArray &method, const QString &route) const;

    // One event block: "id: <id>" and one "data: " line per line of the JSON text.
    static QByteArray block(const Json &event, const QString &id, bool prettyPrinted = false);
};

// Kick webhook events as the product service relays them.
namespace kick_events {

Json actor(const QString &userId, const QString &username, const Json &badges = Json::array(),
           const Json &usernameColor = nullptr);
Json event(const QString &type, const QString &id, const Json &payload,
           const QString &timestamp = QStringLiteral("2026-01-01T12:00:00Z"));
Json chat(const QString &id, const QString &messageId, const QString &content, const Json &sender);
Json follow(const QString &id, const Json &follower);
Json subscription(const QString &id, const Json &subscriber);
Json subscriptionGifts(const QString &id, const Json &gifter, int giftees);
Json kicksGifted(const QString &id, const Json &sender, const QString &giftName, const Json &amount);
Json banned(const QString &id, const Json &moderator, const Json &target, const Json &expiresAt,
            const QString &reason = QStringLiteral("spam"));
Json streamStatus(const QString &id, bool live);

} // namespace kick_events
