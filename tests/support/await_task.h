#pragma once

#include "support/hang_limit.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Runs the event loop until `done` holds or the time is up (by default the
// hang limit: pass a time only to end a wait that cannot pass sooner). Unlike
// QTest::qWaitFor it never sleeps between turns: a wait for many database
// round trips would otherwise cost 10 ms each.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = hangLimitMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake; // lets a loop with nothing to do see the deadline pass
    wake.start(10);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs the event loop until the task finishes and gives its result, or
// rethrows its exception. (QCoro::waitFor never returns when the task
// throws.) Throws std::runtime_error when the task is still running after
// `timeoutMs`.
template<typename T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = hangLimitMs)
{
    struct State {
        bool done = false;
        std::exception_ptr error;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    };
    auto state = std::make_shared<State>();
    auto run = [](QCoro::Task<T> awaited, std::shared_ptr<State> into) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(awaited);
                into->value = true;
            } else {
                into->value.emplace(co_await std::move(awaited));
            }
        } catch (...) {
            into->error = std::current_exception();
        }
        into->done = true;
    };
    // Kept alive for the whole wait; a task that never finishes is left
    // suspended rather than destroyed under its awaiters.
    static std::vector<QCoro::Task<void>> abandoned;
    QCoro::Task<void> running = run(std::move(task), state);
    if (!waitUntil([&] { return state->done; }, timeoutMs)) {
        abandoned.push_back(std::move(running));
        throw std::runtime_error("the task did not finish in time");
    }
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}
