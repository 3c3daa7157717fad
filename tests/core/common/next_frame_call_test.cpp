/*
 * Checks that a call put off to the next frame runs once and is dropped with its handle. With the
 * system clock the frames come from an animation driver stepped by hand; with the virtual clock
 * one turn of the event loop is enough.
 */
#include "core/common/next_frame_call.h"

#include "core/common/clock.h"
#include "support/virtual_clock.h"

#include <QAnimationDriver>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Qt's animation timer stepped by hand, one 16 ms frame at a time.
class SteppedAnimationDriver final : public QAnimationDriver {
public:
    qint64 elapsed() const override { return _now; }
    // advance() makes Qt read elapsed(), so the time has to move first.
    void step()
    {
        _now += 16;
        advance();
    }

private:
    qint64 _now = 0;
};

// Qt starts a new animation on the timer over two queued turns of the loop.
void turns()
{
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

TEST(NextFrameCall, ANextFrameCallRunsOnceInTheNextFrameAndNotAfterItsHandleIsGone)
{
    SystemClock clock;
    SteppedAnimationDriver driver;
    // Replaces Qt's own animation driver until uninstall(), so no frame comes unless step() is
    // called.
    driver.install();
    int calls = 0;
    const auto call = callOnNextFrame(clock, [&] { ++calls; });
    turns();
    EXPECT_EQ(calls, 0) << "a turn of the loop is not a frame";
    EXPECT_TRUE(call->isActive());
    driver.step();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(call->isActive());
    driver.step();
    EXPECT_EQ(calls, 1) << "once";

    auto dropped = callOnNextFrame(clock, [&] { ++calls; });
    turns();
    dropped.reset();
    driver.step();
    EXPECT_EQ(calls, 1) << "a handle gone before the frame takes its call with it";

    // Declared before the call so that the callback can capture it and destroy its own handle
    // while it is running.
    std::unique_ptr<ScheduledTimer> own;
    own = callOnNextFrame(clock, [&] {
        ++calls;
        own.reset();
    });
    turns();
    driver.step();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(own, nullptr);
    driver.uninstall();
    turns();
}

TEST(NextFrameCall, OnAVirtualClockANextFrameCallRunsOnTheNextTurn)
{
    VirtualClock clock;
    int calls = 0;
    const auto call = callOnNextFrame(clock, [&] { ++calls; });
    EXPECT_EQ(calls, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);

    auto cancelled = callOnNextFrame(clock, [&] { ++calls; });
    // Cancelling keeps the handle, which can still be asked whether it is active; reset() below
    // destroys it.
    cancelled->cancel();
    auto dropped = callOnNextFrame(clock, [&] { ++calls; });
    dropped.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(cancelled->isActive());
}
