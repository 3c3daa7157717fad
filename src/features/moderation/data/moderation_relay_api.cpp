/*
 * Exchanges moderation commands, presence and live state with the relay. poll() fetches a command
 * by long polling, and its commandId later goes back through submitResult(). Each operation runs
 * through request(), which registers a cancellation trigger in _pending and lets the HTTP exchange
 * race that trigger and a timeout. cancelPendingRequests() fires the registered triggers and
 * leaves the object usable, while dispose() does the same and then refuses further requests.
 * Replies that carry data are checked for shape before use and fail with FormatException.
 */
#include "features/moderation/data/moderation_relay_api.h"

#include "core/common/first_of.h"

#include <QUrl>

#include <algorithm>

namespace {

const QByteArray relayGet = QByteArrayLiteral("GET");
const QByteArray relayPost = QByteArrayLiteral("POST");

const QString relayAbortedText = QStringLiteral("Moderation Relay request was aborted.");

// Serves both the trigger of a running request and the refusal after dispose(), so callers handle
// one CancelledException for either case.
std::exception_ptr relayAbortedError() { return std::make_exception_ptr(CancelledException(relayAbortedText)); }

std::exception_ptr relayTimedOutError()
{
    return std::make_exception_ptr(ModerationRelayTimeoutException(QStringLiteral("Moderation Relay request timed out.")));
}

// For optional texts: " Ann " gives "Ann", while a missing key, a blank text or a value of another
// type gives none instead of an error.
std::optional<QString> relayTrimmedText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const QString text = jsonStringValue(*it).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A presence field: missing or null is none, text is itself, anything else
// fails the whole reply.
std::optional<QString> relayPresenceField(const Json &item, const char *key)
{
    const auto it = item.find(key);
    if (it == item.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw FormatException(QStringLiteral("Invalid moderator presence response."));
    return jsonStringValue(*it);
}

} // namespace

ModerationRelayApi::ModerationRelayApi(const QString &apiBaseUrl, AccessTokenProvider accessToken, Clock &clock)
    : _client(apiBaseUrl, std::move(accessToken)), _clock(clock)
{
}

ModerationRelayApi::~ModerationRelayApi() { dispose(); }

// Turns a refused status into an exception that carries the number; the body of such an answer is
// not used.
QCoro::Task<HttpResponse> ModerationRelayApi::exchange(ProductApiRequest request)
{
    HttpResponse response = co_await _client.send(std::move(request));
    if (!response.isSuccess()) {
        throw ModerationRelayApiException(
            QStringLiteral("Moderation Relay request failed (%1).").arg(response.statusCode), response.statusCode);
    }
    co_return response;
}

QCoro::Task<HttpResponse> ModerationRelayApi::request(QByteArray verb, QString path, std::optional<Json> body,
                                                      Clock::Duration timeout, QUrlQuery query)
{
    if (_disposed)
        std::rethrow_exception(relayAbortedError());
    // A fresh number per request is the key under which its trigger is found again, so requests
    // that overlap don't remove each other's entry.
    const quint64 id = ++_nextTrigger;
    const CancellationToken trigger(&relayAbortedError);
    // The entry in _pending is how cancelPendingRequests() reaches this request while it is
    // suspended.
    _pending.insert(id, trigger);
    // Taken before the wait, because this object may be destroyed while the coroutine is
    // suspended. Afterwards the token tells whether members may still be touched.
    const LifetimeToken alive = _lifetime.token();
    ProductApiRequest call;
    call.verb = std::move(verb);
    call.path = std::move(path);
    call.jsonBody = std::move(body);
    call.query = std::move(query);
    // The failure is kept instead of leaving at once, so the trigger is forgotten after a success
    // and after an error alike.
    std::exception_ptr failure;
    HttpResponse response;
    try {
        response = co_await firstOf<HttpResponse>(exchange(std::move(call)), trigger, _clock, timeout,
                                                  &relayTimedOutError);
    } catch (...) {
        failure = std::current_exception();
    }
    // With the object gone, _pending is gone too; from here on only locals are used.
    if (alive)
        forgetTrigger(id);
    if (failure)
        std::rethrow_exception(failure);
    co_return response;
}

QCoro::Task<std::optional<ModerationRelayCommand>> ModerationRelayApi::poll()
{
    // Keeps the wait sent to the relay between 0 and 25 seconds, whatever pollWaitMs holds.
    const int waitMs = std::clamp(pollWaitMs, 0, 25000);
    const QString path = QStringLiteral("moderation/relay/commands");
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("waitMs"), QString::number(waitMs));
    // Five seconds longer than the wait asked for, so a poll that ends without a command can still
    // be answered before the timeout. A wait of 25000 ms gives 30 s, one of 0 gives 5 s.
    const Clock::Duration timeout = std::chrono::milliseconds(waitMs) + std::chrono::seconds(5);
    const HttpResponse response = co_await request(relayGet, path, std::nullopt, timeout, std::move(query));
    co_return parsePollBody(response.body);
}

