/*
 * Scripts the Kick routes of a fake HTTP server with canned JSON and reads back what a client sent
 * to them. The constructor gives each route a default answer, so a test only changes what it cares
 * about by registering a route again through a setter or by queueing a feed answer. The methods
 * that inspect traffic share one filter that drops repeated authorizations, so feed counts,
 * streams and cursors follow the same rule. The kick_events builders make the event JSON, and
 * block() turns it into server-sent event text.
 */
#include "support/fake_kick_api.h"

#include "support/await_task.h"

#include <QSet>

#include <memory>

FakeKickApi::FakeKickApi(Clock *clock) : server(clock)
{
    // The defaults describe a linked channel that is offline. They go through the same setters a
    // test calls later, so defaults and overrides have the same shape.
    setStatus(linkedStatus());
    setStreamState(streamState(false));
    setAuthorizationUrl(QStringLiteral("https://kick.example/oauth/authorize?state=abc"));
    server.route("DELETE", path(QStringLiteral("link")), FakeResponse::empty(204));
    server.route("POST", path(QStringLiteral("events/attach")), FakeResponse::empty(204));
    // This answer and the repair answer below differ in chatEventsReceived, 12 against 0, so a
    // test can tell which of them a client used. Both are fixed: a repair does not change what a
    // later diagnostics request gets.
    server.route("GET", path(QStringLiteral("events/diagnostics")),
                 FakeResponse::json(200, Json{{"chatSubscriptionActive", true}, {"chatEventsReceived", 12}}));
    server.route("POST", path(QStringLiteral("events/repair-chat")),
                 FakeResponse::json(200, Json{{"chatSubscriptionActive", true}, {"chatEventsReceived", 0}}));
    server.route("GET", path(QStringLiteral("events")), FakeResponse::eventStream());
}

QString FakeKickApi::baseUrl() const { return server.url(QString::fromLatin1(apiPath)).toString(); }

// The route goes in without a leading slash, because the prefix already ends in one.
QString FakeKickApi::path(const QString &route)
{
    return QString::fromLatin1(apiPath) + QStringLiteral("/platforms/kick/") + route;
}

AccessTokenProvider FakeKickApi::tokens()
{
    // Copies of the returned provider share this counter and so never repeat a number. A second
    // call to tokens() starts again at 1, and its requests would then look like repeats of the
    // first provider's to sentByTheClient().
    auto issued = std::make_shared<int>(0);
    // The flag is ignored, so each call issues a new token. The body has no co_await and finishes
    // during the call; a suspension added before the last use of issued would need the closure to
    // stay alive, since a lambda coroutine reads its captures through it.
    return [issued](bool) -> QCoro::Task<QString> {
        ++*issued;
        const int number = *issued;
        co_return QStringLiteral("kick-token-%1").arg(number);
    };
}

void FakeKickApi::setStatus(const Json &status)
{
    server.route("GET", path(QStringLiteral("status")), FakeResponse::json(200, status));
}

// Only the user id and the link time vary. Statuses for two different users still share the
// display name, slug and avatar.
Json FakeKickApi::linkedStatus(const QString &kickUserId, const QString &linkedAt)
{
    return Json{{"linked", true},
                {"kickUserId", kickUserId},
                {"displayName", "StreamerOnKick"},
                {"channelSlug", "streamer-on-kick"},
                {"avatarUrl", "https://files.kick.com/images/user/4242/profile.webp"},
                {"linkedAt", linkedAt},
                {"reauthorizationRequired", false},
                {"subscriptionsActive", true}};
}

void FakeKickApi::setStreamState(const Json &state)
{
    server.route("GET", path(QStringLiteral("stream")), FakeResponse::json(200, state));
}

// viewerCountAvailable follows live, not the number: streamState(false, 50) reports 50 viewers but
// marks the count unavailable. Without a start time the startedAt key is absent, not null.
Json FakeKickApi::streamState(bool live, qint64 viewers, std::optional<QString> startedAt)
{
    Json state{{"live", live}, {"viewerCount", viewers}, {"viewerCountAvailable", live}};
    if (startedAt)
        state["startedAt"] = *startedAt;
    return state;
}

