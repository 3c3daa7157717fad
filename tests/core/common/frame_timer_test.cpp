#include "core/common/frame_timer.h"

#include "core/common/clock.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

TEST(FrameTimer, OnTheSystemClockItStepsInOneBeatWithOtherAnimations)
{
    SystemClock clock;
    // "f" for a frame, "a" for a step of the animation, "|" when the event
    // loop turns after them (a queued call): one beat of both reads "af|".
    QString beats;
    bool turnPending = false;
    const auto beat = [&](QChar kind) {
        beats += kind;
        if (turnPending)
            return;
        turnPending = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                beats += QLatin1Char('|');
                turnPending = false;
            },
            Qt::QueuedConnection);
    };
    QVariantAnimation animation;
    animation.setDuration(60'000);
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    QObject::connect(&animation, &QVariantAnimation::valueChanged, [&] { beat(QLatin1Char('a')); });
    animation.start();
    // The frame timer starts half a beat after one of the animation's.
    ASSERT_TRUE(waitUntil([&] { return beats.count(QLatin1Char('a')) >= 2; }));
    int frames = 0;
    std::unique_ptr<ScheduledTimer> timer;
    const std::unique_ptr<ScheduledTimer> starter = clock.singleShot(8ms, [&] {
        timer = startFrameTimer(clock, [&] {
            ++frames;
            beat(QLatin1Char('f'));
        });
    });
    ASSERT_TRUE(waitUntil([&] { return frames >= 8; }));
    EXPECT_TRUE(timer->isActive());
    timer.reset();
    animation.stop();
    QCoreApplication::processEvents(); // the last queued turn marker runs while its strings live
    // Each beat of Qt's animation timer advances both before the loop turns,
    // so a widget they both update repaints once a beat, not twice.
    QStringList turns = beats.mid(beats.indexOf(QLatin1Char('f'))).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    turns.removeFirst(); // the first frame may come between two beats
    turns.removeLast();
    ASSERT_GE(turns.size(), 5) << beats.toStdString();
    for (const QString &turn : turns)
        EXPECT_TRUE(turn == QStringLiteral("af") || turn == QStringLiteral("fa")) << beats.toStdString();
}

TEST(FrameTimer, ACallbackMayEndItsOwnTimerOnEitherClock)
{
    {
        SystemClock clock;
        int frames = 0;
        std::unique_ptr<ScheduledTimer> timer;
        timer = startFrameTimer(clock, [&] {
            if (++frames == 3)
                timer.reset();
        });
        ASSERT_TRUE(waitUntil([&] { return timer == nullptr; }));
        // A further turn of the loop deletes the animation; nothing runs again.
        QCoreApplication::processEvents();
        EXPECT_EQ(frames, 3);
    }
    {
        VirtualClock clock;
        int frames = 0;
        std::unique_ptr<ScheduledTimer> timer;
        timer = startFrameTimer(clock, [&] {
            if (++frames == 3)
                timer.reset();
        });
        clock.advance(16ms);
        EXPECT_EQ(frames, 1) << "a virtual clock ticks every 16 ms";
        clock.advance(200ms);
        EXPECT_EQ(frames, 3);
        EXPECT_EQ(clock.pendingTimers(), 0u);
    }
}

namespace {

// Qt's animation timer stepped by hand, one 16 ms frame at a time.
class SteppedAnimationDriver final : public QAnimationDriver {
public:
    qint64 elapsed() const override { return _now; }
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

TEST(FrameTimer, ANextFrameCallRunsOnceInTheNextFrameAndNotAfterItsHandleIsGone)
{
    SystemClock clock;
    SteppedAnimationDriver driver;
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

TEST(FrameTimer, OnAVirtualClockANextFrameCallRunsOnTheNextTurn)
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
    cancelled->cancel();
    auto dropped = callOnNextFrame(clock, [&] { ++calls; });
    dropped.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(cancelled->isActive());
}
