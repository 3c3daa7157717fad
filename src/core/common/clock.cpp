/*
 * Backs Clock with the system's clocks and QTimer. singleShot() and periodic() build the same
 * QtScheduledTimer and differ only in the repeat flag; the returned handle owns the QTimer, so
 * dropping it stops the callbacks. SleepAwaiter goes through the singleShot() of whichever Clock
 * it was given.
 */
#include "core/common/clock.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

class QtScheduledTimer final : public ScheduledTimer {
public:
    QtScheduledTimer(Clock::Duration delay, bool repeat, std::function<void()> callback)
        : _callback(std::move(callback))
    {
        _timer.setSingleShot(!repeat);
        _timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] {
            // Copy first: the callback may destroy this timer.
            auto run = _callback;
            run();
        });
        // Rounding up keeps a timer from being set short: 1500 µs becomes 2 ms, not 1. The clamp
        // turns a negative delay into 0 and holds a huge one within the int that start() takes.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
        _timer.start(static_cast<int>(std::clamp<long long>(ms, 0, std::numeric_limits<int>::max())));
    }
    void cancel() override { _timer.stop(); }
    bool isActive() const override { return _timer.isActive(); }

private:
    QTimer _timer;
    std::function<void()> _callback;
};

} // namespace

UtcTime SystemClock::now() const
{
    return UtcTime(std::chrono::time_point_cast<UtcTime::Duration>(std::chrono::system_clock::now()));
}

Clock::Duration SystemClock::monotonicNow() const
{
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

std::unique_ptr<ScheduledTimer> SystemClock::singleShot(Duration delay, std::function<void()> callback)
{
    return std::make_unique<QtScheduledTimer>(delay, false, std::move(callback));
}

std::unique_ptr<ScheduledTimer> SystemClock::periodic(Duration interval, std::function<void()> callback)
{
    return std::make_unique<QtScheduledTimer>(interval, true, std::move(callback));
}

void Clock::SleepAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    // Destroying the suspended coroutine destroys the awaiter and this timer with it, so a dead
    // handle is not resumed.
    _timer = _clock.singleShot(_delay, [handle] { handle.resume(); });
}