void FakeKickApi::setAuthorizationUrl(const QString &url)
{
    server.route("POST", path(QStringLiteral("oauth/start")), FakeResponse::json(200, Json{{"authorizationUrl", url}}));
}

void FakeKickApi::enqueueFeedAnswer(FakeResponse response)
{
    server.enqueue("GET", path(QStringLiteral("events")), std::move(response));
}

namespace {

// The connector asks for a fresh token before every request, so a request
// that repeats an earlier one's authorization is not the connector's: Qt's
// HTTP layer at times sends a request again by itself when the server drops
// its connection mid-answer, from the manager the connector is leaving.
template <typename Item, typename RequestOf>
QList<Item> sentByTheClient(const QList<Item> &items, RequestOf requestOf)
{
    QList<Item> sent;
    QSet<QByteArray> authorizations;
    for (const Item &item : items) {
        const QByteArray authorization = requestOf(item).header("authorization");
        // The first request with a given authorization wins and order is kept: tokens 1, 2, 2, 3
        // come out as 1, 2, 3. Requests without the header are all kept, which is why emptiness is
        // tested before the set.
        if (authorization.isEmpty() || !authorizations.contains(authorization))
            sent.append(item);
        authorizations.insert(authorization);
    }
    return sent;
}

} // namespace

QList<FakeEventStream *> FakeKickApi::feeds() const
{
    return sentByTheClient(server.eventStreams(), [](FakeEventStream *stream) { return stream->request(); });
}

int FakeKickApi::feedCount() const { return static_cast<int>(feeds().size()); }

FakeEventStream *FakeKickApi::feed() const
{
    const QList<FakeEventStream *> opened = feeds();
    return opened.isEmpty() ? nullptr : opened.last();
}

// The count is compared with the total from feedCount(), not with feeds opened since this call, so
// waiting for a second feed means passing 2 even when the first is already there.
bool FakeKickApi::waitForFeed(int count, int timeoutMs)
{
    return waitUntil([&] { return feedCount() >= count; }, timeoutMs);
}

// Reads the recorded requests, not the opened streams, so a feed request answered with a queued
// refusal has an entry here too.
QList<std::optional<QString>> FakeKickApi::feedAfters() const
{
    QList<std::optional<QString>> afters;
    for (const RecordedRequest &request : requestsTo("GET", QStringLiteral("events"))) {
        // Testing for the key first keeps an empty "after=" apart from a request that sent no such
        // parameter. The value is fully decoded, so a cursor sent as "a%2Fb" is compared as "a/b".
        if (request.query.hasQueryItem(QStringLiteral("after")))
            afters.append(request.query.queryItemValue(QStringLiteral("after"), QUrl::FullyDecoded));
        else
            afters.append(std::nullopt);
    }
    return afters;
}

QList<RecordedRequest> FakeKickApi::requestsTo(const QByteArray &method, const QString &route) const
{
    // The filter runs after the requests are narrowed to one method and route, so a token seen on
    // another route does not hide a request here. The explicit reference return type keeps the
    // accessor from copying each request.
    return sentByTheClient(server.requestsTo(method, path(route)),
                           [](const RecordedRequest &request) -> const RecordedRequest & { return request; });
}

int FakeKickApi::requestCount(const QByteArray &method, const QString &route) const
{
    return static_cast<int>(requestsTo(method, route).size());
}

QByteArray FakeKickApi::block(const Json &event, const QString &id, bool prettyPrinted)
{
    QByteArray text;
    if (!id.isEmpty())
        text += "id: " + id.toUtf8() + "\n";
    // The indented form spreads one event over several data lines, which a client has to join
    // again: an object with one member gives three. Line breaks inside JSON strings are escaped,
    // so the split below only cuts at the layout.
    const QByteArray data = prettyPrinted ? QByteArray::fromStdString(event.dump(2)) : dumpJsonBytes(event);
    for (const QByteArray &line : data.split('\n'))
        text += "data: " + line + "\n";
    // The empty line ends the event. Without it a client keeps collecting fields and delivers
    // nothing.
    return text + "\n";
}

