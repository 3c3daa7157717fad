#pragma once

#include "core/common/clock.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>

// A result that is set once and awaited by one waiter, with an optional time
// limit on the Clock. Only the first complete() counts. The waiter always
// resumes on a later turn of the event loop, never inside complete() or a
// timer callback, so whoever completes it finishes its own work first.
// Copies share the same state.
template <typename T>
class OneShotCompletion {
public:
    OneShotCompletion() : _state(std::make_shared<State>()) {}

    // False when it was already completed (or timed out).
    bool complete(T value) const
    {
        if (_state->settled)
            return false;
        _state->value = std::move(value);
        settle(_state);
        return true;
    }
    bool isCompleted() const { return _state->settled; }
    // Whether both are the same completion (copies of one another).
    bool sameAs(const OneShotCompletion &other) const { return _state == other._state; }

    // The value, or nothing when `timeout` passed first.
    QCoro::Task<std::optional<T>> wait(Clock &clock, std::optional<Clock::Duration> timeout = std::nullopt) const
    {
        const std::shared_ptr<State> state = _state;
        if (!state->settled && timeout)
            armTimer(state, clock, *timeout);
        Awaiter awaiter(state);
        co_await awaiter;
        state->timer.reset();
        co_return std::optional<T>(state->value);
    }

private:
    struct State {
        bool settled = false;
        std::optional<T> value;
        std::coroutine_handle<> waiter;
        std::unique_ptr<ScheduledTimer> timer;
    };

    static void settle(const std::shared_ptr<State> &state)
    {
        state->settled = true;
        if (const std::coroutine_handle<> handle = std::exchange(state->waiter, nullptr)) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }

    // Outside the coroutine body: g++ 12 miscompiles lambdas that capture locals inside coroutines.
    static void armTimer(const std::shared_ptr<State> &state, Clock &clock, Clock::Duration timeout)
    {
        const std::weak_ptr<State> weak = state;
        state->timer = clock.singleShot(timeout, [weak] {
            if (const auto alive = weak.lock(); alive && !alive->settled)
                settle(alive);
        });
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : _state(std::move(state)) {}
        bool await_ready() const noexcept { return _state->settled; }
        void await_suspend(std::coroutine_handle<> handle) { _state->waiter = handle; }
        void await_resume() noexcept {}

    private:
        std::shared_ptr<State> _state;
    };

    std::shared_ptr<State> _state;
};
