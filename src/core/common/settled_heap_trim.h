#pragma once

#include "core/common/clock.h"

#include <functional>
#include <memory>

// Hands the heap's free pages back to the system once a burst of work has
// settled. The C library keeps what a program frees for its next
// allocations instead of returning it: after the start-up or a change of
// screen (the old one's widgets, parsed documents, decoded images) several
// MiB stay resident though nothing uses them. Each request (re)starts the
// settle delay on the clock, so a burst of requests costs one trim.
class SettledHeapTrim {
public:
    // The C library's trim (malloc_trim over every arena), where there is one.
    static void trimProcessHeap();

    SettledHeapTrim(Clock &clock, Clock::Duration settle, std::function<void()> trim = &trimProcessHeap);
    ~SettledHeapTrim();
    SettledHeapTrim(const SettledHeapTrim &) = delete;
    SettledHeapTrim &operator=(const SettledHeapTrim &) = delete;

    void request();
    // Drops a pending trim (work began that a trim would not outlast).
    void cancel();
    bool pending() const;

private:
    Clock &_clock;
    Clock::Duration _settle;
    std::function<void()> _trim;
    std::unique_ptr<ScheduledTimer> _pending;
};
