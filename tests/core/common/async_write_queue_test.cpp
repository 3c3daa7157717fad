#include "core/common/async_write_queue.h"
#include "core/common/lumora_exception.h"

#include "support/virtual_clock.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A coroutine's parameters live in its frame; a lambda's captures would not
// outlive the temporary lambda.
QCoro::Task<void> markWhenIdle(AsyncWriteQueue &queue, bool &flag)
{
    co_await queue.idle();
    flag = true;
}

// Writes that take virtual time, so overlapping would show in the log.
class AsyncWriteQueueTest : public ::testing::Test {
protected:
    AsyncWriteQueue::Action write(QString name, Clock::Duration takes, bool fails = false)
    {
        return [this, name, takes, fails]() -> QCoro::Task<void> {
            log << QStringLiteral("start ") + name;
            co_await clock.sleep(takes);
            log << QStringLiteral("end ") + name;
            if (fails)
                throw StateError(name + QStringLiteral(" failed"));
        };
    }

    // Lets the queue's first action start, then runs virtual time.
    void run(Clock::Duration by)
    {
        QCoreApplication::processEvents();
        clock.advance(by);
    }

    VirtualClock clock;
    QStringList log;
    QStringList errors;
};

} // namespace

TEST_F(AsyncWriteQueueTest, RunsActionsOneAtATimeInOrder)
{
    AsyncWriteQueue queue;
    queue.add(write(QStringLiteral("a"), 30ms));
    queue.add(write(QStringLiteral("b"), 10ms));
    queue.add(write(QStringLiteral("c"), 0ms));
    EXPECT_TRUE(log.isEmpty()) << "add returns before the action starts";
    EXPECT_FALSE(queue.isIdle());
    run(100ms);
    EXPECT_EQ(log, (QStringList{"start a", "end a", "start b", "end b", "start c", "end c"}));
    EXPECT_TRUE(queue.isIdle());
}

TEST_F(AsyncWriteQueueTest, FailureIsReportedOnceAndTheNextActionRuns)
{
    AsyncWriteQueue queue([this](const std::exception_ptr &error) { errors << exceptionText(error); });
    queue.add(write(QStringLiteral("a"), 10ms, true));
    queue.add(write(QStringLiteral("b"), 10ms));
    queue.add([]() -> QCoro::Task<void> { throw StateError(QStringLiteral("sync")); });
    run(100ms);
    EXPECT_EQ(errors, (QStringList{"Bad state: a failed", "Bad state: sync"}));
    EXPECT_EQ(log, (QStringList{"start a", "end a", "start b", "end b"}));
}

TEST_F(AsyncWriteQueueTest, WithoutOnErrorAFailureIsDroppedAndTheQueueGoesOn)
{
    AsyncWriteQueue queue;
    queue.add(write(QStringLiteral("a"), 10ms, true));
    queue.add(write(QStringLiteral("b"), 10ms));
    run(100ms);
    EXPECT_EQ(log.last(), QStringLiteral("end b"));
}

TEST_F(AsyncWriteQueueTest, IdleWaitsForWhatWasAddedBeforeIt)
{
    AsyncWriteQueue queue;
    queue.add(write(QStringLiteral("a"), 10ms));
    bool firstIdle = false;
    bool secondIdle = false;
    auto first = markWhenIdle(queue, firstIdle);
    queue.add(write(QStringLiteral("b"), 50ms));
    auto second = markWhenIdle(queue, secondIdle);

    run(20ms);
    EXPECT_TRUE(firstIdle) << "a has finished";
    EXPECT_FALSE(secondIdle) << "b is still running";
    clock.advance(50ms);
    EXPECT_TRUE(secondIdle);

    bool immediate = false;
    auto third = markWhenIdle(queue, immediate);
    EXPECT_TRUE(immediate) << "an idle queue is idle at once";
}

TEST_F(AsyncWriteQueueTest, ActionAddedWhileRunningWaitsItsTurn)
{
    AsyncWriteQueue queue;
    queue.add([&]() -> QCoro::Task<void> {
        log << QStringLiteral("start a");
        queue.add(write(QStringLiteral("inner"), 1ms));
        co_await clock.sleep(5ms);
        log << QStringLiteral("end a");
    });
    run(20ms);
    EXPECT_EQ(log, (QStringList{"start a", "end a", "start inner", "end inner"}));
}

TEST_F(AsyncWriteQueueTest, DestroyingTheQueueDropsWritesNotStartedAndReleasesIdleWaiters)
{
    auto queue = std::make_unique<AsyncWriteQueue>();
    queue->add(write(QStringLiteral("a"), 10ms));
    queue->add(write(QStringLiteral("b"), 10ms));
    bool idle = false;
    auto waiter = markWhenIdle(*queue, idle);
    QCoreApplication::processEvents(); // a starts
    queue.reset();
    clock.advance(50ms);
    EXPECT_EQ(log, (QStringList{"start a", "end a"}));
    EXPECT_TRUE(idle);
}
