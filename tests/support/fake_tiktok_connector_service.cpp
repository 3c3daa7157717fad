/*
 * Runs a WebSocket server whose handshake check compares the bearer ticket with the set that
 * issueTicket() fills. An admitted connection is greeted if a room is set, and after that a test
 * drives it through the send methods. Those methods build a protocol message and act on the latest
 * peer only, doing nothing when there is none, whereas disconnectMessages() looks at every peer
 * the server lists.
 */
#include "support/fake_tiktok_connector_service.h"

FakeTikTokConnectorService::FakeTikTokConnectorService(QObject *parent) : QObject(parent)
{
    _server.setHandshakeCheck([this](const RecordedHandshake &handshake) -> std::optional<int> {
        const QByteArray authorization = handshake.header("Authorization");
        // Seven is the length of "Bearer ", so "Bearer ticket-1" gives "ticket-1". A shorter
        // header gives an empty ticket and is refused by the prefix check below.
        const QString ticket = QString::fromUtf8(authorization.mid(7));
        // Admission does not use a ticket up: the same one works for further connections until
        // revokeTickets().
        if (!authorization.startsWith("Bearer ") || !_tickets.contains(ticket)) {
            ++_refused;
            return 401;
        }
        return std::nullopt;
    });
    _server.onConnected([this](FakeWebSocketPeer &peer) {
        // The room is read when a connection opens, so setRoom() and greetNobody() don't affect
        // peers already connected.
        if (!_roomId)
            return;
        peer.sendJson(Json{{"type", "status"}, {"protocolVersion", 1}, {"state", "connecting"}});
        peer.sendJson(Json{{"type", "status"}, {"protocolVersion", 1}, {"state", "connected"}, {"roomId", *_roomId}});
    });
}

QUrl FakeTikTokConnectorService::url() const { return _server.url(QStringLiteral("/v1/live")); }

QString FakeTikTokConnectorService::issueTicket()
{
    // The counter is not reset by revokeTickets(), so a revoked ticket's text is never issued
    // again by this object.
    const QString ticket = QStringLiteral("ticket-%1").arg(++_nextTicket);
    _tickets.insert(ticket);
    return ticket;
}

int FakeTikTokConnectorService::disconnectMessages() const
{
    int count = 0;
    for (FakeWebSocketPeer *peer : _server.peers()) {
        for (const Json &message : peer->receivedJson()) {
            // The object check comes first because value() throws on JSON that is not an object,
            // such as an array.
            if (message.is_object() && message.value("type", "") == "disconnect")
                ++count;
        }
    }
    return count;
}

void FakeTikTokConnectorService::send(const Json &message)
{
    if (FakeWebSocketPeer *latest = peer())
        latest->sendJson(message);
}

void FakeTikTokConnectorService::sendStatus(const QString &state, const std::optional<QString> &roomId)
{
    Json message{{"type", "status"}, {"protocolVersion", 1}, {"state", state}};
    // Without a room the key is left out altogether instead of being sent as null. The optional
    // fields of sendError() work the same way.
    if (roomId)
        message["roomId"] = *roomId;
    send(message);
}

void FakeTikTokConnectorService::sendEvent(const Json &event)
{
    send(Json{{"type", "event"}, {"protocolVersion", 1}, {"event", event}});
}

void FakeTikTokConnectorService::sendDiagnostic(const Json &diagnostic)
{
    send(Json{{"type", "diagnostic"}, {"protocolVersion", 1}, {"diagnostic", diagnostic}});
}

void FakeTikTokConnectorService::sendProviderError(const QString &message)
{
    send(Json{{"type", "providerError"}, {"protocolVersion", 1}, {"message", message}});
}

void FakeTikTokConnectorService::sendError(const QString &code, const QString &message, std::optional<bool> retryable,
                                           const std::optional<QString> &debugMessage)
{
    Json error{{"type", "error"}, {"protocolVersion", 1}, {"code", code}, {"message", message}};
    if (retryable)
        error["retryable"] = *retryable;
    if (debugMessage)
        error["debugMessage"] = *debugMessage;
    send(error);
}

// Skips JSON building, so a test can deliver malformed or unexpected text to the client.
void FakeTikTokConnectorService::sendRaw(const QString &text)
{
    if (FakeWebSocketPeer *latest = peer())
        latest->sendText(text);
}

void FakeTikTokConnectorService::dropConnection()
{
    if (FakeWebSocketPeer *latest = peer())
        latest->abort();
}

void FakeTikTokConnectorService::closeConnection(int code, const QString &reason)
{
    if (FakeWebSocketPeer *latest = peer())
        latest->close(code, reason);
}

void FakeTikTokConnectorService::goSilent()
{
    if (FakeWebSocketPeer *latest = peer())
        latest->goSilent();
}
