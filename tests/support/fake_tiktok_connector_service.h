#pragma once

#include "support/hang_limit.h"

#include "core/common/json.h"
#include "support/fake_web_socket_server.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

// A loopback stand-in for the product's TikTok connector service (protocol
// v1): a WebSocket on 127.0.0.1 that admits only handshakes carrying
// "Authorization: Bearer <ticket>" with a ticket it issued (others are
// refused with HTTP 401), greets each connection with "connecting" and
// "connected" for the room set by setRoom(), and lets a test send status,
// event, diagnostic, providerError and error messages, stay silent or drop
// the socket.
class FakeTikTokConnectorService : public QObject {
    Q_OBJECT
public:
    explicit FakeTikTokConnectorService(QObject *parent = nullptr);

    // "ws://127.0.0.1:<port>/v1/live"
    QUrl url() const;
    // A fresh ticket the service will admit.
    QString issueTicket();
    // Tickets issued so far stop working.
    void revokeTickets() { _tickets.clear(); }

    // The room reported as "connected" to every new connection.
    void setRoom(const QString &roomId) { _roomId = roomId; }
    // New connections hear nothing.
    void greetNobody() { _roomId.reset(); }

    FakeWebSocketServer &server() { return _server; }
    FakeWebSocketPeer *peer() const { return _server.lastPeer(); }
    int connectionCount() const { return static_cast<int>(_server.peers().size()); }
    bool waitForConnections(int count, int timeoutMs = hangLimitMs) { return _server.waitForPeers(count, timeoutMs); }
    int refusedHandshakes() const { return _refused; }
    // {"type": "disconnect"} messages the clients sent.
    int disconnectMessages() const;

    // To the latest connection.
    void sendStatus(const QString &state, const std::optional<QString> &roomId = std::nullopt);
    void sendEvent(const Json &event);
    void sendDiagnostic(const Json &diagnostic);
    void sendProviderError(const QString &message);
    void sendError(const QString &code, const QString &message, std::optional<bool> retryable = std::nullopt,
                   const std::optional<QString> &debugMessage = std::nullopt);
    void sendRaw(const QString &text);
    // Drops the TCP connection without a close frame.
    void dropConnection();
    // A close frame from the service.
    void closeConnection(int code, const QString &reason);
    // Reads nothing more: no messages, no pongs, no close answer.
    void goSilent();

private:
    void send(const Json &message);

    FakeWebSocketServer _server;
    QSet<QString> _tickets;
    std::optional<QString> _roomId;
    int _nextTicket = 0;
    int _refused = 0;
};
