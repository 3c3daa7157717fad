// The loopback host's connections: accepting them within the cap, reading
// and checking request heads, and handing upgrades to the WebSocket server
// with the renderer sockets counted from their upgrade request on.
#include "features/widgets/application/local_widget_host.h"

#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "features/widgets/application/widget_runtime_core.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <chrono>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/ioctl.h>
#endif

namespace {

// Bytes the system has received for a socket that Qt has not read yet.
qint64 widgetHostUnreadSystemBytes(const QAbstractSocket &socket)
{
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor < 0)
        return 0;
#ifdef Q_OS_WIN
    u_long count = 0;
    if (ioctlsocket(static_cast<SOCKET>(descriptor), FIONREAD, &count) != 0)
        return 0;
#else
    int count = 0;
    if (::ioctl(static_cast<int>(descriptor), FIONREAD, &count) != 0)
        return 0;
#endif
    return static_cast<qint64>(count);
}

// What the WebSocket server upgrades: "Upgrade" names the one protocol
// "websocket", "Connection" has the token "upgrade". Anything else it would
// neither answer nor close, so it is answered here instead.
bool isWidgetHostUpgrade(const QByteArray &upgradeHeader, const QByteArray &connectionHeader)
{
    if (upgradeHeader.trimmed().toLower() != "websocket")
        return false;
    for (const QByteArray &token : connectionHeader.split(','))
        if (token.trimmed().toLower() == "upgrade")
            return true;
    return false;
}

bool widgetHostHeaderNameIsToken(const QByteArray &name)
{
    return !name.isEmpty() && std::none_of(name.cbegin(), name.cend(), [](char c) {
        return c == ' ' || c == '\t' || static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E;
    });
}

// A line of a request head ends with CR LF. A bare LF would let the host and
// the WebSocket server, which reads an upgrade's head again, split the head
// differently; it is refused.
bool widgetHostHeadHasBareLineFeed(const QByteArray &head)
{
    for (qsizetype at = head.indexOf('\n'); at >= 0; at = head.indexOf('\n', at + 1))
        if (at == 0 || head[at - 1] != '\r')
            return true;
    return false;
}

} // namespace

std::optional<LocalWidgetHost::Request> LocalWidgetHost::parseRequest(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || requestLine[0].isEmpty() || !requestLine[1].startsWith('/')
        || (requestLine[2] != "HTTP/1.1" && requestLine[2] != "HTTP/1.0"))
        return std::nullopt;
    Request request;
    request.method = requestLine[0];
    request.version = requestLine[2];
    QByteArray path = requestLine[1];
    if (const qsizetype query = path.indexOf('?'); query >= 0)
        path.truncate(query);
    const QList<QByteArray> rawSegments = path.mid(1).split('/');
    for (const QByteArray &segment : rawSegments)
        request.segments.append(QUrl::fromPercentEncoding(segment));
    bool hasHost = false;
    QByteArray upgradeHeader;
    QByteArray connectionHeader;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        // A folded line, a line without a name or a name with blanks: not a header.
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !widgetHostHeaderNameIsToken(line.left(colon)))
            return std::nullopt;
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // A repeated Host, Origin, WebSocket key, Upgrade or Connection would
        // let two readers of one request see different values: refused.
        if (name == "origin") {
            if (request.hasOrigin)
                return std::nullopt;
            request.origin = value;
            request.hasOrigin = true;
        } else if (name == "host") {
            if (hasHost)
                return std::nullopt;
            request.host = value;
            hasHost = true;
        } else if (name == "sec-websocket-key") {
            if (!request.webSocketKey.isNull())
                return std::nullopt;
            request.webSocketKey = value.isNull() ? QByteArray("") : value;
        } else if (name == "sec-websocket-version") {
            if (!request.webSocketVersion.isNull())
                return std::nullopt;
            request.webSocketVersion = value.isNull() ? QByteArray("") : value;
        } else if (name == "upgrade" || name == "connection") {
            // Two Upgrade or Connection lines: the WebSocket server reads
            // only one of them.
            QByteArray &header = name == "upgrade" ? upgradeHeader : connectionHeader;
            if (!header.isNull())
                return std::nullopt;
            header = value.isNull() ? QByteArray("") : value;
        }
    }
    request.upgrade = isWidgetHostUpgrade(upgradeHeader, connectionHeader);
    return request;
}

