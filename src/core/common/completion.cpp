/*
 * Shares one State between all copies of a Completion. A waiter passes straight through when the
 * state is settled, or else parks its coroutine handle there; settle() records the outcome and
 * posts each parked handle to the application object's event loop. On resumption the awaiter
 * rethrows the stored failure, if there is one.
 */
#include "core/common/completion.h"

#include <QCoreApplication>

struct Completion::State {
    bool settled = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    void settle(std::exception_ptr failure)
    {
        if (settled)
            return;
        settled = true;
        error = std::move(failure);
        // Taking the list leaves it empty, so no handle stays behind to be resumed twice.
        for (const std::coroutine_handle<> handle : std::exchange(waiters, {})) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); },
                                      Qt::QueuedConnection);
        }
    }
};

class Completion::Awaiter {
public:
    explicit Awaiter(std::shared_ptr<State> state) : _state(std::move(state)) {}
    bool await_ready() const noexcept { return _state->settled; }
    void await_suspend(std::coroutine_handle<> handle) { _state->waiters.push_back(handle); }
    void await_resume() const
    {
        if (_state->error)
            std::rethrow_exception(_state->error);
    }

private:
    std::shared_ptr<State> _state;
};

Completion::Completion() : _state(std::make_shared<State>()) {}

void Completion::complete() const { _state->settle(nullptr); }

void Completion::fail(std::exception_ptr error) const { _state->settle(std::move(error)); }

bool Completion::isSettled() const { return _state->settled; }

// A null pointer given to fail() stores no error, so that also counts as completed.
bool Completion::isCompleted() const { return _state->settled && !_state->error; }

QCoro::Task<void> Completion::wait() const
{
    // The state is kept in the frame: the waiter may outlive every other copy.
    const std::shared_ptr<State> state = _state;
    Awaiter awaiter(state);
    co_await awaiter;
}
