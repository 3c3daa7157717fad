#include "app/runtime/quiet_heap_trim.h"

#include "support/virtual_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class QuietHeapTrimTest : public ::testing::Test {
protected:
    VirtualClock clock;
    int trims = 0;
    QuietHeapTrim trim{clock, [this] { ++trims; }};
};

TEST_F(QuietHeapTrimTest, TrimsOnceAQuietPeriodAfterTheLastWork)
{
    // A burst: work every 10 s for a minute and a half.
    for (int i = 0; i < 10; ++i) {
        trim.noteWork();
        clock.advance(10s);
    }
    EXPECT_EQ(trims, 0);
    // The last work was 10 s ago: the trim waits out the rest of its quiet.
    clock.advance(QuietHeapTrim::quietPeriod - 10s - 1ms);
    EXPECT_EQ(trims, 0);
    clock.advance(1ms);
    EXPECT_EQ(trims, 1);
    EXPECT_FALSE(trim.pending());
    // An idle program is not woken again.
    clock.advance(1h);
    EXPECT_EQ(trims, 1);
}

TEST_F(QuietHeapTrimTest, NothingIsTrimmedWithoutWorkAndWorkAfterATrimTrimsAgain)
{
    clock.advance(1h);
    EXPECT_EQ(trims, 0);
    EXPECT_FALSE(trim.pending());
    trim.noteWork();
    clock.advance(QuietHeapTrim::quietPeriod);
    EXPECT_EQ(trims, 1);
    trim.noteWork();
    EXPECT_TRUE(trim.pending());
    clock.advance(QuietHeapTrim::quietPeriod);
    EXPECT_EQ(trims, 2);
}

} // namespace
