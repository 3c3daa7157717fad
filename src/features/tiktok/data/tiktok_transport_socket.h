#pragma once

#include "core/common/clock.h"
#include "core/common/lifetime_guard.h"
#include "features/tiktok/domain/tiktok_connector_message.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>

class QWebSocket;

// Which connector addresses a ticket may point at. The ticket is a bearer
// credential: in production only "wss" carries it; development builds may
// also use plain "ws" to a loopback address (a local or fake service).
enum class TikTokConnectorAddressPolicy { production, development };

// The WebSocket link to the TikTok connector service, protocol version 1: at
// most one connection, opened with "Authorization: Bearer <ticket>", kept
// alive with WebSocket pings every 25 seconds, its frames decoded into
// TikTokConnectorMessage values. Only closes the application did not ask
// for are reported (closeNotified); the socket's generation counter keeps
// its own closes and superseded openings quiet.
class TikTokTransportSocket : public QObject {
    Q_OBJECT

public:
    static constexpr Clock::Duration pingInterval = std::chrono::seconds(25);
    // How long an opening handshake may take before it counts as failed.
    static constexpr Clock::Duration handshakeTimeout = std::chrono::seconds(60);
    // How long an orderly close waits for the service's answer before the connection is dropped.
    static constexpr Clock::Duration closeTimeout = std::chrono::seconds(5);

    TikTokTransportSocket(Clock &clock, TikTokConnectorAddressPolicy addressPolicy, QObject *parent = nullptr);
    ~TikTokTransportSocket() override;

    // Opens a new connection, replacing the current one. Throws StateError
    // after dispose(), TikTokConnectionException "TIKTOK_INSECURE_CONNECTOR_URL"
    // for an address the policy refuses (nothing is sent), and
    // TikTokConnectionException "TIKTOK_TRANSPORT_ERROR" when the connection
    // cannot be opened. An opening overtaken by a newer open(), close() or
    // dispose() closes its socket with 1001 "Superseded" and returns quietly.
    QCoro::Task<void> open(QUrl url, QString ticket);
    // Sends {"type": "disconnect"} and closes with 1000 "Desktop disconnected".
    QCoro::Task<void> close();
    // Closes for good; later open() calls fail and nothing more is signalled.
    QCoro::Task<void> dispose();

    bool isOpen() const;
    // When the service last answered a keep-alive ping.
    const std::optional<UtcTime> &lastPongAt() const { return _lastPongAt; }

    // Throws TikTokConnectionException when `url` may not carry a ticket.
    static void checkConnectorUrl(const QUrl &url, TikTokConnectorAddressPolicy policy);

signals:
    void messageReceived(const TikTokConnectorMessage &message);
    // A WebSocket error, an undecodable frame or a message of a newer protocol.
    void messageFailed(const std::exception_ptr &error);
    void closeNotified(const TikTokTransportClosed &notice);

private:
    struct SocketDeleter {
        void operator()(QWebSocket *socket) const;
    };
    using SocketPtr = std::unique_ptr<QWebSocket, SocketDeleter>;

    void listenToFrames(QWebSocket *socket, quint64 generation);
    void adopt(SocketPtr socket, quint64 generation);
    void handleRaw(const QString &text);
    QCoro::Task<void> closeSocket(SocketPtr socket, int code, QString reason);

    Clock &_clock;
    TikTokConnectorAddressPolicy _addressPolicy;
    SocketPtr _socket;
    std::unique_ptr<ScheduledTimer> _pingTimer;
    std::optional<UtcTime> _lastPongAt;
    quint64 _generation = 0;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