QCoro::Task<void> ModerationRelayApi::heartbeat()
{
    const QString path = QStringLiteral("moderation/relay/heartbeat");
    // Success is all that counts here; the reply body is not read.
    co_await request(relayPost, path, std::nullopt, defaultTimeout);
}

QCoro::Task<void> ModerationRelayApi::offline()
{
    const QString path = QStringLiteral("moderation/relay/offline");
    co_await request(relayPost, path, std::nullopt, defaultTimeout);
}

QCoro::Task<QList<OnlineModerator>> ModerationRelayApi::onlineModerators()
{
    const QString path = QStringLiteral("moderation/relay/moderators");
    const HttpResponse response = co_await request(relayGet, path, std::nullopt, defaultTimeout);
    co_return parseOnlineModerators(response.body);
}

QCoro::Task<void> ModerationRelayApi::publishRuntimeState(Json runtime)
{
    const QString path = QStringLiteral("moderation/relay/live-state/runtime");
    // The state travels inside a "runtime" member; the two publishing methods below wrap theirs in
    // the same way, as "entry" and "entries".
    Json body = Json::object();
    body["runtime"] = std::move(runtime);
    co_await request(relayPost, path, std::move(body), defaultTimeout);
}

QCoro::Task<void> ModerationRelayApi::publishLiveEntry(Json entry)
{
    const QString path = QStringLiteral("moderation/relay/live-state/upsert");
    Json body = Json::object();
    body["entry"] = std::move(entry);
    co_await request(relayPost, path, std::move(body), defaultTimeout);
}

QCoro::Task<void> ModerationRelayApi::publishLiveSnapshot(Json entries)
{
    const QString path = QStringLiteral("moderation/relay/live-state/snapshot");
    Json body = Json::object();
    body["entries"] = std::move(entries);
    co_await request(relayPost, path, std::move(body), defaultTimeout);
}

// Returns the relay's own "accepted" flag, so false is a regular answer and not a failure. The
// caller sets the timeout here, whereas the other posts use the default.
QCoro::Task<bool> ModerationRelayApi::submitResult(QString commandId, ModerationRelayCommandResult result,
                                                   Clock::Duration timeout)
{
    // The id as one path segment: "/" and blanks are percent-encoded.
    const QString path = QStringLiteral("moderation/relay/commands/")
                         + QString::fromLatin1(QUrl::toPercentEncoding(commandId)) + QStringLiteral("/result");
    const HttpResponse response = co_await request(relayPost, path, resultJson(result), timeout);
    co_return parseAcknowledgement(response.body);
}

void ModerationRelayApi::cancelPendingRequests()
{
    // Works on a copy and empties _pending first, since cancelling may resume a request that then
    // removes its own trigger, which would change the container during the loop.
    const QList<CancellationToken> triggers = _pending.values();
    _pending.clear();
    for (const CancellationToken &trigger : triggers)
        trigger.cancel();
}

void ModerationRelayApi::dispose()
{
    if (_disposed)
        return;
    // Set before the triggers fire, so a caller resumed by the cancellation can't start a new
    // request, and a repeated dispose() returns at once.
    _disposed = true;
    cancelPendingRequests();
    _client.dispose();
}

