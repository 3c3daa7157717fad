#include "features/twitch/data/twitch_event_sub_socket.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"
#include "features/twitch/domain/twitch_json.h"

#include <QCoreApplication>
#include <QWebSocket>

#include <coroutine>

namespace {

// How an attempt to open a socket ended.
struct OpenOutcome {
    bool opened = false;
    bool timedOut = false;
    QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
    QString errorText;
};

// One open attempt: the first of opened, failed, closed or timed out wins.
// The waiting coroutine resumes on a later turn of the event loop, never
// inside a signal of the socket.
struct OpenAttempt {
    bool settled = false;
    OpenOutcome outcome;
    std::coroutine_handle<> waiter;
    QList<QMetaObject::Connection> connections;
    std::unique_ptr<ScheduledTimer> timer;

    void settle(OpenOutcome result)
    {
        if (settled)
            return;
        settled = true;
        outcome = std::move(result);
        for (const auto &connection : std::as_const(connections))
            QObject::disconnect(connection);
        if (waiter) {
            const std::coroutine_handle<> handle = waiter;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }
};

class OpenAwaiter {
public:
    explicit OpenAwaiter(std::shared_ptr<OpenAttempt> attempt) : _attempt(std::move(attempt)) {}
    bool await_ready() const noexcept { return _attempt->settled; }
    void await_suspend(std::coroutine_handle<> handle) { _attempt->waiter = handle; }
    OpenOutcome await_resume()
    {
        _attempt->timer.reset();
        return _attempt->outcome;
    }

private:
    std::shared_ptr<OpenAttempt> _attempt;
};

bool isLoopbackHost(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost");
}

// Where a "session_reconnect" may send the socket: an encrypted address
// only. Plain "ws" is accepted for a loopback address, and only when the
// socket itself was opened that way (a test's local peer), so a migration
// can never lower the transport of a real session.
bool isAllowedTwitchMigrationAddress(const QUrl &target, const QUrl &current)
{
    if (!target.isValid() || target.host().isEmpty())
        return false;
    if (target.scheme() == QLatin1String("wss"))
        return true;
    return target.scheme() == QLatin1String("ws") && isLoopbackHost(target.host())
           && current.scheme() == QLatin1String("ws") && isLoopbackHost(current.host());
}

// Plain function: g++ 12 mishandles lambdas that capture inside coroutines.
std::shared_ptr<OpenAttempt> startOpening(QWebSocket *socket, const QUrl &address, Clock &clock)
{
    auto attempt = std::make_shared<OpenAttempt>();
    const std::weak_ptr<OpenAttempt> weak = attempt;
    attempt->connections.append(QObject::connect(socket, &QWebSocket::connected, socket, [weak] {
        if (const auto alive = weak.lock())
            alive->settle(OpenOutcome{true, false, QAbstractSocket::UnknownSocketError, QString()});
    }));
    attempt->connections.append(
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket, [weak, socket](QAbstractSocket::SocketError error) {
            if (const auto alive = weak.lock())
                alive->settle(OpenOutcome{false, false, error, socket->errorString()});
        }));
    attempt->connections.append(QObject::connect(socket, &QWebSocket::disconnected, socket, [weak, socket] {
        if (const auto alive = weak.lock())
            // Qt may end the socket before it reports the error: take the
            // error the socket holds.
            alive->settle(OpenOutcome{false, false, socket->error(), socket->errorString()});
    }));
    attempt->connections.append(QObject::connect(socket, &QObject::destroyed, [weak] {
        if (const auto alive = weak.lock())
            alive->settle(OpenOutcome{false, false, QAbstractSocket::OperationError, QStringLiteral("closed")});
    }));
    attempt->timer = clock.singleShot(TwitchEventSubSocket::openTimeout, [weak] {
        if (const auto alive = weak.lock())
            alive->settle(OpenOutcome{false, true, QAbstractSocket::SocketTimeoutError, QString()});
    });
    socket->open(address);
    return attempt;
}

QString openFailureReason(const OpenOutcome &outcome, const QUrl &address)
{
    const QString &error = outcome.errorText;
    if (outcome.timedOut || outcome.error == QAbstractSocket::SocketTimeoutError)
        return QStringLiteral("Twitch EventSub connection timed out.");
    switch (outcome.error) {
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QStringLiteral("Twitch EventSub TLS handshake failed: ") + error;
    case QAbstractSocket::ConnectionRefusedError:
        // Qt reports a refused upgrade with this code as well; its text
        // names the HTTP status or the handshake.
        if (error.contains(QLatin1String("http status"), Qt::CaseInsensitive))
            return QStringLiteral("Twitch EventSub HTTP transport failed: ") + error;
        if (error.contains(QLatin1String("handshake"), Qt::CaseInsensitive)
            || error.contains(QLatin1String("websocket"), Qt::CaseInsensitive))
            return QStringLiteral("Twitch EventSub WebSocket handshake failed: ") + error;
        [[fallthrough]];
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketAccessError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::TemporaryError:
        return QStringLiteral("Twitch EventSub could not reach %1. Check the network or DNS resolver.").arg(address.host());
    default:
        return QStringLiteral("Twitch EventSub connection failed: ") + error;
    }
}

std::optional<QString> stringMember(const Json &object, std::string_view key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return fromJsonString(found->get_ref<const std::string &>());
}

} // namespace

