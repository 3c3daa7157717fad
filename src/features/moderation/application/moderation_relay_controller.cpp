/*
 * Wraps one ModerationRelayRuntime as a QObject: calls pass through to the runtime, and the
 * runtime's notify callback comes back out as changed(). The disposed flag kept here blocks
 * start() and silences the signal.
 */
#include "features/moderation/application/moderation_relay_controller.h"

#include "features/moderation/application/moderator_live_projection.h"

#include <QPointer>

ModerationRelayController::ModerationRelayController(std::unique_ptr<ModerationRelayApi> api, CommandHandler handler,
                                                     RuntimeStateSource runtimeState,
                                                     std::unique_ptr<ModeratorLiveProjection> projection, Clock &clock,
                                                     Localizer localize, QObject *parent)
    : QObject(parent)
{
    // The callback is stored inside the runtime, so it reaches the controller through a QPointer,
    // which turns null when the QObject is destroyed, and checks the flag as well before it emits.
    const QPointer<ModerationRelayController> self(this);
    _runtime = std::make_unique<ModerationRelayRuntime>(std::move(api), std::move(handler), std::move(runtimeState),
                                                        std::move(projection), clock, std::move(localize), [self] {
                                                            if (self && !self->_disposed)
                                                                emit self->changed();
                                                        });
}

ModerationRelayController::~ModerationRelayController() = default;

void ModerationRelayController::start()
{
    if (!_disposed)
        _runtime->start();
}

QCoro::Task<void> ModerationRelayController::shutdown() { return _runtime->shutdown(); }

void ModerationRelayController::dispose()
{
    if (_disposed)
        return;
    // Set before the runtime is disposed, so a notification raised on the way down no longer
    // becomes changed().
    _disposed = true;
    _runtime->dispose();
}

void ModerationRelayController::updateRuntimeState(const ModeratorRuntimeState &state)
{
    _runtime->updateRuntimeState(state);
}

#include "moc_moderation_relay_controller.cpp"
