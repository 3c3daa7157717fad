#include "core/common/settled_heap_trim.h"

#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void SettledHeapTrim::trimProcessHeap()
{
#if defined(__GLIBC__)
    // The free pages inside every arena (the engine threads' own included)
    // and the main arena's end; another arena's end goes back as it is freed
    // (the program holds glibc's trim limit, see ProcessHeapThresholds).
    ::malloc_trim(0);
#endif
}

SettledHeapTrim::SettledHeapTrim(Clock &clock, Clock::Duration settle, std::function<void()> trim)
    : _clock(clock), _settle(settle), _trim(std::move(trim))
{
}

SettledHeapTrim::~SettledHeapTrim() = default;

void SettledHeapTrim::request()
{
    _pending = _clock.singleShot(_settle, [this] {
        _pending.reset();
        _trim();
    });
}

void SettledHeapTrim::cancel() { _pending.reset(); }

bool SettledHeapTrim::pending() const { return _pending && _pending->isActive(); }
