#pragma once

#include "support/hang_limit.h"

#include "core/common/json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocketProtocol>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// The opening handshake of a WebSocket connection, as received.
struct RecordedHandshake {
    QByteArray method;
    QString path;     // percent-decoded
    QUrlQuery query;
    QByteArray target; // raw request target
    QList<QPair<QByteArray, QByteArray>> headers; // in order, names as sent

    // The first header of that name (case-insensitive), or empty.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

// The server side of one accepted WebSocket connection.
class FakeWebSocketPeer : public QObject {
    Q_OBJECT
public:
    const RecordedHandshake &handshake() const { return _handshake; }
    bool isConnected() const;

    void sendText(const QString &text);
    void sendJson(const Json &value);
    void sendBinary(const QByteArray &bytes);
    // A close frame with that code (one of Qt's or a service's own, 4000
    // and up) and reason.
    void close(int code = QWebSocketProtocol::CloseCodeNormal, const QString &reason = {});
    // Drops the TCP connection without a close frame.
    void abort();
    // From now on reads nothing: no messages, no pongs, no close answer, as a
    // peer that hangs. The connection stays open.
    void goSilent();

    QStringList receivedTexts() const { return _texts; }
    QList<QByteArray> receivedBinaries() const { return _binaries; }
    // The text messages parsed as JSON (a message that is not JSON is skipped).
    QList<Json> receivedJson() const;
    // Runs the event loop until `count` text messages in all have arrived.
    bool waitForTexts(int count, int timeoutMs = hangLimitMs);
    bool waitForDisconnected(int timeoutMs = hangLimitMs);
    // Once closed: the close code and reason of the connection (the
    // client's, when the client closed it). An integer: a service's own
    // codes (4000 and up) are no value of Qt's enumeration.
    std::optional<int> clientCloseCode() const { return _clientCloseCode; }
    QString clientCloseReason() const { return _clientCloseReason; }

signals:
    void textReceived(const QString &text);
    void binaryReceived(const QByteArray &bytes);
    void disconnected();

private:
    friend class FakeWebSocketServer;
    FakeWebSocketPeer(QWebSocket *socket, QTcpSocket *tcp, RecordedHandshake handshake, QObject *parent);

    QPointer<QWebSocket> _socket;
    QPointer<QTcpSocket> _tcp;
    RecordedHandshake _handshake;
    QStringList _texts;
    QList<QByteArray> _binaries;
    std::optional<int> _clientCloseCode;
    QString _clientCloseReason;
};

// A loopback WebSocket peer (127.0.0.1, ephemeral port) scripted per test:
// answers each handshake by accepting, refusing with an HTTP status or
// staying silent; greets and answers accepted peers by script; records the
// handshakes and every message received.
class FakeWebSocketServer : public QObject {
    Q_OBJECT
public:
    explicit FakeWebSocketServer(QObject *parent = nullptr);
    ~FakeWebSocketServer() override;

    quint16 port() const;
    // "ws://127.0.0.1:<port><pathAndQuery>"
    QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;

    // Handshakes are answered with this HTTP status and body, not upgraded.
    void refuseHandshakes(int status, QByteArray body = {});
    // Handshakes get no answer at all (the client's open times out).
    void ignoreHandshakes();
    // Back to accepting.
    void acceptHandshakes();
    // While accepting, each handshake is first shown to `check`: a status
    // refuses it with that HTTP status, nothing accepts it.
    void setHandshakeCheck(std::function<std::optional<int>(const RecordedHandshake &)> check)
    {
        _handshakeCheck = std::move(check);
    }

    // Texts sent to every accepted peer right after the handshake.
    void setGreeting(QStringList texts) { _greeting = std::move(texts); }
    // Runs for every accepted peer (after the greeting).
    void onConnected(std::function<void(FakeWebSocketPeer &)> script) { _onConnected = std::move(script); }
    // Answers each text message of every peer.
    void onText(std::function<void(FakeWebSocketPeer &, const QString &)> script) { _onText = std::move(script); }

    QList<FakeWebSocketPeer *> peers() const;
    FakeWebSocketPeer *lastPeer() const;
    // Every handshake received, also refused and ignored ones.
    QList<RecordedHandshake> handshakes() const { return _handshakes; }
    bool waitForPeers(int count = 1, int timeoutMs = hangLimitMs);
    bool waitForHandshakes(int count = 1, int timeoutMs = hangLimitMs);

signals:
    void peerConnected(FakeWebSocketPeer *peer);

private:
    enum class Mode { accept, refuse, ignore };
    void onNewTcpConnection();
    void onHandshakeBytes(QTcpSocket *tcp);
    void onUpgraded();

    QTcpServer *_tcpServer = nullptr;
    QWebSocketServer *_webSocketServer = nullptr;
    Mode _mode = Mode::accept;
    int _refusalStatus = 403;
    QByteArray _refusalBody;
    QStringList _greeting;
    std::function<void(FakeWebSocketPeer &)> _onConnected;
    std::function<std::optional<int>(const RecordedHandshake &)> _handshakeCheck;
    std::function<void(FakeWebSocketPeer &, const QString &)> _onText;
    QList<RecordedHandshake> _handshakes;
    // Handshakes handed to the WebSocket server, by client port.
    QList<QPair<quint16, QPair<RecordedHandshake, QPointer<QTcpSocket>>>> _upgrading;
    QList<QPointer<FakeWebSocketPeer>> _peers;
    QList<QPointer<QTcpSocket>> _waiting;
};
