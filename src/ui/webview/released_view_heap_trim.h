#pragma once

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class ScheduledTimer;

// Hands the heap's free pages back to the system once the released web
// views are gone. The C library keeps freed pages for later use instead of
// returning them, and what a page held in this process (its view, its
// compositing, the engine's side of it) is freed only after the view's
// destroyed() signal: the trim waits a settle time on the clock. Trimmed
// within that signal it gave back next to nothing.
class ReleasedViewHeapTrim {
public:
    // The engine's teardown of a deleted page was over by the next turn of
    // the event loop when measured; the delay leaves a busy machine room.
    static constexpr std::chrono::seconds settleDelay{2};

    ReleasedViewHeapTrim();
    ~ReleasedViewHeapTrim();
    ReleasedViewHeapTrim(const ReleasedViewHeapTrim &) = delete;
    ReleasedViewHeapTrim &operator=(const ReleasedViewHeapTrim &) = delete;

    // The clock that times the trim; with none, nothing is trimmed. Set it
    // to none before the clock goes: a pending trim is dropped.
    void setClock(Clock *clock);
    // What gives the heap back (SettledHeapTrim::trimProcessHeap unless replaced).
    void setTrim(std::function<void()> trim);

    // A released view was deleted; `stillWaiting` released views are not
    // deleted yet. The last one (re)starts the settle delay, a view
    // released meanwhile postpones the trim until it is gone too.
    void viewDeleted(int stillWaiting);
    // A view was released: a pending trim waits for it.
    void viewReleased();
    bool trimPending() const;

private:
    Clock *_clock = nullptr;
    std::function<void()> _trim;
    std::unique_ptr<ScheduledTimer> _pending;
};