TwitchEventSubSocket::TwitchEventSubSocket(Clock &clock, TwitchEventSubSocketCallbacks callbacks, QObject *parent)
    : QObject(parent), _clock(clock), _callbacks(std::move(callbacks))
{
}

TwitchEventSubSocket::~TwitchEventSubSocket()
{
    _lifetime.dispose();
    _disposed = true;
    _keepaliveTimer.reset();
    _retirementTimers.clear();
}

QWebSocket *TwitchEventSubSocket::newSocket()
{
    // No extra headers and no pings of our own: Twitch's keepalive messages
    // tell whether the session lives.
    return new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
}

void TwitchEventSubSocket::listen(QWebSocket *socket, bool migration)
{
    Q_UNUSED(migration);
    QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                     [this, socket](const QString &text) { handleText(socket, text); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] { handleDone(socket); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, socket](QAbstractSocket::SocketError) { handleFailure(socket, socket->errorString()); });
}

QCoro::Task<bool> TwitchEventSubSocket::connect(QUrl address)
{
    if (_disposed)
        throw StateError(QStringLiteral("Twitch EventSub socket is disposed."));
    const LifetimeToken alive = _lifetime.token();
    _address = address;
    // A socket that is still current is replaced without being closed; its
    // later end or error is ignored because it is no longer current.
    QWebSocket *socket = newSocket();
    _current = socket;
    _opening.insert(socket);
    listen(socket, false);
    OpenAwaiter opening(startOpening(socket, address, _clock));
    const OpenOutcome outcome = co_await opening;
    if (!alive)
        co_return false;
    _opening.remove(socket);
    if (_current != socket) // closed or replaced meanwhile: nothing to report
        co_return false;
    if (outcome.opened) {
        // Twitch greets at once; arming the keepalive now keeps a socket that
        // never says welcome from hanging the connection forever.
        if (!_keepaliveTimer)
            rearmKeepalive();
        co_return true;
    }
    _current = nullptr;
    socket->disconnect(this);
    retire(socket, QWebSocketProtocol::CloseCodeNormal, QString());
    if (_callbacks.onTransportLost)
        _callbacks.onTransportLost(openFailureReason(outcome, address));
    co_return false;
}

void TwitchEventSubSocket::handleText(QWebSocket *socket, const QString &text)
{
    if (_disposed)
        return;
    Json envelope;
    try {
        envelope = parseJson(text);
    } catch (const std::exception &) {
        return; // not JSON: dropped without a report
    }
    if (!envelope.is_object())
        return;
    const Json &metadata = twitch_json::objectAt(envelope, "metadata");
    if (const std::optional<QString> id = stringMember(metadata, "message_id")) {
        if (_seenIds.contains(*id))
            return;
        rememberMessageId(*id);
    }
    rearmKeepalive();
    const QString type = stringMember(metadata, "message_type").value_or(QString());
    if (type == QLatin1String("session_welcome")) {
        QCoro::Task<void> detached = handleWelcome(socket, std::move(envelope));
    } else if (type == QLatin1String("notification")) {
        if (_callbacks.onNotification)
            _callbacks.onNotification(envelope);
    } else if (type == QLatin1String("session_reconnect")) {
        const Json &session = twitch_json::objectAt(twitch_json::objectAt(envelope, "payload"), "session");
        const std::optional<QString> address = stringMember(session, "reconnect_url");
        if (!address || address->isEmpty())
            return;
        const QUrl target(*address);
        if (!isAllowedTwitchMigrationAddress(target, _address)) {
            if (_callbacks.onNotice)
                _callbacks.onNotice(QStringLiteral("Twitch requested a socket migration to an address that is not "
                                                   "encrypted (%1). The current socket will stay active while possible.")
                                        .arg(target.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                                                             | QUrl::RemoveFragment)));
            return;
        }
        if (_callbacks.onReconnecting)
            _callbacks.onReconnecting();
        QCoro::Task<void> detached = openMigrationSocket(target);
    } else if (type == QLatin1String("revocation")) {
        if (_callbacks.onRevocation)
            _callbacks.onRevocation(envelope);
    }
}

