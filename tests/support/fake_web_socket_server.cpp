/*
 * Accepts connections on a plain TCP server, so that a handshake can be recorded and judged before
 * any WebSocket code sees it. An accepted socket is passed to a QWebSocketServer that never
 * listens itself; when the upgrade is done, the socket is matched with its recorded handshake and
 * wrapped in a peer. The peer stores the messages it receives and signals them on, which drives
 * the test's scripts. Everything runs on the event loop, so the wait methods keep it running while
 * they check their condition.
 */
#include "await_task.h"
#include "fake_web_socket_server.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// Gives nothing until the blank line that ends the headers has arrived, so it can be called again
// as more bytes come in.
std::optional<RecordedHandshake> parseHandshake(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    RecordedHandshake handshake;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    handshake.method = requestLine.value(0);
    handshake.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            handshake.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // The target has no host, so a dummy one is put in front to let QUrl separate path and query.
    // The query stays encoded for QUrlQuery, so an escaped "&" inside a value does not split it.
    const QUrl url = QUrl::fromEncoded("http://fake" + handshake.target);
    handshake.path = url.path(QUrl::FullyDecoded);
    handshake.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    return handshake;
}

} // namespace

QByteArray RecordedHandshake::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Tells a header sent with an empty value from one that is absent, which header() cannot.
bool RecordedHandshake::hasHeader(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------

FakeWebSocketPeer::FakeWebSocketPeer(QWebSocket *socket, QTcpSocket *tcp, RecordedHandshake handshake,
                                     QObject *parent)
    : QObject(parent), _socket(socket), _tcp(tcp), _handshake(std::move(handshake))
{
    // The peer takes over the socket, so deleting the peer deletes it too.
    _socket->setParent(this);
    connect(_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        _texts.append(text);
        emit textReceived(text);
    });
    connect(_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &bytes) {
        _binaries.append(bytes);
        emit binaryReceived(bytes);
    });
    connect(_socket, &QWebSocket::disconnected, this, [this] {
        // Keeps the first code and reason recorded, and stores them before the signal so that
        // listeners can read them.
        if (_socket && !_clientCloseCode) {
            _clientCloseCode = static_cast<int>(_socket->closeCode());
            _clientCloseReason = _socket->closeReason();
        }
        emit disconnected();
    });
}

bool FakeWebSocketPeer::isConnected() const
{
    return _socket && _socket->state() == QAbstractSocket::ConnectedState;
}

void FakeWebSocketPeer::sendText(const QString &text)
{
    // A send after the connection is gone is dropped silently, so scripts need not check first.
    if (isConnected())
        _socket->sendTextMessage(text);
}

void FakeWebSocketPeer::sendJson(const Json &value) { sendText(dumpJsonText(value)); }

void FakeWebSocketPeer::sendBinary(const QByteArray &bytes)
{
    if (isConnected())
        _socket->sendBinaryMessage(bytes);
}

void FakeWebSocketPeer::close(int code, const QString &reason)
{
    if (isConnected())
        _socket->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
}

void FakeWebSocketPeer::abort()
{
    if (_socket)
        _socket->abort();
}

void FakeWebSocketPeer::goSilent()
{
    // Null receiver and slot remove every connection to readyRead, including the one the WebSocket
    // reads through, so incoming data is no longer noticed.
    if (_tcp)
        QObject::disconnect(_tcp, &QTcpSocket::readyRead, nullptr, nullptr);
}

QList<Json> FakeWebSocketPeer::receivedJson() const
{
    QList<Json> values;
    for (const QString &text : _texts) {
        try {
            values.append(parseJson(text));
        } catch (const std::exception &) {
        }
    }
    return values;
}

bool FakeWebSocketPeer::waitForTexts(int count, int timeoutMs)
{
    return waitUntil([&] { return _texts.size() >= count; }, timeoutMs);
}

bool FakeWebSocketPeer::waitForDisconnected(int timeoutMs)
{
    return waitUntil([&] { return !isConnected(); }, timeoutMs);
}

// ---------------------------------------------------------------------------

FakeWebSocketServer::FakeWebSocketServer(QObject *parent)
    : QObject(parent), _tcpServer(new QTcpServer(this)),
      _webSocketServer(new QWebSocketServer(QStringLiteral("FakeWebSocketServer"),
                                            QWebSocketServer::NonSecureMode, this))
{
    connect(_tcpServer, &QTcpServer::newConnection, this, &FakeWebSocketServer::onNewTcpConnection);
    connect(_webSocketServer, &QWebSocketServer::newConnection, this, &FakeWebSocketServer::onUpgraded);
    // Port 0 lets the system pick a free one, so servers can run side by side; port() tells which.
    if (!_tcpServer->listen(QHostAddress::LocalHost, 0))
        qFatal("FakeWebSocketServer: cannot listen on 127.0.0.1");
}

FakeWebSocketServer::~FakeWebSocketServer()
{
    for (const auto &peer : _peers) {
        if (peer)
            peer->abort();
    }
}

quint16 FakeWebSocketServer::port() const { return _tcpServer->serverPort(); }

QUrl FakeWebSocketServer::url(const QString &pathAndQuery) const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port()) + pathAndQuery);
}

