#pragma once

#include "core/common/json.h"
#include "support/fake_web_socket_server.h"

#include <QString>
#include <QUrl>

// Twitch's EventSub WebSocket transport on 127.0.0.1: greets every peer
// with a session_welcome (unless told not to), and sends keepalives,
// notifications, session_reconnect to a second address and revocations in
// the real envelope format. Silence and close codes come from the peer
// (FakeWebSocketPeer::goSilent, close, abort).
class FakeEventSubServer {
public:
    FakeEventSubServer();

    FakeWebSocketServer &server() { return _server; }
    // "ws://127.0.0.1:<port>/ws"
    QUrl url() const { return _server.url(QStringLiteral("/ws")); }

    // Each accepted peer gets a welcome with the next session id
    // ("<prefix>-1", "<prefix>-2", …) and this keepalive.
    void setAutoWelcome(bool on) { _autoWelcome = on; }
    void setKeepaliveSeconds(int seconds) { _keepaliveSeconds = seconds; }
    void setSessionPrefix(const QString &prefix) { _sessionPrefix = prefix; }
    QString lastSessionId() const { return _lastSessionId; }

    FakeWebSocketPeer *peer() const { return _server.lastPeer(); }
    bool waitForPeers(int count = 1) { return _server.waitForPeers(count); }

    // Envelopes (metadata + payload) as Twitch sends them.
    static Json welcome(const QString &messageId, const QString &sessionId, const Json &keepaliveSeconds);
    static Json keepalive(const QString &messageId);
    static Json notification(const QString &messageId, const QString &type, const Json &event,
                             const QString &version = QStringLiteral("1"));
    static Json reconnect(const QString &messageId, const QString &sessionId, const QString &reconnectUrl);
    static Json revocation(const QString &messageId, const QString &type, const std::optional<QString> &status);
    // A chat message event from a chatter.
    static Json chatEvent(const QString &messageId, const QString &text, const QString &chatterId = QStringLiteral("42"),
                          const QString &chatterName = QStringLiteral("Viewer"));

    // Sends to the latest peer; message ids come from a counter unless given.
    void send(const Json &envelope);
    void sendNotification(const QString &type, const Json &event, QString messageId = {});
    QString nextMessageId();

private:
    FakeWebSocketServer _server;
    bool _autoWelcome = true;
    int _keepaliveSeconds = 10;
    int _sessions = 0;
    int _messages = 0;
    QString _sessionPrefix = QStringLiteral("session");
    QString _lastSessionId;
};
