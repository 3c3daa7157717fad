#pragma once

#include "features/moderation/application/moderation_relay_runtime.h"

#include <QObject>

#include <memory>

// The observable face of the account's one relay runtime: the moderation
// screen reads its status, error and online moderators; the application
// controller starts it, gives it the source of the runtime state, tells it
// whenever that state may have changed and shuts it down with the account.
// changed() fires when the status, the error or the online moderators
// change, never after dispose().
class ModerationRelayController final : public QObject {
    Q_OBJECT

public:
    using CommandHandler = ModerationRelayRuntime::CommandHandler;
    using Localizer = ModerationRelayRuntime::Localizer;
    using RuntimeStateSource = ModerationRelayRuntime::RuntimeStateSource;

    // Owns the client and the projection from here on.
    ModerationRelayController(std::unique_ptr<ModerationRelayApi> api, CommandHandler handler,
                              RuntimeStateSource runtimeState, std::unique_ptr<ModeratorLiveProjection> projection,
                              Clock &clock, Localizer localize = {}, QObject *parent = nullptr);
    ~ModerationRelayController() override;

    // No effect when running or disposed.
    void start();
    // The runtime's shutdown; every call waits for the same end.
    QCoro::Task<void> shutdown();
    // Await shutdown() first: a disposed relay says no goodbye to the relay.
    void dispose();
    bool isDisposed() const { return _disposed; }

    // Cheap: the relay builds the state from its source only when it may
    // publish it or it is read.
    void runtimeStateMayHaveChanged() { _runtime->runtimeStateMayHaveChanged(); }
    // Hands a state built elsewhere to the relay, which publishes it only when its JSON text changed.
    void updateRuntimeState(const ModeratorRuntimeState &state);
    // Grows by one for every state with a new JSON text taken for publication.
    // Both readers bring a stale state up to date first.
    int runtimeStateRevision() { return _runtime->runtimeStateRevision(); }
    const QByteArray &runtimeStateText() { return _runtime->runtimeStateText(); }

    ModerationRelayStatus status() const { return _runtime->status(); }
    const std::optional<QString> &errorMessage() const { return _runtime->errorMessage(); }
    QList<OnlineModerator> onlineModerators() const { return _runtime->onlineModerators(); }
    ModerationRelayRuntime &runtime() { return *_runtime; }

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<ModerationRelayRuntime> _runtime;
    bool _disposed = false;
};
