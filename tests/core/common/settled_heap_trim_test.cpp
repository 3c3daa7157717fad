/*
 * Runs a trim on a virtual clock, where each request starts the settle time again and one callback
 * follows the last of them.
 */
#include "core/common/settled_heap_trim.h"

#include "support/virtual_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(SettledHeapTrim, TrimsOnceASettleTimeAfterTheLastRequest)
{
    VirtualClock clock;
    int trims = 0;
    SettledHeapTrim trim(clock, 5s, [&] { ++trims; });
    EXPECT_FALSE(trim.pending());

    trim.request();
    clock.advance(4s);
    // A second request within the settle time starts it again.
    trim.request();
    // The request at 4 s moved the due time from 5 s to 9 s, so at 8 s nothing has run yet.
    clock.advance(4s);
    EXPECT_EQ(trims, 0);
    EXPECT_TRUE(trim.pending());
    clock.advance(1s);
    EXPECT_EQ(trims, 1);
    EXPECT_FALSE(trim.pending());
    clock.advance(1min);
    EXPECT_EQ(trims, 1);

    trim.request();
    clock.advance(5s);
    EXPECT_EQ(trims, 2);
}

TEST(SettledHeapTrim, APendingTrimGoesWithItsOwner)
{
    VirtualClock clock;
    int trims = 0;
    {
        SettledHeapTrim trim(clock, 5s, [&] { ++trims; });
        trim.request();
    }
    // The owner is gone before its due time of 5 s, so passing it must not run the callback.
    clock.advance(10s);
    EXPECT_EQ(trims, 0);
}
