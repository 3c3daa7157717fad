/*
 * Waits for the last released web view to be deleted, then trims the heap once after a settle
 * delay; a newly released view cancels the wait.
 */
#include "ui/webview/released_view_heap_trim.h"

#include "core/common/clock.h"
#include "core/common/settled_heap_trim.h"

#include <utility>

ReleasedViewHeapTrim::ReleasedViewHeapTrim() : _trim(&SettledHeapTrim::trimProcessHeap) {}

ReleasedViewHeapTrim::~ReleasedViewHeapTrim() = default;

void ReleasedViewHeapTrim::setClock(Clock *clock)
{
    _pending.reset();
    _clock = clock;
}

void ReleasedViewHeapTrim::setTrim(std::function<void()> trim) { _trim = std::move(trim); }

void ReleasedViewHeapTrim::viewDeleted(int stillWaiting)
{
    if (stillWaiting > 0 || !_clock)
        return;
    // Replaces a timer still pending, so the delay counts from the latest deletion.
    _pending = _clock->singleShot(std::chrono::duration_cast<Clock::Duration>(settleDelay), [this] {
        _pending.reset();
        _trim();
    });
}

void ReleasedViewHeapTrim::viewReleased() { _pending.reset(); }

bool ReleasedViewHeapTrim::trimPending() const { return _pending && _pending->isActive(); }
