/*
 * Exercises the clock that tests move by hand. Timers and sleeping coroutines wait on it, and
 * advance() runs whatever falls due on the way, in order of due time and not of creation. A timer
 * lives as long as its handle, so callers must keep the handle for the callback to run.
 */
#include "support/virtual_clock.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

TEST(VirtualClock, FiresTimersInDueOrderWithTheirTime)
{
    VirtualClock clock;
    const UtcTime start = clock.now();
    std::vector<std::pair<int, std::int64_t>> fired;
    auto late = clock.singleShot(30s, [&] { fired.emplace_back(2, (clock.now() - start).count()); });
    auto early = clock.singleShot(10s, [&] { fired.emplace_back(1, (clock.now() - start).count()); });
    clock.advance(20s);
    ASSERT_EQ(fired.size(), 1u);
    // The difference counts microseconds. The callback saw 10 s, its own due time, although
    // advance() went on to 20 s.
    EXPECT_EQ(fired[0], std::make_pair(1, std::int64_t{10'000'000}));
    EXPECT_TRUE(late->isActive());
    EXPECT_FALSE(early->isActive());
    clock.advance(60s);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[1], std::make_pair(2, std::int64_t{30'000'000}));
    EXPECT_EQ(clock.now() - start, 80s);
}

TEST(VirtualClock, TellsHowFarOffTheNextTimerIs)
{
    VirtualClock clock;
    EXPECT_EQ(clock.nextDueIn(), std::nullopt);
    auto late = clock.singleShot(30s, [] {});
    auto tick = clock.periodic(20s, [] {});
    EXPECT_EQ(clock.nextDueIn(), std::optional<Clock::Duration>(20s));
    clock.advance(25s); // the periodic timer fired at 20 s and is next due at 40 s
    EXPECT_EQ(clock.nextDueIn(), std::optional<Clock::Duration>(5s));
    // At 25 s, dropping the timer due at 30 s leaves the periodic one due at 40 s, 15 s away.
    late.reset();
    EXPECT_EQ(clock.nextDueIn(), std::optional<Clock::Duration>(15s));
}

TEST(VirtualClock, DestroyedHandleCancelsAndPeriodicRepeats)
{
    VirtualClock clock;
    int ticks = 0;
    int cancelled = 0;
    auto tick = clock.periodic(25s, [&] { ++ticks; });
    clock.singleShot(5s, [&] { ++cancelled; }); // handle dropped at once
    clock.advance(60s);
    // Ticks came at 25 s and 50 s; the next would be at 75 s.
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(cancelled, 0);
    tick.reset();
    clock.advance(60s);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(VirtualClock, SleepResumesCoroutineOnAdvance)
{
    VirtualClock clock;
    bool resumed = false;
    // The clock and flag are parameters, not captures, because the lambda object is destroyed at
    // the end of this statement while the coroutine is still suspended.
    auto task = [](Clock &c, bool &flag) -> QCoro::Task<> {
        co_await c.sleep(300s);
        flag = true;
    }(clock, resumed);
    clock.advance(299s);
    EXPECT_FALSE(resumed);
    clock.advance(1s);
    EXPECT_TRUE(resumed);
}
