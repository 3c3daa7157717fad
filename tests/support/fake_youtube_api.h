#pragma once

#include "core/common/json.h"
#include "support/fake_http_server.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <random>

// The product API's YouTube endpoints over a FakeHttpServer: link status,
// broadcasts, broadcast state, recent subscribers, and the live chat stream
// as a chunked JSON array that a test can cut at any byte, hold open
// (FakeEventStream::sendRaw), end early or end mid-object.
class FakeYouTubeApi {
public:
    explicit FakeYouTubeApi(Clock *clock = nullptr);

    FakeHttpServer server;

    // The product API's base address ("http://127.0.0.1:<port>/api/v1").
    QString baseUrl() const;
    // The server path of an endpoint below "platforms/youtube/".
    static QString path(const QString &endpoint);
    static inline const QString chatPath = QStringLiteral("/api/v1/platforms/youtube/live-chat/stream");

    void setLinked(const QString &channelId = QStringLiteral("UCstreamer"),
                   const QString &displayName = QStringLiteral("Streamer"));
    void setNotLinked();
    void setBroadcasts(const Json &list);
    void setBroadcastState(const Json &state);
    void setBroadcastStateError(int status, const Json &body);
    void setSubscribers(const Json &list);

    // The next chat answers, in order.
    void enqueueChatChunks(QList<QByteArray> chunks, bool endBody = true);
    void enqueueChatCutAfter(const QByteArray &body, qsizetype bytes);
    void enqueueChatHeldOpen();
    void enqueueChatError(int status, const Json &body);
    // The answer once the queued ones are used up (default: a held-open body).
    void setChatFallback(FakeResponse response);
    QList<RecordedRequest> chatRequests() const;

    // A live broadcast with a chat, started an hour before `now`.
    static Json liveBroadcast(const QString &id, const QString &chatId, const QString &startedAt);
    // One page of the chat body: {"items": [...], "nextPageToken": ...}.
    static Json page(const QList<Json> &items, const std::optional<QString> &nextPageToken,
                     const std::optional<QString> &offlineAt = std::nullopt);
    static Json textMessage(const QString &id, const QString &text, const QString &authorId = QStringLiteral("UCviewer"),
                            const QString &publishedAt = QStringLiteral("2023-11-14T22:13:20Z"));
    // "[page,page,...]" (the closing bracket only with `close`).
    static QByteArray body(const QList<Json> &pages, bool close = true);
    // The body cut into chunks at random byte boundaries (at most `maxChunk` bytes each).
    static QList<QByteArray> cutRandomly(const QByteArray &body, std::mt19937 &random, int maxChunk = 7);
};