void FakeWebSocketServer::refuseHandshakes(int status, QByteArray body)
{
    _mode = Mode::refuse;
    _refusalStatus = status;
    _refusalBody = std::move(body);
}

void FakeWebSocketServer::ignoreHandshakes() { _mode = Mode::ignore; }

void FakeWebSocketServer::acceptHandshakes() { _mode = Mode::accept; }

QList<FakeWebSocketPeer *> FakeWebSocketServer::peers() const
{
    QList<FakeWebSocketPeer *> result;
    for (const auto &peer : _peers) {
        if (peer)
            result.append(peer);
    }
    return result;
}

FakeWebSocketPeer *FakeWebSocketServer::lastPeer() const
{
    const auto all = peers();
    return all.isEmpty() ? nullptr : all.last();
}

bool FakeWebSocketServer::waitForPeers(int count, int timeoutMs)
{
    // Counts peers ever accepted, as entries stay in the list after a peer is deleted, while
    // peers() leaves those out.
    return waitUntil([&] { return _peers.size() >= count; }, timeoutMs);
}

bool FakeWebSocketServer::waitForHandshakes(int count, int timeoutMs)
{
    return waitUntil([&] { return _handshakes.size() >= count; }, timeoutMs);
}

void FakeWebSocketServer::onNewTcpConnection()
{
    while (QTcpSocket *tcp = _tcpServer->nextPendingConnection()) {
        tcp->setParent(this);
        _waiting.append(tcp);
        connect(tcp, &QTcpSocket::readyRead, this, [this, tcp] { onHandshakeBytes(tcp); });
        // Frees sockets that are refused, ignored or dropped before the upgrade; the accept path
        // undoes this connection.
        connect(tcp, &QTcpSocket::disconnected, tcp, &QObject::deleteLater);
    }
}

// The handshake is only peeked at, so the WebSocket server reads it again
// in full when the connection is handed over.
void FakeWebSocketServer::onHandshakeBytes(QTcpSocket *tcp)
{
    // A partial handshake stays unread in the socket, so the next readyRead sees it again together
    // with the new bytes.
    const std::optional<RecordedHandshake> handshake = parseHandshake(tcp->peek(tcp->bytesAvailable()));
    if (!handshake)
        return;
    // Stops listening once the handshake is complete, so it is recorded once and later bytes are
    // not parsed as another.
    QObject::disconnect(tcp, &QTcpSocket::readyRead, this, nullptr);
    _waiting.removeAll(tcp);
    _handshakes.append(*handshake);
    std::optional<int> refusal;
    if (_mode == Mode::refuse)
        refusal = _refusalStatus;
    else if (_mode == Mode::accept && _handshakeCheck)
        refusal = _handshakeCheck(*handshake);
    // A status from the check turns an accept into a refusal: with 401 returned, the client gets
    // 401 along with the body last given to refuseHandshakes(), if any.
    switch (refusal ? Mode::refuse : _mode) {
    case Mode::refuse: {
        tcp->readAll();
        tcp->write("HTTP/1.1 " + QByteArray::number(*refusal) + " Refused\r\nContent-Length: "
                   + QByteArray::number(_refusalBody.size()) + "\r\nConnection: close\r\n\r\n" + _refusalBody);
        // Qt sends the pending answer before it closes the connection.
        tcp->disconnectFromHost();
        return;
    }
    case Mode::ignore:
        // The socket stays open without an answer, so the client is left waiting.
        tcp->readAll();
        return;
    case Mode::accept:
        // Noted before the handover, because onUpgraded() looks the handshake up here.
        _upgrading.append({tcp->peerPort(), {*handshake, tcp}});
        // The WebSocket server owns the socket from here on, so the deletion on disconnect set up
        // earlier must go.
        QObject::disconnect(tcp, &QTcpSocket::disconnected, tcp, nullptr);
        _webSocketServer->handleConnection(tcp);
        return;
    }
}

void FakeWebSocketServer::onUpgraded()
{
    while (QWebSocket *socket = _webSocketServer->nextPendingConnection()) {
        RecordedHandshake handshake;
        QPointer<QTcpSocket> tcp;
        for (qsizetype i = 0; i < _upgrading.size(); ++i) {
            // The client's port identifies the connection, as the upgraded socket does not carry
            // the recorded handshake. The entry is removed once matched, so a later connection
            // that reuses the port cannot pick up the old handshake.
            if (_upgrading[i].first == socket->peerPort()) {
                handshake = _upgrading[i].second.first;
                tcp = _upgrading[i].second.second;
                _upgrading.removeAt(i);
                break;
            }
        }
        auto *peer = new FakeWebSocketPeer(socket, tcp, handshake, this);
        connect(peer, &FakeWebSocketPeer::textReceived, this, [this, peer](const QString &text) {
            // The script is looked up for each message, so one set later also serves peers already
            // connected.
            if (_onText)
                _onText(*peer, text);
        });
        // Listed before the greeting and the script run, so that the script already finds this
        // peer through lastPeer().
        _peers.append(peer);
        for (const QString &text : _greeting)
            peer->sendText(text);
        if (_onConnected)
            _onConnected(*peer);
        emit peerConnected(peer);
    }
}

#include "moc_fake_web_socket_server.cpp"
