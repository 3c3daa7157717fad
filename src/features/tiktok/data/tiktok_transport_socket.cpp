/*
 * Receives JSON frames from the connector over one QWebSocket and turns them into signals. open()
 * checks the address, closes the current connection, waits for the handshake and hands the socket
 * to adopt(), which installs the pong, error and disconnect handlers and the ping timer; frames go
 * through handleRaw(). open() and close() both raise the generation counter, and a coroutine or
 * handler holding an older number knows that it has been overtaken. Waiting suspends a coroutine,
 * so open() checks its state again afterwards.
 */
#include "features/tiktok/data/tiktok_transport_socket.h"

#include "core/common/json.h"
#include "features/tiktok/data/one_shot_completion.h"
#include "features/tiktok/domain/tiktok_connection_exception.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <QWebSocket>

namespace {

// Accepts the name localhost or a literal loopback address. Other names are not looked up:
// QHostAddress stays null for them, so they are refused.
bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The outcome of an opening handshake: true when connected.
OneShotCompletion<bool> watchOpening(QWebSocket *socket, std::shared_ptr<QString> error)
{
    OneShotCompletion<bool> opened;
    QObject::connect(socket, &QWebSocket::connected, socket, [opened] { opened.complete(true); });
    QObject::connect(socket, &QWebSocket::disconnected, socket, [opened] { opened.complete(false); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
                     [socket, opened, error](QAbstractSocket::SocketError) {
                         *error = socket->errorString();
                         // The text is stored first, because open() reads it once the failed
                         // outcome wakes it.
                         opened.complete(false);
                     });
    return opened;
}

OneShotCompletion<bool> watchDisconnect(QWebSocket *socket)
{
    OneShotCompletion<bool> closed;
    QObject::connect(socket, &QWebSocket::disconnected, socket, [closed] { closed.complete(true); });
    return closed;
}

} // namespace

// Handlers are removed before abort(), so dropping a socket raises no further notices.
// deleteLater() is needed instead of delete because the deleter can run inside the socket's own
// disconnected signal, as it does in adopt().
void TikTokTransportSocket::SocketDeleter::operator()(QWebSocket *socket) const
{
    if (!socket)
        return;
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->abort();
    socket->deleteLater();
}

TikTokTransportSocket::TikTokTransportSocket(Clock &clock, TikTokConnectorAddressPolicy addressPolicy, QObject *parent)
    : QObject(parent), _clock(clock), _addressPolicy(addressPolicy)
{
    qRegisterMetaType<TikTokConnectorMessage>();
    qRegisterMetaType<TikTokTransportClosed>();
}

TikTokTransportSocket::~TikTokTransportSocket() = default;

bool TikTokTransportSocket::isOpen() const { return _socket && _socket->state() == QAbstractSocket::ConnectedState; }

void TikTokTransportSocket::checkConnectorUrl(const QUrl &url, TikTokConnectorAddressPolicy policy)
{
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() && scheme == u"wss")
        return;
    // Plain ws needs both the development policy and a loopback host: ws to localhost passes in
    // development and throws in production.
    if (policy == TikTokConnectorAddressPolicy::development && url.isValid() && scheme == u"ws"
        && isLoopbackHost(url.host())) {
        return;
    }
    throw TikTokConnectionException(
        QStringLiteral("TIKTOK_INSECURE_CONNECTOR_URL"),
        QStringLiteral("The TikTok connection ticket does not point at a secure (wss) connector address, so it was "
                       "not used."));
}

QCoro::Task<void> TikTokTransportSocket::open(QUrl url, QString ticket)
{
    // The token is a local of the coroutine and is tested ahead of the members after a wait,
    // because the object may have been destroyed meanwhile and reading _disposed would then be
    // invalid.
    const LifetimeToken alive = _lifetime.token();
    if (_disposed)
        throw StateError(QStringLiteral("TikTok transport socket is disposed."));
    checkConnectorUrl(url, _addressPolicy);
    co_await close();
    if (!alive || _disposed)
        throw StateError(QStringLiteral("TikTok transport socket is disposed."));
    // Taken after close(), which raises the counter itself, so this opening holds the newest
    // number.
    const quint64 generation = ++_generation;

    SocketPtr socket(new QWebSocket());
    auto error = std::make_shared<QString>();
    const OneShotCompletion<bool> opened = watchOpening(socket.get(), error);
    listenToFrames(socket.get(), generation);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + ticket.toUtf8());
    socket->open(request);
    const std::optional<bool> outcome = co_await opened.wait(_clock, handshakeTimeout);

    if (outcome.value_or(false)) {
        // During the handshake the socket belongs to this coroutine and not to _socket, so close()
        // cannot reach it. The changed generation is how the opening learns that it must give the
        // socket up.
        if (!alive || _disposed || generation != _generation) {
            // A newer open, a close or dispose came first: this one goes away.
            if (alive)
                co_await closeSocket(std::move(socket), 1001, QStringLiteral("Superseded"));
            else
                socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("Superseded"));
            co_return;
        }
        adopt(std::move(socket), generation);
        co_return;
    }
    if (!alive || _disposed || generation != _generation)
        co_return;
    // No outcome means that the wait ran out. A false one comes with the socket's error text, or
    // with none after a plain disconnect, which is reported as "closed".
    const QString reason = outcome ? *error : QStringLiteral("the connector did not answer in time");
    throw TikTokConnectionException(QStringLiteral("TIKTOK_TRANSPORT_ERROR"),
                                    QStringLiteral("Could not open the TikTok connector connection: %1")
                                        .arg(reason.isEmpty() ? QStringLiteral("closed") : reason));
}

