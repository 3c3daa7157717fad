/*
 * Builds EventSub envelopes as JSON and pushes them to connected peers. The static builders touch
 * no server state; they pair a payload with common metadata, and send delivers the result. The
 * connection handler and sendNotification draw message ids from one counter, and session ids share
 * its prefix, so a test that relies on exact ids sets the prefix before the first peer connects.
 */
#include "support/fake_eventsub_server.h"

namespace {

// The timestamp is fixed, so envelopes with the same id and type carry identical metadata on every
// run.
Json metadata(const QString &messageId, const char *type)
{
    return Json{{"message_id", messageId}, {"message_type", type}, {"message_timestamp", "2026-03-01T12:00:00.123456Z"}};
}

} // namespace

FakeEventSubServer::FakeEventSubServer()
{
    // The settings are read when a peer connects, so changing them affects later peers only. With
    // the welcome switched off, neither counter moves and the last session id stays as it was.
    _server.onConnected([this](FakeWebSocketPeer &peer) {
        if (!_autoWelcome)
            return;
        // The counter is raised before use, so with the default prefix the first peer gets
        // "session-1" and its welcome carries "session-msg-1".
        _lastSessionId = QStringLiteral("%1-%2").arg(_sessionPrefix).arg(++_sessions);
        peer.sendJson(welcome(nextMessageId(), _lastSessionId, _keepaliveSeconds));
    });
}

QString FakeEventSubServer::nextMessageId() { return QStringLiteral("%1-msg-%2").arg(_sessionPrefix).arg(++_messages); }

// The keepalive is taken as Json rather than a number, so a caller can also pass null.
Json FakeEventSubServer::welcome(const QString &messageId, const QString &sessionId, const Json &keepaliveSeconds)
{
    return Json{{"metadata", metadata(messageId, "session_welcome")},
                {"payload", Json{{"session", Json{{"id", sessionId},
                                                  {"status", "connected"},
                                                  {"connected_at", "2026-03-01T12:00:00Z"},
                                                  {"keepalive_timeout_seconds", keepaliveSeconds},
                                                  {"reconnect_url", nullptr}}}}}};
}

Json FakeEventSubServer::keepalive(const QString &messageId)
{
    return Json{{"metadata", metadata(messageId, "session_keepalive")}, {"payload", Json::object()}};
}

// Type and version appear in both the metadata and the subscription and have to agree. The
// subscription id is derived from the type, so "channel.follow" always yields
// "sub-channel.follow".
Json FakeEventSubServer::notification(const QString &messageId, const QString &type, const Json &event,
                                      const QString &version)
{
    Json meta = metadata(messageId, "notification");
    meta["subscription_type"] = type;
    meta["subscription_version"] = version;
    return Json{{"metadata", meta},
                {"payload", Json{{"subscription", Json{{"id", "sub-" + toJsonString(type)},
                                                       {"status", "enabled"},
                                                       {"type", type},
                                                       {"version", version},
                                                       {"cost", 0}}},
                                 {"event", event}}}};
}

// Only describes the move; the server listening at reconnectUrl is up to the caller.
Json FakeEventSubServer::reconnect(const QString &messageId, const QString &sessionId, const QString &reconnectUrl)
{
    return Json{{"metadata", metadata(messageId, "session_reconnect")},
                {"payload", Json{{"session", Json{{"id", sessionId},
                                                  {"status", "reconnecting"},
                                                  {"keepalive_timeout_seconds", nullptr},
                                                  {"reconnect_url", reconnectUrl}}}}}};
}

Json FakeEventSubServer::revocation(const QString &messageId, const QString &type, const std::optional<QString> &status)
{
    Json subscription{{"id", "sub-" + toJsonString(type)}, {"type", type}, {"version", "1"}, {"cost", 0}};
    // Without a status the key is left out entirely, rather than sent as null.
    if (status)
        subscription["status"] = *status;
    return Json{{"metadata", metadata(messageId, "revocation")}, {"payload", Json{{"subscription", subscription}}}};
}

// messageId here identifies the chat message inside the event and is separate from the envelope's
// own id. The login is the name in lower case, so "Viewer" gives "viewer".
Json FakeEventSubServer::chatEvent(const QString &messageId, const QString &text, const QString &chatterId,
                                   const QString &chatterName)
{
    return Json{{"broadcaster_user_id", "1000"},
                {"broadcaster_user_login", "streamer"},
                {"broadcaster_user_name", "Streamer"},
                {"chatter_user_id", chatterId},
                {"chatter_user_login", chatterName.toLower()},
                {"chatter_user_name", chatterName},
                {"message_id", messageId},
                {"message", Json{{"text", text}, {"fragments", Json::array({Json{{"type", "text"}, {"text", text}}})}}},
                {"message_type", "text"},
                {"badges", Json::array()},
                {"color", ""},
                {"source_broadcaster_user_id", nullptr},
                {"source_broadcaster_user_login", nullptr},
                {"source_broadcaster_user_name", nullptr},
                {"source_message_id", nullptr},
                {"source_badges", nullptr}};
}

void FakeEventSubServer::send(const Json &envelope)
{
    // With no peer connected the envelope is dropped silently, so wait for a peer before sending.
    if (FakeWebSocketPeer *latest = peer())
        latest->sendJson(envelope);
}

void FakeEventSubServer::sendNotification(const QString &type, const Json &event, QString messageId)
{
    // A given id is used as is and does not advance the counter, which lets a test deliver the
    // same id twice.
    if (messageId.isEmpty())
        messageId = nextMessageId();
    send(notification(messageId, type, event));
}