void TwitchEventSubSocket::rememberMessageId(const QString &id)
{
    _seenIds.insert(id, _clock.now());
    _seenOrder.push_back(id);
    while (_seenOrder.size() > static_cast<std::size_t>(maxSeenMessageIds)) {
        _seenIds.remove(_seenOrder.front());
        _seenOrder.pop_front();
    }
}

QCoro::Task<void> TwitchEventSubSocket::handleWelcome(QWebSocket *socket, Json envelope)
{
    const LifetimeToken alive = _lifetime.token();
    const Json &session = twitch_json::objectAt(twitch_json::objectAt(envelope, "payload"), "session");
    const std::optional<QString> sessionId = stringMember(session, "id");
    if (!sessionId || sessionId->isEmpty()) {
        if (_callbacks.onTransportLost)
            _callbacks.onTransportLost(QStringLiteral("Twitch welcome did not contain a session id."));
        co_return;
    }
    if (const auto seconds = session.find("keepalive_timeout_seconds");
        seconds != session.end() && seconds->is_number() && seconds->get<double>() > 0) {
        // Truncated to whole seconds; a value above Twitch's largest keepalive
        // is held to it, so a huge one cannot switch the watchdog off.
        const std::optional<qint64> whole =
            jsonInteger(*seconds, 0, maxKeepaliveTimeout.count(), OutOfRange::clamp);
        if (whole && *whole > 0)
            _keepaliveTimeout = std::chrono::seconds(*whole);
    }
    rearmKeepalive();
    try {
        if (socket == _migration) {
            co_await promoteMigrationSocket();
            if (!alive)
                co_return;
            if (_callbacks.onMigrationCompleted)
                co_await _callbacks.onMigrationCompleted();
        } else if (_callbacks.onWelcome) {
            co_await _callbacks.onWelcome(*sessionId);
        }
    } catch (const std::exception &error) {
        // The owner's handlers report their own failures; one that escapes
        // must not end the socket's reading.
        qWarning("[TwitchEventSub] a welcome handler failed: %s", error.what());
    }
}

QCoro::Task<void> TwitchEventSubSocket::openMigrationSocket(QUrl address)
{
    if (_migration || _closing || _disposed)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    QWebSocket *socket = newSocket();
    _migration = socket;
    _opening.insert(socket);
    listen(socket, true);
    OpenAwaiter opening(startOpening(socket, address, _clock));
    const OpenOutcome outcome = co_await opening;
    if (!alive)
        co_return;
    _opening.remove(socket);
    if (outcome.opened || (_migration != socket && _current != socket))
        co_return; // open (its welcome promotes it), or closed meanwhile
    _migration = nullptr;
    socket->disconnect(this);
    retire(socket, QWebSocketProtocol::CloseCodeNormal, QString());
    if (!_callbacks.onNotice)
        co_return;
    const bool unreachable = !outcome.timedOut
                             && (outcome.error == QAbstractSocket::HostNotFoundError
                                 || outcome.error == QAbstractSocket::ConnectionRefusedError
                                 || outcome.error == QAbstractSocket::NetworkError);
    if (unreachable)
        _callbacks.onNotice(QStringLiteral("Twitch requested a socket migration, but %1 could not be reached. "
                                           "The current socket will stay active while possible.")
                                .arg(address.host()));
    else
        _callbacks.onNotice(QStringLiteral("Twitch requested a socket migration, but it failed: ")
                            + (outcome.timedOut ? QStringLiteral("the connection timed out.") : outcome.errorText));
}

