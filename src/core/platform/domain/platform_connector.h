#pragma once

#include "core/common/lumora_exception.h" // std::exception_ptr as a signal argument
#include "core/events/domain/normalized_platform_event.h"
#include "core/platform/domain/platform_connection.h"

#include <QObject>

#include <QCoroTask>

#include <exception>

// The contract every platform connector keeps (Twitch, YouTube, TikTok, Kick
// and the developer tools' fake). The connection manager relies on nothing
// else: linking and the platform-specific operations are the connector's own.
//
// The base class holds the current connection: an implementation reports a
// change with setConnection() and an event with publishEvent(). Both signals
// are synchronous broadcasts (direct connections on the one event loop): a
// listener runs inside the call that changed the state, and listeners must
// not throw. The connection manager disconnects its listeners before it
// calls dispose(); the owner deletes the connector with deleteLater()
// afterwards.
class PlatformConnector : public QObject {
    Q_OBJECT

public:
    // QObject::connect/disconnect stay usable inside implementations; the
    // zero-argument connect() and disconnect() below are the contract's.
    using QObject::connect;
    using QObject::disconnect;

    ~PlatformConnector() override;

    StreamPlatform platform() const { return _connection.platform(); }
    // The current state, read at any time.
    const PlatformConnection &connection() const { return _connection; }

    // Starts or resumes the live connection.
    virtual QCoro::Task<void> connect() = 0;
    // Stops the live connection.
    virtual QCoro::Task<void> disconnect() = 0;
    // Releases everything; called once, after the manager has stopped listening.
    virtual QCoro::Task<void> dispose() = 0;

signals:
    // After each change of state, with the new connection.
    void connectionChanged(const PlatformConnection &connection);
    // One normalized platform message or event.
    void eventEmitted(const NormalizedPlatformEvent &event);
    // The connection-state stream failed (a programming error of the
    // connector); the manager reports it and keeps listening.
    void connectionStreamFailed(const std::exception_ptr &error);
    // The event stream failed; the manager reports it and keeps listening.
    void eventStreamFailed(const std::exception_ptr &error);

protected:
    // `initial.platform()` is the platform the connector serves, for its whole life.
    explicit PlatformConnector(PlatformConnection initial, QObject *parent = nullptr);

    // Replaces the state (keeping the platform) and emits connectionChanged.
    void setConnection(const PlatformConnection &connection);
    // A copy of the state with the changes, set and emitted.
    void updateConnection(const PlatformConnection::Changes &changes);
    void publishEvent(const NormalizedPlatformEvent &event);

private:
    PlatformConnection _connection;
};
