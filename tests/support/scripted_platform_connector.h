#pragma once

#include "core/platform/domain/platform_connector.h"

#include <QList>

#include <exception>
#include <functional>
#include <optional>
#include <variant>

// A scripted platform connector: tests, benchmarks and the stream playground
// drive it by hand (emit an event, go live, drop the connection, fail a
// stream) or play a script of such steps. connect() and disconnect() move it
// to connected and disconnected unless told to fail, and count their calls.
// It starts `ready`, like the developer tools' connector.
class ScriptedPlatformConnector final : public PlatformConnector {
    Q_OBJECT

public:
    // One scripted step.
    struct EmitEvent {
        NormalizedPlatformEvent event;
    };
    struct ChangeConnection {
        PlatformConnection::Changes changes;
    };
    struct FailConnectionStream {
        std::exception_ptr error;
    };
    struct FailEventStream {
        std::exception_ptr error;
    };
    using Step = std::variant<EmitEvent, ChangeConnection, FailConnectionStream, FailEventStream>;

    explicit ScriptedPlatformConnector(StreamPlatform platform,
                                       PlatformConnectionStatus status = PlatformConnectionStatus::ready,
                                       QObject *parent = nullptr);
    ~ScriptedPlatformConnector() override;

    QCoro::Task<void> connect() override;
    QCoro::Task<void> disconnect() override;
    QCoro::Task<void> dispose() override;

    // Runs the steps in order, synchronously.
    void play(const QList<Step> &steps);

    void emitEvent(const NormalizedPlatformEvent &event) { publishEvent(event); }
    void change(const PlatformConnection::Changes &changes) { updateConnection(changes); }
    void setState(const PlatformConnection &connection) { setConnection(connection); }
    // Connected with a live stream (started at `startedAt` when given).
    void goLive(const QString &liveSessionId, std::optional<UtcTime> startedAt = std::nullopt);
    // Disconnected, without a live stream.
    void goOffline();
    void failConnectionStream(std::exception_ptr error) { emit connectionStreamFailed(error); }
    void failEventStream(std::exception_ptr error) { emit eventStreamFailed(error); }

    // The next connect() or disconnect() call throws this (then behaves again).
    void failNextConnect(std::exception_ptr error) { _connectFailure = std::move(error); }
    void failNextDisconnect(std::exception_ptr error) { _disconnectFailure = std::move(error); }
    // What connect() does instead of going connected (e.g. go live, or wait for the stream).
    void onConnect(std::function<void(ScriptedPlatformConnector &)> behaviour) { _onConnect = std::move(behaviour); }

    int connectCalls() const { return _connectCalls; }
    int disconnectCalls() const { return _disconnectCalls; }
    int disposeCalls() const { return _disposeCalls; }

private:
    std::exception_ptr _connectFailure;
    std::exception_ptr _disconnectFailure;
    std::function<void(ScriptedPlatformConnector &)> _onConnect;
    int _connectCalls = 0;
    int _disconnectCalls = 0;
    int _disposeCalls = 0;
};
