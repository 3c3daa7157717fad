#include "app/runtime/quiet_heap_trim.h"

#include <utility>

QuietHeapTrim::QuietHeapTrim(Clock &clock, std::function<void()> trim) : _clock(clock), _trim(std::move(trim)) {}

QuietHeapTrim::~QuietHeapTrim() = default;

void QuietHeapTrim::noteWork()
{
    _lastWork = _clock.monotonicNow();
    if (!_timer)
        _timer = _clock.singleShot(quietPeriod, [this] { check(); });
}

void QuietHeapTrim::check()
{
    // The timer that calls is kept until a later one has fired: it is not
    // destroyed inside its own call.
    _spent = std::move(_timer);
    const Clock::Duration quietFor = _clock.monotonicNow() - _lastWork;
    if (quietFor < quietPeriod) {
        // Work came meanwhile: wait out the rest of its quiet period.
        _timer = _clock.singleShot(quietPeriod - quietFor, [this] { check(); });
        return;
    }
    _trim();
}
