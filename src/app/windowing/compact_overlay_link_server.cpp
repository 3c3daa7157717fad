/*
 * Runs a loopback TCP server that admits one authenticated client and exchanges JSON lines with
 * it. listen() must succeed before a peer can connect, and expectToken() must supply a non-empty
 * token before a hello can pass. Bytes go from accept() through readFrom() and the line reader to
 * handleLine(), which authenticates the peer or emits its message. These steps share _connections,
 * which owns the records, and _client, which points at one of them or is null. Records are freed
 * in drop(), so code that may have called it looks the pointer up in _connections before using it
 * again.
 */
#include "app/windowing/compact_overlay_link_server.h"

#include "app/windowing/compact_overlay_line_reader.h"
#include "core/common/clock.h"
#include "core/common/lumora_exception.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

struct CompactOverlayLinkServer::Connection {
    explicit Connection(QTcpSocket *s, qsizetype maximumLine) : socket(s), reader(maximumLine) {}
    QPointer<QTcpSocket> socket;
    CompactOverlayLineReader reader;
    bool authenticated = false;
    std::unique_ptr<ScheduledTimer> helloDeadline;
};

CompactOverlayLinkServer::CompactOverlayLinkServer(Clock &clock, QObject *parent)
    : CompactOverlayLinkServer(clock, Limits(), parent)
{
}

CompactOverlayLinkServer::CompactOverlayLinkServer(Clock &clock, Limits limits, QObject *parent)
    : QObject(parent), _clock(clock), _limits(limits)
{
}

CompactOverlayLinkServer::~CompactOverlayLinkServer() { close(); }

bool CompactOverlayLinkServer::sameToken(const QString &given, const QString &expected)
{
    const QByteArray a = given.toUtf8();
    const QByteArray b = expected.toUtf8();
    // An empty expected token matches nothing, so no hello passes until expectToken() has set a
    // real one.
    if (a.size() != b.size() || b.isEmpty())
        return false;
    unsigned char difference = 0;
    // Differences are gathered over the full length: 'a' against 'b' gives 0x61 ^ 0x62 = 0x03, and
    // later equal bytes cannot clear those bits.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

void CompactOverlayLinkServer::listen()
{
    if (_server)
        return;
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(QHostAddress::LocalHost, 0))
        throw StateError(QStringLiteral("The overlay link cannot listen: ") + server->errorString());
    connect(server.get(), &QTcpServer::newConnection, this, &CompactOverlayLinkServer::accept);
    // Stored after success, so a failed listen() leaves port() at 0 and can be tried again.
    _server = std::move(server);
}

quint16 CompactOverlayLinkServer::port() const { return _server ? _server->serverPort() : 0; }

// The token is compared when a hello arrives, so a client that is already authenticated stays
// connected after a change.
void CompactOverlayLinkServer::expectToken(const QString &token) { _token = token; }

int CompactOverlayLinkServer::unauthenticatedCount() const
{
    int count = 0;
    for (const Connection *connection : _connections)
        count += connection->authenticated ? 0 : 1;
    return count;
}

void CompactOverlayLinkServer::accept()
{
    while (_server && _server->hasPendingConnections()) {
        QTcpSocket *socket = _server->nextPendingConnection();
        // Counted before the new socket is added: with a limit of 4, a fifth waiting connection is
        // aborted.
        if (unauthenticatedCount() >= _limits.maximumUnauthenticated) {
            // A flood of connections that never say hello cannot pile up.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *connection = new Connection(socket, _limits.maximumLineBytes);
        _connections.append(connection);
        connection->helloDeadline = _clock.singleShot(_limits.helloTimeout, [this, connection] {
            if (_connections.contains(connection) && !connection->authenticated)
                drop(connection);
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { readFrom(connection); });
        connect(socket, &QTcpSocket::disconnected, this, [this, connection] {
            if (_connections.contains(connection))
                drop(connection);
        });
    }
}

void CompactOverlayLinkServer::readFrom(Connection *connection)
{
    while (_connections.contains(connection) && connection->socket && connection->socket->bytesAvailable() > 0) {
        const QList<QString> lines = connection->reader.feed(connection->socket->readAll());
        for (const QString &line : lines) {
            if (!_connections.contains(connection))
                return;
            handleLine(connection, line);
        }
        // Lines the reader returned along with its error are still handled before the connection
        // ends.
        if (_connections.contains(connection) && connection->reader.error()) {
            drop(connection);
            return;
        }
    }
}

void CompactOverlayLinkServer::handleLine(Connection *connection, const QString &line)
{
    Json message;
    try {
        message = parseJson(line);
    } catch (...) {
        drop(connection); // not JSON: the peer does not speak the protocol
        return;
    }
    if (!message.is_object())
        return;
    const auto type = message.find("type");
    const QString kind = type != message.end() && type->is_string() ? fromJsonString(type->get<std::string>())
                                                                     : QString();
    if (!connection->authenticated) {
        const auto token = message.find("token");
        // A token that is not a string is compared as its JSON text, so the number 42 matches an
        // expected "42".
        const QString given = token == message.end() || token->is_null() ? QString()
                              : token->is_string()                        ? fromJsonString(token->get<std::string>())
                                                                           : QString::fromStdString(token->dump());
        if (kind != QStringLiteral("hello") || token == message.end() || !sameToken(given, _token)) {
            drop(connection);
            return;
        }
        connection->authenticated = true;
        connection->helloDeadline.reset();
        if (_client) {
            Connection *replaced = _client;
            _client = nullptr; // its end is not the current client's
            drop(replaced);
        }
        _client = connection;
        // Emitted last, when _client is already the new connection, so a handler can call send()
        // at once.
        Q_EMIT clientAuthenticated();
        return;
    }
    if (kind == QStringLiteral("hello"))
        return;
    Q_EMIT messageReceived(message);
}

void CompactOverlayLinkServer::drop(Connection *connection)
{
    if (!_connections.removeOne(connection))
        return;
    const bool wasClient = connection == _client;
    if (wasClient)
        _client = nullptr;
    if (QTcpSocket *socket = connection->socket) {
        // abort() can emit disconnected at once, so the signals are cut first to keep it from
        // calling back into this object. The socket is freed later because drop() may be running
        // inside one of its signals.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    delete connection;
    if (wasClient)
        Q_EMIT clientDisconnected();
}

void CompactOverlayLinkServer::send(const Json &message)
{
    if (!_client || !_client->socket)
        throw StateError(QStringLiteral("No overlay is connected"));
    const QByteArray line = compactOverlayLine(message);
    // Success means the socket took the whole line into its buffer, not that the overlay has
    // received it.
    if (_client->socket->write(line) != line.size())
        throw StateError(_client->socket->errorString());
}

void CompactOverlayLinkServer::close()
{
    // With _client cleared first, drop() emits no clientDisconnected() for a deliberate close.
    _client = nullptr;
    while (!_connections.isEmpty())
        drop(_connections.first());
    if (_server) {
        _server->close();
        _server.reset();
    }
}