// Frames are listened to from the start: the service may speak in the same
// read as its handshake answer, before the opening coroutine resumes.
void TikTokTransportSocket::listenToFrames(QWebSocket *socket, quint64 generation)
{
    connect(socket, &QWebSocket::textMessageReceived, this, [this, generation](const QString &text) {
        if (generation == _generation)
            handleRaw(text);
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, generation](const QByteArray &bytes) {
        if (generation == _generation)
            handleRaw(QString::fromUtf8(bytes));
    });
}

void TikTokTransportSocket::adopt(SocketPtr socket, quint64 generation)
{
    // The disconnected handler below is not installed yet, so an early close has to be reported
    // here.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        // Closed by the far side before the opening resumed.
        TikTokTransportClosed notice;
        if (socket->closeCode() != 0)
            notice.closeCode = static_cast<int>(socket->closeCode());
        if (!socket->closeReason().isEmpty())
            notice.closeReason = socket->closeReason();
        if (!_disposed)
            emit closeNotified(notice);
        return;
    }
    _socket = std::move(socket);
    QWebSocket *raw = _socket.get();
    connect(raw, &QWebSocket::pong, this, [this](quint64, const QByteArray &) { _lastPongAt = _clock.now(); });
    connect(raw, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, raw](QAbstractSocket::SocketError) {
                if (_disposed)
                    return;
                emit messageFailed(std::make_exception_ptr(
                    TikTokConnectionException(QStringLiteral("TIKTOK_TRANSPORT_ERROR"), raw->errorString())));
            });
    connect(raw, &QWebSocket::disconnected, this, [this, raw, generation] {
        if (generation != _generation || _socket.get() != raw)
            return;
        TikTokTransportClosed notice;
        if (raw->closeCode() != 0)
            notice.closeCode = static_cast<int>(raw->closeCode());
        if (!raw->closeReason().isEmpty())
            notice.closeReason = raw->closeReason();
        // The notice is filled before the socket is let go, and the reset comes before the signal,
        // so a receiver that calls isOpen() or open() finds no connection left.
        _pingTimer.reset();
        _socket.reset();
        if (!_disposed)
            emit closeNotified(notice);
    });
    _pingTimer = _clock.periodic(pingInterval, [this] {
        if (_socket && _socket->state() == QAbstractSocket::ConnectedState)
            _socket->ping();
    });
}

void TikTokTransportSocket::handleRaw(const QString &text)
{
    if (_disposed)
        return;
    Json json;
    try {
        json = parseJson(text);
    } catch (const std::exception &) {
        emit messageFailed(
            std::make_exception_ptr(FormatException(QStringLiteral("TikTok connector returned invalid JSON."))));
        return;
    }
    // Valid JSON that is not an object is dropped without a signal, whereas unparsable text is
    // reported.
    if (!json.is_object())
        return;
    TikTokConnectorMessage message;
    try {
        message = TikTokConnectorMessage::fromMap(json);
    } catch (const FormatException &) {
        emit messageFailed(std::current_exception());
        return;
    } catch (const std::exception &) {
        emit messageFailed(
            std::make_exception_ptr(FormatException(QStringLiteral("TikTok connector returned invalid JSON."))));
        return;
    }
    emit messageReceived(message);
}

QCoro::Task<void> TikTokTransportSocket::close()
{
    // Raised even without a current socket, so that an opening still in its handshake is called
    // off.
    ++_generation;
    _pingTimer.reset();
    if (!_socket)
        co_return;
    // Moving the socket out first makes isOpen() false during the wait and leaves nothing for a
    // second close(). This object's handlers are then cut so that the requested close is not
    // signalled.
    SocketPtr socket = std::move(_socket);
    QObject::disconnect(socket.get(), nullptr, this, nullptr);
    co_await closeSocket(std::move(socket), 1000, QStringLiteral("Desktop disconnected"));
}

QCoro::Task<void> TikTokTransportSocket::closeSocket(SocketPtr socket, int code, QString reason)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        co_return;
    // Watched before close() is called, so that a disconnect coming at once is not missed. The
    // disconnect message has to precede the close frame, since no data may follow that frame. When
    // the coroutine ends, the deleter aborts whatever is still open.
    const OneShotCompletion<bool> closed = watchDisconnect(socket.get());
    if (code == 1000)
        socket->sendTextMessage(QStringLiteral("{\"type\":\"disconnect\"}"));
    socket->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
    // The far side answers the close frame; one that does not is dropped after a while.
    co_await closed.wait(_clock, closeTimeout);
}

QCoro::Task<void> TikTokTransportSocket::dispose()
{
    if (_disposed)
        co_return;
    // Set before waiting, so that frames and close notices arriving meanwhile stay silent and a
    // pending open() gives up.
    _disposed = true;
    co_await close();
}
