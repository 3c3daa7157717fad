#pragma once

#include "core/common/utc_time.h"

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

// A running one-shot or periodic timer. Destroying the handle cancels it, so
// a timer never outlives the object that owns its handle.
class ScheduledTimer {
public:
    virtual ~ScheduledTimer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// The one source of time and timers. Production code takes "now" and every
// delay from here, never from QDateTime or QTimer directly, so tests can run
// minutes of timeouts in microseconds on a VirtualClock.
// Callbacks run on the event loop of the thread that scheduled them.
class Clock {
public:
    using Duration = std::chrono::microseconds;

    virtual ~Clock() = default;

    // Wall-clock time, UTC.
    virtual UtcTime now() const = 0;
    // A steady reading for measuring intervals; never goes backwards.
    virtual Duration monotonicNow() const = 0;

    virtual std::unique_ptr<ScheduledTimer> singleShot(Duration delay, std::function<void()> callback) = 0;
    virtual std::unique_ptr<ScheduledTimer> periodic(Duration interval, std::function<void()> callback) = 0;

    // co_await clock.sleep(5s): resumes the coroutine after the delay.
    // The awaiter owns the timer; keep the owner alive (or check an alive
    // token after resuming) as for any other co_await.
    class SleepAwaiter {
    public:
        SleepAwaiter(Clock &clock, Duration delay) : _clock(clock), _delay(delay) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() noexcept { _timer.reset(); }

    private:
        Clock &_clock;
        Duration _delay;
        std::unique_ptr<ScheduledTimer> _timer;
    };
    SleepAwaiter sleep(Duration delay) { return SleepAwaiter(*this, delay); }
};

// Wall clock and QTimer.
class SystemClock final : public Clock {
public:
    UtcTime now() const override;
    Duration monotonicNow() const override;
    std::unique_ptr<ScheduledTimer> singleShot(Duration delay, std::function<void()> callback) override;
    std::unique_ptr<ScheduledTimer> periodic(Duration interval, std::function<void()> callback) override;
};
