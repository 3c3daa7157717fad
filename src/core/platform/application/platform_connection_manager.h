#pragma once

#include "core/common/core_runtime_error.h"
#include "core/platform/domain/platform_connection.h"
#include "core/platform/domain/stream_platform.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <functional>

class EventProcessor;
class PlatformConnector;
class SessionManager;

// Owns the connectors of one signed-in core: forwards their events to the
// event processor, turns every state change into the full, ordered list of
// connection states (first to the session manager, then to everyone else) and
// reports stream and processing failures as runtime errors.
class PlatformConnectionManager final : public QObject {
    Q_OBJECT

public:
    using ErrorCallback = std::function<void(const CoreRuntimeError &)>;

    // Subscribes to every connector and publishes the first connection list,
    // so the session manager sees the initial states before any change. A
    // later connector of the same platform replaces an earlier one.
    PlatformConnectionManager(const QList<PlatformConnector *> &connectors, EventProcessor &processor,
                              ErrorCallback onError, SessionManager &sessions, QObject *parent = nullptr);
    ~PlatformConnectionManager() override;

    // The current connection of each registered connector, in the platform
    // order youtube, twitch, tiktok, kick.
    QList<PlatformConnection> connections() const;

    // Throws StateError "No connector registered for <platform>." when none is.
    PlatformConnector &connectorFor(StreamPlatform platform) const;
    QCoro::Task<> connect(StreamPlatform platform);
    QCoro::Task<> disconnect(StreamPlatform platform);
    // Connects every connector that is ready, retryAvailable, error or
    // disconnected, all at once; fails with the first failure after all ended.
    QCoro::Task<> connectAll();
    // Disconnects every active, retryAvailable or error connector, likewise.
    QCoro::Task<> disconnectAll();

    // Stops listening, disposes the connectors one by one and closes the
    // change stream.
    QCoro::Task<> dispose();

    using QObject::connect;
    using QObject::disconnect;

Q_SIGNALS:
    // Every connection list published after the session manager has applied it.
    void connectionsChanged(const QList<PlatformConnection> &connections);
    void closed();

private:
    struct Entry {
        StreamPlatform platform;
        QPointer<PlatformConnector> connector;
    };

    void publishConnections();
    void report(CoreRuntimeErrorSource source, StreamPlatform platform, std::exception_ptr error) const;
    QCoro::Task<> runAll(const QList<PlatformConnector *> &targets, bool connecting);

    QList<Entry> _connectors; // in the order given, one per platform
    EventProcessor &_processor;
    SessionManager &_sessions;
    ErrorCallback _onError;
    QList<QMetaObject::Connection> _connectionSubscriptions;
    QList<QMetaObject::Connection> _eventSubscriptions;
    bool _closed = false;
};
