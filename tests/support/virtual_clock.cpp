/*
 * Keeps the waiting timers in a map by id and fires them from advance(), which repeatedly picks
 * the earliest one due, moves both clocks to its due time and runs its callback. Callers hold a
 * Handle, which reaches its timer through the id alone. The shared _alive flag tells handles
 * whether the clock still exists, so a handle may outlive it.
 */
#include "virtual_clock.h"

#include <QCoreApplication>

#include <limits>

struct VirtualClock::Entry {
    Duration dueMonotonic;
    Duration interval; // zero for one-shot timers
    // Breaks ties between equal due times: the lower number fires first.
    std::uint64_t order;
    std::function<void()> callback;
};

class VirtualClock::Handle final : public ScheduledTimer {
public:
    Handle(VirtualClock *clock, std::uint64_t id) : _clock(clock), _alive(clock->_alive), _id(id) {}
    // Dropping the handle stops the timer, so the caller has to keep it for as long as the timer
    // should run.
    ~Handle() override { cancel(); }
    void cancel() override
    {
        if (auto alive = _alive.lock(); alive && *alive)
            _clock->cancel(_id);
    }
    bool isActive() const override
    {
        auto alive = _alive.lock();
        return alive && *alive && _clock->isPending(_id);
    }

private:
    VirtualClock *_clock;
    std::weak_ptr<bool> _alive;
    std::uint64_t _id;
};

VirtualClock::VirtualClock(UtcTime start) : _now(start) {}

VirtualClock::~VirtualClock() { *_alive = false; }

std::unique_ptr<ScheduledTimer> VirtualClock::singleShot(Duration delay, std::function<void()> callback)
{
    return std::make_unique<Handle>(this, schedule(delay, Duration{0}, std::move(callback)));
}

std::unique_ptr<ScheduledTimer> VirtualClock::periodic(Duration interval, std::function<void()> callback)
{
    // An interval of zero marks a one-shot timer, so a zero or negative period is raised to one
    // tick; otherwise it would fire once and be erased.
    if (interval <= Duration{0})
        interval = Duration{1};
    return std::make_unique<Handle>(this, schedule(interval, interval, std::move(callback)));
}

std::uint64_t VirtualClock::schedule(Duration delay, Duration interval, std::function<void()> callback)
{
    const std::uint64_t id = _nextId++;
    ++_started;
    auto entry = std::make_shared<Entry>(
        Entry{_monotonic + std::max(delay, Duration{0}), interval, id, std::move(callback)});
    _timers.emplace(id, std::move(entry));
    return id;
}

void VirtualClock::cancel(std::uint64_t id) { _timers.erase(id); }

bool VirtualClock::isPending(std::uint64_t id) const { return _timers.contains(id); }

std::optional<Clock::Duration> VirtualClock::nextDueIn() const
{
    std::optional<Duration> due;
    for (const auto &timer : _timers) {
        if (!due || timer.second->dueMonotonic < *due)
            due = timer.second->dueMonotonic;
    }
    if (!due)
        return std::nullopt;
    return std::max(*due - _monotonic, Duration{0});
}

void VirtualClock::advance(Duration by)
{
    const Duration target = _monotonic + std::max(by, Duration{0});
    // Events already posted run first, so a timer they start can still fire within this call.
    QCoreApplication::processEvents();
    while (true) {
        // The search starts afresh after each firing because callbacks and events may add or
        // cancel timers. With a one-shot due at 4 and a period of 5, advancing from 0 by 10 fires
        // at 4, 5 and 10.
        std::shared_ptr<Entry> next;
        std::uint64_t nextId = 0;
        for (const auto &[id, entry] : _timers) {
            if (entry->dueMonotonic > target)
                continue;
            if (!next || entry->dueMonotonic < next->dueMonotonic
                || (entry->dueMonotonic == next->dueMonotonic && entry->order < next->order)) {
                next = entry;
                nextId = id;
            }
        }
        if (!next)
            break;
        // The wall clock moves by the difference instead of being assigned, which keeps any jump
        // made by setNow().
        _now = _now + (next->dueMonotonic - _monotonic);
        _monotonic = next->dueMonotonic;
        // Rearming or erasing comes before the callback, so a periodic callback can cancel its own
        // timer and a one-shot already counts as inactive. The new order number puts a periodic
        // timer behind those already waiting for the same instant.
        if (next->interval > Duration{0}) {
            next->dueMonotonic += next->interval;
            next->order = _nextId++;
        } else {
            _timers.erase(nextId);
        }
        auto callback = next->callback; // the callback may cancel or reschedule
        callback();
        QCoreApplication::processEvents();
    }
    _now = _now + (target - _monotonic);
    _monotonic = target;
    QCoreApplication::processEvents();
}
