#include "core/common/display_frame_driver.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// Frames shown the moment their waits end, from the first at 0 ms: the
// waits the pacing asked for.
std::vector<int> waitsOver(FramePacing &pacing, int frames, double lateBy = 0)
{
    std::vector<int> waits;
    double now = 0;
    for (int i = 0; i < frames; ++i) {
        waits.push_back(pacing.nextWait(now));
        now += waits.back() + lateBy;
    }
    return waits;
}

} // namespace

TEST(FramePacingTest, WholeMillisecondWaitsKeepTheRateOnAverage)
{
    struct Case {
        double framesPerSecond;
        int shortest;
        int longest;
    };
    for (const Case c : {Case{60, 16, 17}, Case{50, 20, 20}, Case{30, 33, 34}}) {
        SCOPED_TRACE(c.framesPerSecond);
        FramePacing pacing(c.framesPerSecond);
        const std::vector<int> waits = waitsOver(pacing, static_cast<int>(c.framesPerSecond) * 10);
        EXPECT_EQ(*std::min_element(waits.begin(), waits.end()), c.shortest);
        EXPECT_EQ(*std::max_element(waits.begin(), waits.end()), c.longest);
        // Ten seconds of frames take ten seconds, to the millisecond.
        EXPECT_NEAR(std::accumulate(waits.begin(), waits.end(), 0), 10000, 1);
    }
}

TEST(FramePacingTest, AFrameLateByLessThanAPeriodIsCaughtUpAndOneLaterStartsAfresh)
{
    FramePacing pacing(60);
    // Each frame comes 3 ms after it was due: the next waits that much less.
    EXPECT_EQ(pacing.nextWait(0), 17);   // due at 16.7
    EXPECT_EQ(pacing.nextWait(19.7), 14); // due at 33.3
    // A frame 100 ms late (the program was busy) does not make up the frames
    // it missed in a burst: the next comes a period after it.
    EXPECT_EQ(pacing.nextWait(150), 17); // due at 166.7
    EXPECT_EQ(pacing.nextWait(167), 16); // due at 183.3
    // A restart (the animations stopped and start again) begins at 0.
    pacing.restart();
    EXPECT_EQ(pacing.nextWait(0), 17);
}

TEST(DisplayFrameDriverTest, FramesFollowTheDisplayUpToSixtyASecond)
{
    for (const auto &[refresh, frames] : std::vector<std::pair<double, double>>{
             {60, 60}, {59.94, 59.94}, {50, 50}, {144, 60}, {0, 60}, {-1, 60}}) {
        SCOPED_TRACE(refresh);
        EXPECT_DOUBLE_EQ(DisplayFrameDriver::framesPerSecondFor(refresh), frames);
    }
}