QCoro::Task<void> TwitchEventSubSocket::promoteMigrationSocket()
{
    QWebSocket *previous = _current;
    _current = _migration;
    _migration = nullptr;
    if (previous && previous != _current) {
        _retired.insert(previous);
        previous->disconnect(this);
        retire(previous, QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Twitch migrated"));
    }
    rearmKeepalive();
    co_return;
}

void TwitchEventSubSocket::handleDone(QWebSocket *socket)
{
    if (_retired.remove(socket) || _disposed || _closing || _opening.contains(socket))
        return;
    if (socket == _migration) {
        _migration = nullptr;
        return;
    }
    if (socket != _current)
        return;
    _keepaliveTimer.reset();
    // A socket that ends without a close frame reports no code of its own.
    const QWebSocketProtocol::CloseCode code = socket->closeCode();
    const QString codeText = code == QWebSocketProtocol::CloseCodeAbnormalDisconnection
                                 ? QStringLiteral("unknown")
                                 : QString::number(static_cast<int>(code));
    if (_callbacks.onTransportLost)
        _callbacks.onTransportLost(QStringLiteral("Twitch EventSub disconnected (%1).").arg(codeText));
}

void TwitchEventSubSocket::handleFailure(QWebSocket *socket, const QString &error)
{
    if (_closing || _disposed || _opening.contains(socket) || _retired.contains(socket))
        return;
    if (socket == _migration) {
        if (_callbacks.onNotice)
            _callbacks.onNotice(QStringLiteral("Twitch reconnect socket error: ") + error);
    } else if (socket == _current) {
        if (_callbacks.onTransportLost)
            _callbacks.onTransportLost(QStringLiteral("Twitch EventSub socket error: ") + error);
    }
}

void TwitchEventSubSocket::rearmKeepalive()
{
    _keepaliveTimer.reset();
    if (_current && !_closing && !_disposed)
        _keepaliveTimer = _clock.singleShot(_keepaliveTimeout + keepaliveGrace, [this] { onKeepaliveTimeout(); });
}

void TwitchEventSubSocket::onKeepaliveTimeout()
{
    if (_closing || _disposed || !_current)
        return;
    QWebSocket *silent = _current;
    // Reported first: the close below may end the socket at once, and that
    // end must find the reconnect already scheduled for this reason. The
    // socket is not retired, so a later end of it goes the usual way.
    if (_callbacks.onTransportLost)
        _callbacks.onTransportLost(QStringLiteral("Twitch EventSub keepalive timed out."));
    if (_current == silent && !_disposed)
        silent->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("Keepalive timeout"));
}

void TwitchEventSubSocket::retire(QWebSocket *socket, int code, const QString &reason)
{
    QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    // Forgotten once gone: a later socket may be allocated at the same
    // address and must not be taken for this retired one.
    QObject::connect(socket, &QObject::destroyed, this, [this, socket] {
        _retired.remove(socket);
        _opening.remove(socket);
        _retirementTimers.erase(socket);
    });
    if (socket->state() == QAbstractSocket::ConnectedState) {
        socket->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
        // A peer that never answers the close frame does not keep the socket.
        _retirementTimers[socket] = _clock.singleShot(std::chrono::seconds(10), [socket] {
            socket->abort();
            socket->deleteLater();
        });
    } else {
        socket->abort();
        socket->deleteLater();
    }
}

QCoro::Task<void> TwitchEventSubSocket::close()
{
    _closing = true;
    _keepaliveTimer.reset();
    QWebSocket *current = _current;
    QWebSocket *migration = _migration;
    _current = nullptr;
    _migration = nullptr;
    if (current)
        current->disconnect(this);
    if (migration)
        migration->disconnect(this);
    if (current) {
        _retired.insert(current);
        retire(current, QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Lumora disconnect"));
    }
    if (migration && migration != current) {
        _retired.insert(migration);
        retire(migration, QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Lumora disconnect"));
    }
    if (_retired.size() > maxRetiredSockets)
        _retired.clear();
    _closing = false;
    co_return;
}

QCoro::Task<void> TwitchEventSubSocket::dispose()
{
    if (_disposed)
        co_return;
    co_await close();
    _disposed = true;
    _lifetime.dispose();
}
