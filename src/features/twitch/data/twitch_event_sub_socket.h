#pragma once

#include "core/common/clock.h"
#include "core/common/json.h"
#include "core/common/lifetime_guard.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <deque>
#include <functional>
#include <unordered_map>
#include <memory>

class QWebSocket;

// What the socket hands to its owner (the Twitch connector).
struct TwitchEventSubSocketCallbacks {
    // A welcome on the socket opened by connect(); awaited.
    std::function<QCoro::Task<void>(QString sessionId)> onWelcome;
    // A welcome on the migration socket, after it became the current one; awaited.
    std::function<QCoro::Task<void>()> onMigrationCompleted;
    std::function<void(const Json &envelope)> onNotification;
    std::function<void(const Json &envelope)> onRevocation;
    // A "session_reconnect" with an address, before the migration socket opens.
    std::function<void()> onReconnecting;
    // The migration socket failed while the current socket still serves.
    std::function<void(QString text)> onNotice;
    // The current transport is gone or could not be opened.
    std::function<void(QString reason)> onTransportLost;
};

// The application's end of Twitch's EventSub WebSocket transport. It
// decodes message envelopes, drops repeated deliveries by message id (the
// last 2000 ids), watches the keepalive, follows "session_reconnect" to a
// new encrypted ("wss") socket without losing the session, and reports everything through
// the callbacks. It never changes a connection status itself.
class TwitchEventSubSocket : public QObject {
    Q_OBJECT

public:
    static constexpr int maxSeenMessageIds = 2000;
    static constexpr int maxRetiredSockets = 16;
    // Twitch's own keepalive until a welcome says otherwise.
    static constexpr Clock::Duration initialKeepaliveTimeout = std::chrono::seconds(10);
    // Grace on top of the keepalive before the socket counts as silent.
    static constexpr Clock::Duration keepaliveGrace = std::chrono::seconds(2);
    // The longest keepalive a welcome can set (Twitch offers 10 to 600 s).
    static constexpr std::chrono::seconds maxKeepaliveTimeout{600};
    // A handshake that never ends counts as a connection time-out.
    static constexpr Clock::Duration openTimeout = std::chrono::seconds(30);

    TwitchEventSubSocket(Clock &clock, TwitchEventSubSocketCallbacks callbacks, QObject *parent = nullptr);
    ~TwitchEventSubSocket() override;

    // Opens the socket and makes it current. True once it is open; false
    // after reporting the reason through onTransportLost. Throws StateError
    // "Twitch EventSub socket is disposed." after dispose().
    QCoro::Task<bool> connect(QUrl address);
    // Closes the current and the migration socket; safe when nothing is open.
    QCoro::Task<void> close();
    QCoro::Task<void> dispose();

    bool hasCurrentSocket() const { return _current != nullptr; }
    bool isMigrating() const { return _migration != nullptr; }
    Clock::Duration keepaliveTimeout() const { return _keepaliveTimeout; }

private:
    void listen(QWebSocket *socket, bool migration);
    void handleText(QWebSocket *socket, const QString &text);
    QCoro::Task<void> handleWelcome(QWebSocket *socket, Json envelope);
    QCoro::Task<void> openMigrationSocket(QUrl address);
    QCoro::Task<void> promoteMigrationSocket();
    void handleDone(QWebSocket *socket);
    void handleFailure(QWebSocket *socket, const QString &error);
    void rememberMessageId(const QString &id);
    void rearmKeepalive();
    void onKeepaliveTimeout();
    QWebSocket *newSocket();
    // Closes a socket this object no longer reads; it is deleted once it is
    // closed, or after a while when the peer never answers the close.
    void retire(QWebSocket *socket, int code, const QString &reason);

    Clock &_clock;
    TwitchEventSubSocketCallbacks _callbacks;
    // The address connect() opened; a migration may not lower its transport.
    QUrl _address;
    QWebSocket *_current = nullptr;
    QWebSocket *_migration = nullptr;
    Clock::Duration _keepaliveTimeout = initialKeepaliveTimeout;
    std::unique_ptr<ScheduledTimer> _keepaliveTimer;
    QHash<QString, UtcTime> _seenIds;
    std::deque<QString> _seenOrder;
    QSet<QWebSocket *> _retired;
    QSet<QWebSocket *> _opening;
    std::unordered_map<QWebSocket *, std::unique_ptr<ScheduledTimer>> _retirementTimers;
    bool _closing = false;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
