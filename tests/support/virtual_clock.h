#pragma once

#include "core/common/clock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

// A Clock whose time moves only when a test says so. advance() fires every
// timer that falls due, in due order, with now() set to each timer's due time,
// so 60 s of timeouts run in microseconds without sleeping.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(UtcTime start = UtcTime::fromMicros(1'700'000'000'000'000));
    ~VirtualClock() override;

    UtcTime now() const override { return _now; }
    Duration monotonicNow() const override { return _monotonic; }
    std::unique_ptr<ScheduledTimer> singleShot(Duration delay, std::function<void()> callback) override;
    std::unique_ptr<ScheduledTimer> periodic(Duration interval, std::function<void()> callback) override;

    // Moves time forward, firing due timers. Posted Qt events (queued
    // connections, coroutine continuations) are processed after each firing.
    void advance(Duration by);
    // Sets the wall clock without firing timers (a clock jump).
    void setNow(UtcTime now) { _now = now; }
    // Number of timers still waiting.
    std::size_t pendingTimers() const { return _timers.size(); }
    // How far off the next timer is due (zero when one is due now), or
    // nothing when no timer waits.
    std::optional<Duration> nextDueIn() const;
    // How many timers were started so far, running or not. A test that must
    // move time only once the code under test has armed its next timer waits
    // for this to grow instead of sleeping.
    std::uint64_t timersStarted() const { return _started; }

private:
    struct Entry;
    class Handle;
    std::uint64_t schedule(Duration delay, Duration interval, std::function<void()> callback);
    void cancel(std::uint64_t id);
    bool isPending(std::uint64_t id) const;

    UtcTime _now;
    Duration _monotonic{0};
    std::uint64_t _nextId = 1;
    std::uint64_t _started = 0;
    std::map<std::uint64_t, std::shared_ptr<Entry>> _timers;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
