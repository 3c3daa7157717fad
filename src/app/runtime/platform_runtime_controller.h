#pragma once

#include "core/common/lifetime_guard.h"

#include <QObject>

#include <QCoroTask>

#include <exception>
#include <functional>

// What the four platform runtime controllers share: the busy flag, the
// action-error callback and the change notification. A screen's actions on
// one platform run one at a time: a request that arrives while another runs
// is dropped (its task completes at once, without error), and a failure goes
// to the callback instead of to the caller, which is how it becomes the
// application's one status message.
class PlatformRuntimeController : public QObject {
    Q_OBJECT

public:
    // Receives the failure of an action; the owner turns it into its status
    // message. A callback that throws hands its error to the action's caller.
    using ActionErrorCallback = std::function<void(const std::exception_ptr &error)>;

    ~PlatformRuntimeController() override;

    bool busy() const { return _busy; }

    // Stops all notification; an action still running finishes silently.
    virtual void dispose();
    bool isDisposed() const { return _lifetime.isDisposed(); }

Q_SIGNALS:
    // Busy on, busy off, and whatever a subclass reports.
    void changed();

protected:
    PlatformRuntimeController(ActionErrorCallback onActionError, QObject *parent);

    using Action = std::function<QCoro::Task<void>()>;
    // The busy pattern: the action is only started when nothing else runs.
    QCoro::Task<void> runExclusive(Action action);
    void notify();
    // For an action that touches the wrapper after an await: dead once the
    // wrapper is disposed or destroyed.
    LifetimeToken aliveToken() const { return _lifetime.token(); }

private:
    ActionErrorCallback _onActionError;
    bool _busy = false;
    LifetimeGuard _lifetime;
};
