// The controller's overlay widget members: the events and the status the
// overlay widgets read, and the start of their loopback host.

#include "app/runtime/desktop_core_controller.h"

#include "app/runtime/desktop_core_parts.h"
#include "app/runtime/live_workspace_projection.h"
#include "app/runtime/widget_stack.h"
#include "core/common/core_runtime_error.h"
#include "features/widgets/domain/widget_runtime_status.h"

// --- Overlay widgets ---------------------------------------------------------------

QList<UnifiedEvent> DesktopCoreController::liveEventsForWidgets() const
{
    // Unlike events(), this does not look at the demo data, so overlays are given the projection's
    // events even while the workspace shows a demo.
    return _projection ? _projection->events() : QList<UnifiedEvent>();
}

WidgetRuntimeStatus DesktopCoreController::widgetRuntimeStatus() const { return _parts->widgets->runtimeStatus(); }

void DesktopCoreController::installWidgetHostStarter()
{
    // The starter is stored here, not run. It stays in a member because a suspended coroutine
    // lambda still reads its captured pointer from the closure.
    _widgetHostStarter = [this]() -> QCoro::Task<void> {
        const LifetimeToken alive = _lifetime.token();
        try {
            co_await _parts->widgets->startHost();
        } catch (...) {
            // A host failure is reported and goes no further, so the update below still tells
            // listeners about the widget status after a failed start.
            if (alive && !_disposed)
                handleCoreError(CoreRuntimeError(CoreRuntimeErrorSource::widgetRuntime, std::nullopt,
                                                 std::current_exception()));
        }
        if (!alive || _disposed)
            co_return;
        relayUpdate();
        notify();
    };
}