void LocalWidgetHost::acceptConnections(QTcpServer *server)
{
    if (!_server)
        return;
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        if (_connections.size() >= maxOpenConnections && !makeRoomForConnection()) {
            // Every connection is answering a request: the newcomer waits for none.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->order = _nextConnectionOrder++;
        const QPointer<QTcpSocket> guarded(socket);
        connection->requestTimeout = _clock.singleShot(std::chrono::seconds(requestTimeoutSeconds), [guarded] {
            if (guarded)
                guarded->abort();
        });
        _connections.insert(socket, connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { pumpMedia(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { _connections.remove(socket); });
    }
}

bool LocalWidgetHost::makeRoomForConnection()
{
    QList<QPair<quint64, QPointer<QTcpSocket>>> waiting;
    for (auto it = _connections.cbegin(); it != _connections.cend(); ++it) {
        if (!it.value()->answered)
            waiting.append(qMakePair(it.value()->order, QPointer<QTcpSocket>(it.key())));
    }
    std::sort(waiting.begin(), waiting.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const auto stillWaiting = [this](const QPointer<QTcpSocket> &socket) {
        const std::shared_ptr<Connection> connection = socket ? _connections.value(socket.data()) : nullptr;
        return connection && !connection->answered;
    };
    for (const auto &[order, socket] : std::as_const(waiting)) {
        if (!stillWaiting(socket))
            continue;
        // What the system already holds may complete the head: read it
        // first, so a request that has arrived is answered, not dropped.
        // (Only when bytes are there: the wait then returns at once.)
        if (widgetHostUnreadSystemBytes(*socket) > 0)
            socket->waitForReadyRead(0);
        if (!stillWaiting(socket))
            continue;
        report(QStringLiteral("Widget Host closed its oldest waiting connection to make room."));
        // Forgotten at once: the slot is free before abort()'s signals arrive.
        _connections.remove(socket.data());
        socket->abort();
        socket->deleteLater();
        return true;
    }
    return false;
}

void LocalWidgetHost::readRequest(QTcpSocket *socket)
{
    const std::shared_ptr<Connection> connection = _connections.value(socket);
    if (!connection || connection->answered) {
        socket->readAll(); // one request per connection: the rest is ignored
        return;
    }
    // Peek, so that an upgrade can be handed on with its head unread.
    const QByteArray head = socket->peek(maxRequestHeadBytes + 4);
    const qsizetype end = head.indexOf("\r\n\r\n");
    // Only the head is checked: a body may hold anything.
    if (widgetHostHeadHasBareLineFeed(end < 0 ? head : head.left(end))) {
        connection->answered = true;
        connection->requestTimeout.reset();
        socket->readAll();
        answerText(socket, 400, "Bad request.");
        return;
    }
    if (end < 0) {
        if (head.size() > maxRequestHeadBytes) {
            connection->answered = true;
            connection->requestTimeout.reset();
            socket->readAll();
            answerText(socket, 400, "Bad request.");
        }
        return;
    }
    connection->answered = true;
    connection->requestTimeout.reset();
    const std::optional<Request> request = parseRequest(head.left(end));
    if (!request) {
        socket->readAll();
        answerText(socket, 400, "Bad request.");
        return;
    }
    if (!request->upgrade)
        socket->read(end + 4);
    try {
        handle(socket, *request);
    } catch (const std::exception &error) {
        report(QStringLiteral("Widget Host route failure: %1.").arg(exceptionText(error)));
        answerText(socket, 500, "Widget Host error.");
    }
}

bool LocalWidgetHost::rendererSlotOpen(const RendererSlot &slot)
{
    if (slot.socket)
        return slot.socket->state() != QAbstractSocket::UnconnectedState;
    return slot.transport && slot.transport->state() != QAbstractSocket::UnconnectedState;
}

int LocalWidgetHost::rendererSocketCount() const
{
    return static_cast<int>(std::count_if(_rendererSlots.cbegin(), _rendererSlots.cend(), &rendererSlotOpen));
}

bool LocalWidgetHost::makeRoomForRenderer()
{
    if (_runtimeCore.evictForNewcomer([this](const QWebSocket *socket) { takeInRendererInput(socket); }))
        return true;
    // Then the oldest upgrade the WebSocket server has not answered yet: no
    // page says hello before its upgrade is answered.
    for (const RendererSlot &slot : std::as_const(_rendererSlots)) {
        if (slot.socket || !rendererSlotOpen(slot))
            continue;
        report(QStringLiteral("Widget renderer dropped: a newer page needed its place before its upgrade was answered."));
        slot.transport->abort();
        return true;
    }
    return false;
}

void LocalWidgetHost::takeInRendererInput(const QWebSocket *socket)
{
    // The WebSocket reads every whole frame the moment its bytes are read in,
    // so bytes left unread in the socket are never a whole frame: only what
    // the system still holds may complete one. Read that in (the wait
    // returns at once when bytes are there), as for a request head.
    QPointer<QTcpSocket> transport;
    for (const RendererSlot &slot : std::as_const(_rendererSlots)) {
        if (slot.socket.data() == socket)
            transport = slot.transport;
    }
    if (transport && transport->state() == QAbstractSocket::ConnectedState
        && widgetHostUnreadSystemBytes(*transport) > 0)
        transport->waitForReadyRead(0);
}

void LocalWidgetHost::upgrade(QTcpSocket *socket)
{
    // The socket leaves the HTTP side: the WebSocket server reads its head.
    disconnect(socket, nullptr, this, nullptr);
    disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    _connections.remove(socket);
    socket->setParent(nullptr);
    socket->setReadBufferSize(rendererReadBufferBytes);
    // Counted from now on, though the WebSocket server hands it over only
    // after its handshake.
    _rendererSlots.removeIf([](const RendererSlot &slot) { return !rendererSlotOpen(slot); });
    _rendererSlots.append(RendererSlot{QPointer<QTcpSocket>(socket), {}});
    _webSockets->handleConnection(socket);
}

void LocalWidgetHost::adoptRendererSockets()
{
    while (QWebSocket *socket = _webSockets->nextPendingConnection()) {
        // The WebSocket wraps the very connection handed over; its peer's port tells which.
        QPointer<QTcpSocket> transport;
        for (RendererSlot &slot : _rendererSlots) {
            if (!slot.socket && slot.transport && slot.transport->peerPort() == socket->peerPort()) {
                slot.socket = socket;
                transport = slot.transport;
                break;
            }
        }
        if (!transport)
            _rendererSlots.append(RendererSlot{{}, QPointer<QWebSocket>(socket)});
        if (_stopped || !_server) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (transport) {
            // Qt answers a page's pings by itself: what a page that sends
            // pings and reads nothing makes the host hold is checked against
            // the backlog bound as its frames are read, and once more after
            // the WebSocket has answered them.
            WidgetRuntimeCore *core = &_runtimeCore;
            const QPointer<QWebSocket> guarded(socket);
            connect(transport, &QTcpSocket::readyRead, socket, [core, guarded] {
                core->enforceBacklog(guarded);
                if (guarded)
                    QMetaObject::invokeMethod(
                        guarded.data(), [core, guarded] { core->enforceBacklog(guarded); }, Qt::QueuedConnection);
            });
        }
        _runtimeCore.accept(socket);
    }
}
