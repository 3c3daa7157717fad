#include "ui/design_system/controllers/lumora_frame_timer.h"

#include "core/common/clock.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"

#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

TEST(LumoraFrameTimer, OnTheSystemClockItStepsInOneBeatWithTheKitsAnimations)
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
            qApp,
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
        timer = startLumoraFrameTimer(clock, [&] {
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

TEST(LumoraFrameTimer, ACallbackMayEndItsOwnTimerOnEitherClock)
{
    {
        SystemClock clock;
        int frames = 0;
        std::unique_ptr<ScheduledTimer> timer;
        timer = startLumoraFrameTimer(clock, [&] {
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
        timer = startLumoraFrameTimer(clock, [&] {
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
