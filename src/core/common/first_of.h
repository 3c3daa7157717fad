#pragma once

#include "core/common/cancellation_token.h"
#include "core/common/clock.h"

#include <QCoreApplication>

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// "First of: the result, a cancellation, a deadline." Awaits `work` until it
// finishes, `token` is cancelled, or `deadline` has passed on `clock`,
// whichever comes first:
//   - the work finishes first: its value, or its exception rethrown;
//   - the token is cancelled first (or already was): the token's cancelled error;
//   - the deadline passes first: the exception that `onDeadline` makes.
// The losing work is not stopped (a task cannot be), it goes on detached and
// its result is dropped; callers that own something to stop (a process, a
// reply) stop it themselves after a cancellation or a time-out.
// The awaiting coroutine always resumes on a later turn of the event loop,
// never inside cancel() or a timer callback, so the canceller finishes its
// own call first. Without a deadline, only the work and the token race.
namespace first_of_detail {

template<typename T>
struct Race {
    bool settled = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::coroutine_handle<> waiter;
    std::unique_ptr<ScheduledTimer> deadlineTimer;
    CancellationRegistration cancelRegistration;

    void settle()
    {
        if (settled)
            return;
        settled = true;
        if (waiter) {
            const std::coroutine_handle<> handle = waiter;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); },
                                      Qt::QueuedConnection);
        }
    }
};

template<typename T>
QCoro::Task<void> runWork(QCoro::Task<T> work, std::shared_ptr<Race<T>> race)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(work);
            if (!race->settled)
                race->value = true;
        } else {
            auto value = co_await std::move(work);
            if (!race->settled)
                race->value.emplace(std::move(value));
        }
    } catch (...) {
        if (!race->settled)
            race->error = std::current_exception();
    }
    race->settle();
}

template<typename T>
class RaceAwaiter {
public:
    explicit RaceAwaiter(std::shared_ptr<Race<T>> race) : _race(std::move(race)) {}
    bool await_ready() const noexcept { return _race->settled; }
    void await_suspend(std::coroutine_handle<> handle) { _race->waiter = handle; }
    void await_resume() noexcept {}

private:
    std::shared_ptr<Race<T>> _race;
};

} // namespace first_of_detail

namespace first_of_detail {

// Arms the race outside any coroutine body: g++ 12 miscompiles lambdas that
// capture locals inside coroutines.
template<typename T>
std::shared_ptr<Race<T>> startRace(QCoro::Task<T> work, const CancellationToken &token, Clock &clock,
                                   std::optional<Clock::Duration> deadline,
                                   std::function<std::exception_ptr()> onDeadline)
{
    auto race = std::make_shared<Race<T>>();
    if (token.isCancelled()) {
        race->error = token.cancelledError();
        race->settled = true;
        return race;
    }
    const std::weak_ptr<Race<T>> weak = race;
    race->cancelRegistration = token.onCancelled([weak, token] {
        if (const auto alive = weak.lock(); alive && !alive->settled) {
            alive->error = token.cancelledError();
            alive->settle();
        }
    });
    if (deadline) {
        race->deadlineTimer = clock.singleShot(*deadline, [weak, onDeadline = std::move(onDeadline)] {
            if (const auto alive = weak.lock(); alive && !alive->settled) {
                alive->error = onDeadline ? onDeadline()
                                          : std::make_exception_ptr(StateError(QStringLiteral("Timed out.")));
                alive->settle();
            }
        });
    }
    // Started after the guards are armed; a work that is already done wins.
    runWork<T>(std::move(work), race);
    return race;
}

} // namespace first_of_detail

template<typename T>
QCoro::Task<T> firstOf(QCoro::Task<T> work, CancellationToken token, Clock &clock,
                       std::optional<Clock::Duration> deadline, std::function<std::exception_ptr()> onDeadline)
{
    const auto race = first_of_detail::startRace<T>(std::move(work), token, clock, deadline, std::move(onDeadline));
    first_of_detail::RaceAwaiter<T> awaiter(race);
    co_await awaiter;
    race->deadlineTimer.reset();
    race->cancelRegistration.reset();
    if (race->error)
        std::rethrow_exception(race->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*race->value);
}

// The same race without a deadline.
template<typename T>
QCoro::Task<T> firstOf(QCoro::Task<T> work, CancellationToken token, Clock &clock)
{
    return firstOf<T>(std::move(work), std::move(token), clock, std::nullopt, {});
}
