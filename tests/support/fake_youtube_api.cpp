/*
 * Turns test data into JSON answers on the server's routes. The setters register the standing
 * answer of an endpoint, so the latest call decides what it says, while the enqueue methods line
 * up single chat answers that go ahead of the standing one. The static helpers build a chat stream
 * in steps: textMessage() makes an item, page() wraps items, body() joins pages into an array and
 * cutRandomly() splits the bytes for enqueueChatChunks().
 */
#include "support/fake_youtube_api.h"

FakeYouTubeApi::FakeYouTubeApi(Clock *clock) : server(clock)
{
    // The starting state is an unlinked account with empty lists. The broadcast state gets no
    // route here, so a test that needs it must call setBroadcastState() or
    // setBroadcastStateError().
    setNotLinked();
    setBroadcasts(Json::array());
    setSubscribers(Json::array());
    server.route("GET", chatPath, FakeResponse::eventStream());
}

QString FakeYouTubeApi::baseUrl() const { return server.url(QStringLiteral("/api/v1")).toString(); }

QString FakeYouTubeApi::path(const QString &endpoint) { return QStringLiteral("/api/v1/platforms/youtube/") + endpoint; }

void FakeYouTubeApi::setLinked(const QString &channelId, const QString &displayName)
{
    // The same route as in setNotLinked(), so each of the two undoes the other.
    server.route("GET", path(QStringLiteral("status")),
                 FakeResponse::json(200, Json{{"linked", true},
                                              {"youtubeChannelId", channelId},
                                              {"displayName", displayName},
                                              {"scopes", Json::array({"youtube.readonly"})},
                                              {"linkedAt", "2023-11-01T10:00:00Z"}}));
}

void FakeYouTubeApi::setNotLinked()
{
    server.route("GET", path(QStringLiteral("status")), FakeResponse::json(200, Json{{"linked", false}}));
}

void FakeYouTubeApi::setBroadcasts(const Json &list)
{
    server.route("GET", path(QStringLiteral("broadcasts")), FakeResponse::json(200, list));
}

void FakeYouTubeApi::setBroadcastState(const Json &state)
{
    server.route("GET", path(QStringLiteral("broadcast-state")), FakeResponse::json(200, state));
}

void FakeYouTubeApi::setBroadcastStateError(int status, const Json &body)
{
    // Takes the place of a state set by setBroadcastState(), and a later call of that brings a 200
    // answer back.
    server.route("GET", path(QStringLiteral("broadcast-state")), FakeResponse::json(status, body));
}

void FakeYouTubeApi::setSubscribers(const Json &list)
{
    server.route("GET", path(QStringLiteral("subscribers/recent")), FakeResponse::json(200, list));
}

void FakeYouTubeApi::enqueueChatChunks(QList<QByteArray> chunks, bool endBody)
{
    FakeResponse response = FakeResponse::chunked(std::move(chunks));
    // This is about how the HTTP body ends. Whether the JSON array is closed is a separate matter,
    // settled by the bytes in the chunks, as with the close argument of body().
    if (!endBody)
        response = response.brokenAfterChunks();
    server.enqueue("GET", chatPath, response);
}

void FakeYouTubeApi::enqueueChatCutAfter(const QByteArray &body, qsizetype bytes)
{
    // The position counts bytes, not characters, so the cut can fall inside a UTF-8 sequence.
    server.enqueue("GET", chatPath, FakeResponse::closeMidBody(body, bytes));
}

void FakeYouTubeApi::enqueueChatHeldOpen() { server.enqueue("GET", chatPath, FakeResponse::eventStream()); }

void FakeYouTubeApi::enqueueChatError(int status, const Json &body)
{
    server.enqueue("GET", chatPath, FakeResponse::json(status, body));
}

void FakeYouTubeApi::setChatFallback(FakeResponse response) { server.route("GET", chatPath, std::move(response)); }

QList<RecordedRequest> FakeYouTubeApi::chatRequests() const { return server.requestsTo("GET", chatPath); }

Json FakeYouTubeApi::liveBroadcast(const QString &id, const QString &chatId, const QString &startedAt)
{
    // The caller's time is used unchanged for both the start and the publication; nothing is
    // computed from a clock.
    return Json{{"id", id},
                {"title", "Evening stream"},
                {"liveChatId", chatId},
                {"actualStartTime", startedAt},
                {"publishedAt", startedAt},
                {"viewerCount", 12},
                {"viewerCountAvailable", true},
                {"lifeCycleStatus", "live"},
                {"privacyStatus", "public"}};
}

Json FakeYouTubeApi::page(const QList<Json> &items, const std::optional<QString> &nextPageToken,
                          const std::optional<QString> &offlineAt)
{
    // "items" is there even when the list is empty, so a page without messages still has its
    // array.
    Json page{{"items", Json::array()}, {"pollingIntervalMillis", 1000}};
    for (const Json &item : items)
        page["items"].push_back(item);
    // Only a missing value leaves the key out; an empty string is still sent.
    if (nextPageToken)
        page["nextPageToken"] = *nextPageToken;
    if (offlineAt)
        page["offlineAt"] = *offlineAt;
    return page;
}

Json FakeYouTubeApi::textMessage(const QString &id, const QString &text, const QString &authorId,
                                 const QString &publishedAt)
{
    // The chat id is fixed, so a broadcast meant to own this message needs the chat id "chat-1".
    // The text goes into both displayMessage and messageText, and the default author is named
    // "Viewer UCviewer".
    return Json{{"id", id},
                {"snippet",
                 {{"type", "textMessageEvent"},
                  {"liveChatId", "chat-1"},
                  {"authorChannelId", authorId},
                  {"publishedAt", publishedAt},
                  {"displayMessage", text},
                  {"textMessageDetails", {{"messageText", text}}}}},
                {"authorDetails", {{"channelId", authorId}, {"displayName", "Viewer " + authorId}}}};
}

QByteArray FakeYouTubeApi::body(const QList<Json> &pages, bool close)
{
    QByteArray text = "[";
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // The separator goes before every page but the first: pages A and B give "[A,", a line
        // break and "B]". No pages give "[]", or "[" when the array stays open. Pages sent later
        // into an open array must bring their own comma.
        if (i > 0)
            text += ",\n";
        text += dumpJsonBytes(pages[i]);
    }
    if (close)
        text += "]";
    return text;
}

QList<QByteArray> FakeYouTubeApi::cutRandomly(const QByteArray &body, std::mt19937 &random, int maxChunk)
{
    QList<QByteArray> chunks;
    // Both bounds are included. The lower bound of 1 makes every round move forward, and maxChunk
    // must be at least 1 for the range to be valid.
    std::uniform_int_distribution<int> size(1, maxChunk);
    for (qsizetype at = 0; at < body.size();) {
        // Trims the last chunk to what is left: 10 bytes with draws of 7 and 5 give chunks of 7
        // and 3. Joined in order, the chunks are the body again, and an empty body gives no
        // chunks.
        const qsizetype length = std::min<qsizetype>(size(random), body.size() - at);
        chunks.append(body.mid(at, length));
        at += length;
    }
    return chunks;
}