std::optional<ModerationRelayCommand> ModerationRelayApi::parsePollBody(const QByteArray &body)
{
    // An empty body and a bare null both mean that no command is waiting. Trimming first makes
    // "null" followed by a line break count as well.
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty() || trimmed == "null")
        return std::nullopt;
    const Json json = parseJson(trimmed);
    if (!json.is_object())
        throw FormatException(QStringLiteral("Invalid moderation relay response."));
    return parseCommand(json);
}

ModerationRelayCommand ModerationRelayApi::parseCommand(const Json &json)
{
    // Validates in two steps: first that the required fields exist with the right JSON types, then
    // that their texts can be read as a command type and as times. The two steps throw different
    // messages, which tells a malformed reply from an unknown command type or a bad time.
    const auto field = [&json](const char *key) { return json.find(key); };
    const auto commandId = field("commandId");
    const auto type = field("type");
    const auto payload = field("payload");
    const auto createdAt = field("createdAt");
    const auto expiresAt = field("expiresAt");
    const auto end = json.end();
    if (commandId == end || !commandId->is_string() || type == end || !type->is_string() || payload == end
        || !payload->is_object() || createdAt == end || !createdAt->is_string() || expiresAt == end
        || !expiresAt->is_string()) {
        throw FormatException(QStringLiteral("Invalid moderation relay command."));
    }
    const std::optional<ModerationRelayCommandType> parsedType =
        moderationRelayCommandTypeFromWire(jsonStringValue(*type));
    const std::optional<UtcTime> created = UtcTime::parseIso8601(jsonStringValue(*createdAt));
    const std::optional<UtcTime> expires = UtcTime::parseIso8601(jsonStringValue(*expiresAt));
    // createdAt must be a readable time like expiresAt, although only expiresAt is carried into
    // the command.
    if (!parsedType || !created || !expires)
        throw FormatException(QStringLiteral("Invalid moderation relay command contract."));
    ModerationRelayCommand command;
    command.commandId = jsonStringValue(*commandId);
    command.type = *parsedType;
    command.payload = *payload;
    command.expiresAt = *expires;
    // Who sent the command is optional: an absent, blank or wrongly typed value leaves the field
    // empty and doesn't reject the command.
    command.moderatorUserId = relayTrimmedText(json, "moderatorUserId");
    command.moderatorName = relayTrimmedText(json, "moderatorName");
    return command;
}

QList<OnlineModerator> ModerationRelayApi::parseOnlineModerators(const QByteArray &body)
{
    const Json json = parseJson(body);
    const auto list = json.is_object() ? json.find("moderators") : json.end();
    if (!json.is_object() || list == json.end() || !list->is_array())
        throw FormatException(QStringLiteral("Invalid moderator presence response."));
    QList<OnlineModerator> moderators;
    // Items that aren't objects and entries without an id are skipped, but a field of the wrong
    // type fails the whole reply. For example, [{"id":"m1"}, 5, {"name":"Bo"}] gives one
    // moderator, m1, named "Moderator".
    for (const Json &item : *list) {
        if (!item.is_object())
            continue;
        OnlineModerator moderator;
        moderator.id = relayPresenceField(item, "id").value_or(QString());
        // The default covers a missing or null name only; an empty text is kept as it is.
        moderator.name = relayPresenceField(item, "name").value_or(QStringLiteral("Moderator"));
        moderator.avatarUrl = relayPresenceField(item, "avatarUrl");
        if (!moderator.id.isEmpty())
            moderators.append(moderator);
    }
    return moderators;
}

bool ModerationRelayApi::parseAcknowledgement(const QByteArray &body)
{
    const Json json = parseJson(body);
    const auto accepted = json.is_object() ? json.find("accepted") : json.end();
    // Only a real JSON boolean passes; 1 or "true" is an invalid reply, not an acceptance.
    if (!json.is_object() || accepted == json.end() || !accepted->is_boolean())
        throw FormatException(QStringLiteral("Invalid moderation acknowledgement response."));
    return accepted->get<bool>();
}

Json ModerationRelayApi::resultJson(const ModerationRelayCommandResult &result)
{
    Json json = Json::object();
    json["ok"] = result.ok;
    // Unset fields are left out rather than sent as null, so a plain success is just {"ok":true}.
    if (result.code)
        json["code"] = *result.code;
    if (result.message)
        json["message"] = *result.message;
    return json;
}
