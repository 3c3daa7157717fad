#pragma once

#include "core/common/clock.h"

#include <functional>
#include <memory>

// Gives memory back to the system once the live work (chat, speech) has
// been quiet for a while. A chat burst frees most of what it allocated
// (parsed pages, events, speech texts and audio) but the C library keeps the
// pages for later use, and the media libraries that played the speech stay
// resident. Noting work costs a read of the clock; one
// timer runs while work is recent, none once the trim was done, so an idle
// program is never woken.
class QuietHeapTrim {
public:
    // Longer than the speech player's idle release, so the trim also gives
    // back what the released player held.
    static constexpr Clock::Duration quietPeriod = std::chrono::seconds(90);

    explicit QuietHeapTrim(Clock &clock, std::function<void()> trim);
    ~QuietHeapTrim();
    QuietHeapTrim(const QuietHeapTrim &) = delete;
    QuietHeapTrim &operator=(const QuietHeapTrim &) = delete;

    // Work happened: the trim waits for a quiet period after the last work.
    void noteWork();
    bool pending() const { return _timer != nullptr; }

private:
    void check();

    Clock &_clock;
    std::function<void()> _trim;
    Clock::Duration _lastWork{};
    std::unique_ptr<ScheduledTimer> _timer;
    std::unique_ptr<ScheduledTimer> _spent;
};
