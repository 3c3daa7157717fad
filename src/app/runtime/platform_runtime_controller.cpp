/*
 * Runs an action only when none is running, and signals when the busy flag goes up and down. The
 * flag stays up until the error callback has returned or thrown, so an action requested from
 * inside that callback is dropped. Disposal silences notify() and lets a running action end
 * quietly.
 */
#include "app/runtime/platform_runtime_controller.h"

#include <utility>

PlatformRuntimeController::PlatformRuntimeController(ActionErrorCallback onActionError, QObject *parent)
    : QObject(parent), _onActionError(std::move(onActionError))
{
}

PlatformRuntimeController::~PlatformRuntimeController() = default;

void PlatformRuntimeController::dispose() { _lifetime.dispose(); }

void PlatformRuntimeController::notify()
{
    if (!_lifetime.isDisposed())
        emit changed();
}

QCoro::Task<void> PlatformRuntimeController::runExclusive(Action action)
{
    if (_busy)
        co_return;
    // Taken before the await, because members must not be touched afterwards unless this token is
    // still alive.
    const LifetimeToken alive = _lifetime.token();
    _busy = true;
    notify();
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    // Disposed (or deleted) meanwhile: nobody listens any more, and the
    // callback's owner may be gone too.
    if (!alive)
        co_return;
    if (failure && _onActionError) {
        try {
            _onActionError(failure);
        } catch (...) {
            _busy = false;
            notify();
            throw;
        }
    }
    _busy = false;
    notify();
}

#include "moc_platform_runtime_controller.cpp"