namespace kick_events {

// The id is sent as a number, and text that is not a number becomes 0. The slug is just the
// lowercased name, so "StreamerOnKick" gives "streameronkick" and not the "streamer-on-kick" of
// linkedStatus().
Json actor(const QString &userId, const QString &username, const Json &badges, const Json &usernameColor)
{
    return Json{{"is_anonymous", false},
                {"user_id", userId.toLongLong()},
                {"username", username},
                {"is_verified", false},
                {"profile_picture", ""},
                {"channel_slug", username.toLower()},
                {"identity", Json{{"username_color", usernameColor}, {"badges", badges}}}};
}

// This id sits inside the JSON. block() takes the id of the stream block separately, so the two
// agree only if the caller passes the same one.
Json event(const QString &type, const QString &id, const Json &payload, const QString &timestamp)
{
    return Json{{"type", type}, {"id", id}, {"timestamp", timestamp}, {"payload", payload}};
}

// The payload's created_at is one second after the default envelope timestamp, so a test can see
// which of the two a client reads.
Json chat(const QString &id, const QString &messageId, const QString &content, const Json &sender)
{
    return event(QStringLiteral("chat.message.sent"), id,
                 Json{{"message_id", messageId},
                      {"broadcaster", actor(QStringLiteral("4242"), QStringLiteral("StreamerOnKick"))},
                      {"sender", sender},
                      {"content", content},
                      {"created_at", "2026-01-01T12:00:01Z"}});
}

Json follow(const QString &id, const Json &follower)
{
    return event(QStringLiteral("channel.followed"), id,
                 Json{{"broadcaster", actor(QStringLiteral("4242"), QStringLiteral("StreamerOnKick"))},
                      {"follower", follower}});
}

Json subscription(const QString &id, const Json &subscriber)
{
    return event(QStringLiteral("channel.subscription.new"), id,
                 Json{{"subscriber", subscriber}, {"duration", 1}, {"created_at", "2026-01-01T12:00:02Z"}});
}

Json subscriptionGifts(const QString &id, const Json &gifter, int giftees)
{
    // Starting from an array makes zero giftees an empty list instead of null. Two giftees become
    // giftee0 with id 9000 and giftee1 with id 9001.
    Json list = Json::array();
    for (int i = 0; i < giftees; ++i)
        list.push_back(actor(QString::number(9000 + i), QStringLiteral("giftee%1").arg(i)));
    return event(QStringLiteral("channel.subscription.gifts"), id,
                 Json{{"gifter", gifter}, {"giftees", list}, {"created_at", "2026-01-01T12:00:03Z"}});
}

// The amount is passed through as it is, so a test can send a number, a string or null.
Json kicksGifted(const QString &id, const Json &sender, const QString &giftName, const Json &amount)
{
    return event(QStringLiteral("kicks.gifted"), id,
                 Json{{"sender", sender},
                      {"gift", Json{{"amount", amount}, {"name", giftName}, {"type", "BASIC"}}},
                      {"created_at", "2026-01-01T12:00:04Z"}});
}

// Unlike the other builders, this one sets the envelope timestamp itself, to the same time as
// created_at. The expires_at key is present even when the value passed is null.
Json banned(const QString &id, const Json &moderator, const Json &target, const Json &expiresAt, const QString &reason)
{
    return event(QStringLiteral("moderation.banned"), id,
                 Json{{"moderator", moderator},
                      {"banned_user", target},
                      {"metadata", Json{{"reason", reason}, {"created_at", "2026-01-01T12:00:05Z"}, {"expires_at", expiresAt}}}},
                 QStringLiteral("2026-01-01T12:00:05Z"));
}

// The title is the same for both values of live, so only is_live tells them apart.
Json streamStatus(const QString &id, bool live)
{
    return event(QStringLiteral("livestream.status.updated"), id,
                 Json{{"broadcaster", actor(QStringLiteral("4242"), QStringLiteral("StreamerOnKick"))},
                      {"is_live", live},
                      {"title", "Live now"}});
}

} // namespace kick_events
