/*
 * Checks a queue that runs asynchronous writes one after another, reports failures, and can keep a
 * failed write to try it again. An added action starts on a later turn of the event loop, and its
 * sleeps end when the virtual clock is advanced, so the tests alternate between the two and read
 * the order from a shared log. The first fixture covers order, failures, idle waiting and
 * destruction. The second adds writes of a whole state that can be made to fail, and covers
 * retrying on a timer, replacement by a newer write and the last try at finish.
 */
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
    // Runs at the call up to this wait, so the flag covers the actions queued at that moment.
    co_await queue.idle();
    flag = true;
}

// Writes that take virtual time, so overlapping would show in the log.
class AsyncWriteQueueTest : public ::testing::Test {
protected:
    AsyncWriteQueue::Action write(QString name, Clock::Duration takes, bool fails = false)
    {
        // The captures live in the lambda and not in the coroutine's frame, and `name` is read
        // after the sleep. The queue must therefore keep the action alive until its task ends.
        return [this, name, takes, fails]() -> QCoro::Task<void> {
            log << QStringLiteral("start ") + name;
            co_await clock.sleep(takes);
            log << QStringLiteral("end ") + name;
            // Thrown after the "end" entry, so a failing write still shows in the log as having
            // run its full time.
            if (fails)
                throw StateError(name + QStringLiteral(" failed"));
        };
    }

    // Lets the queue's first action start, then runs virtual time.
    void run(Clock::Duration by)
    {
        // This has to come first: until the action has started, there is no sleep on the clock for
        // advance() to end.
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
    // The shortest write comes last, so actions running side by side would log "end c" before "end
    // a".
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
    // With no co_await or co_return this lambda is a plain function that throws from the call
    // itself, before there is a task. The queue must catch that as well as a task that fails.
    queue.add([]() -> QCoro::Task<void> { throw StateError(QStringLiteral("sync")); });
    run(100ms);
    EXPECT_EQ(errors, (QStringList{"Bad state: a failed", "Bad state: sync"}));
    // The third action logs nothing, so its run shows in `errors` alone.
    EXPECT_EQ(log, (QStringList{"start a", "end a", "start b", "end b"}));
}

TEST_F(AsyncWriteQueueTest, WithoutOnErrorAFailureIsDroppedAndTheQueueGoesOn)
{
    AsyncWriteQueue queue;
    queue.add(write(QStringLiteral("a"), 10ms, true));
    queue.add(write(QStringLiteral("b"), 10ms));
    run(100ms);
    // Reaching "end b" shows that the failure of a did not stop the queue.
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
    // Called after b was added, so unlike the first waiter this one waits for both.
    auto second = markWhenIdle(queue, secondIdle);

    // a ends at 10 ms, so at 20 ms the 50 ms of b are not over; the advance to 70 ms below covers
    // them.
    run(20ms);
    EXPECT_TRUE(firstIdle) << "a has finished";
    EXPECT_FALSE(secondIdle) << "b is still running";
    clock.advance(50ms);
    EXPECT_TRUE(secondIdle);

    bool immediate = false;
    // No turn of the event loop is needed here: with nothing queued, the wait completes inside the
    // call.
    auto third = markWhenIdle(queue, immediate);
    EXPECT_TRUE(immediate) << "an idle queue is idle at once";
}

TEST_F(AsyncWriteQueueTest, ActionAddedWhileRunningWaitsItsTurn)
{
    AsyncWriteQueue queue;
    queue.add([&]() -> QCoro::Task<void> {
        log << QStringLiteral("start a");
        // Added while a is still running. Started at once, it would log "start inner" before "end
        // a".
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
    // The write under way finishes after the queue is gone, so its action, which holds the
    // captured name, has to outlive the queue. The second write had not started and is dropped.
    clock.advance(50ms);
    EXPECT_EQ(log, (QStringList{"start a", "end a"}));
    // The waiter is released although b did not run, so a return from idle() is no proof that each
    // write was made.
    EXPECT_TRUE(idle);
}

namespace {

QCoro::Task<void> finishQueue(AsyncWriteQueue &queue, bool &flag)
{
    co_await queue.finish();
    flag = true;
}

// A write of a whole state that fails while `failing` is set.
class RetriedWriteQueueTest : public AsyncWriteQueueTest {
protected:
    // Has no sleep, so one turn of the event loop runs it whole and run(0s) is enough. `failing`
    // is read on each try, which lets a retry of the same action succeed later.
    AsyncWriteQueue::Action stateWrite(QString state)
    {
        return [this, state]() -> QCoro::Task<void> {
            log << QStringLiteral("write ") + state;
            if (failing)
                throw StateError(QStringLiteral("no room for ") + state);
            written = state;
            // Makes this lambda a coroutine, so its failure arrives through the task and not from
            // the call.
            co_return;
        };
    }

    // As a member of the derived class it is destroyed before the base's clock and errors, which
    // its retry timer and error handler use.
    AsyncWriteQueue queue{[this](const std::exception_ptr &error) { errors << exceptionText(error); }};
    bool failing = false;
    QString written;
};

} // namespace

TEST_F(RetriedWriteQueueTest, AFailedWriteIsTriedOnTheClockUntilItSucceedsAndToldOnce)
{
    queue.retryFailedWrites(clock, 5s);
    failing = true;
    queue.add(stateWrite(QStringLiteral("v1")));
    run(0s);
    EXPECT_TRUE(queue.hasFailedWrite());
    // One second short of the 5 s interval, so the log must still hold the first try alone.
    run(4s);
    EXPECT_EQ(log, QStringList{"write v1"}) << "not before its interval";
    run(1s);
    // Tries at 0 s, 5 s and 10 s make three. The one at 15 s below succeeds and is the fourth and
    // last.
    run(5s);
    EXPECT_EQ(log, (QStringList{"write v1", "write v1", "write v1"}));
    EXPECT_EQ(errors.size(), 1) << "the retries' failures are not told again";
    failing = false;
    run(5s);
    EXPECT_EQ(written, QStringLiteral("v1"));
    EXPECT_FALSE(queue.hasFailedWrite());
    run(60s);
    EXPECT_EQ(log.size(), 4) << "nothing is written again once it succeeded";
    // A timer left behind would go on waking the queue with nothing to write.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(RetriedWriteQueueTest, ANewerWriteReplacesTheFailedOne)
{
    queue.retryFailedWrites(clock, 5s);
    failing = true;
    queue.add(stateWrite(QStringLiteral("v1")));
    run(0s);
    failing = false;
    // Adding v2 must also drop the waiting retry of v1; fired later, it would put the older state
    // over the newer one.
    queue.add(stateWrite(QStringLiteral("v2")));
    run(0s);
    run(30s);
    EXPECT_EQ(log, (QStringList{"write v1", "write v2"}));
    EXPECT_EQ(written, QStringLiteral("v2"));
    EXPECT_FALSE(queue.hasFailedWrite());

    // A failure followed by a newer write already queued keeps nothing: the
    // newer one writes the newer state.
    failing = true;
    queue.add(stateWrite(QStringLiteral("v3")));
    queue.add(stateWrite(QStringLiteral("v4")));
    // Both writes fail in this one run, but v4 was already queued when v3 failed, so v4 alone is
    // kept.
    run(0s);
    EXPECT_TRUE(queue.hasFailedWrite()) << "v4 failed last";
    failing = false;
    run(5s);
    EXPECT_EQ(written, QStringLiteral("v4"));
    // v4 appears twice, its failure and its retry; v3 appears once.
    EXPECT_EQ(log, (QStringList{"write v1", "write v2", "write v3", "write v4", "write v4"}));
}

TEST_F(RetriedWriteQueueTest, FinishTriesTheFailedWriteOnceMoreThenStopsTrying)
{
    queue.retryFailedWrites(clock, 5s);
    failing = true;
    queue.add(stateWrite(QStringLiteral("v1")));
    run(0s);
    failing = false;
    bool finished = false;
    // The returned task is dropped, but the coroutine carries on; `finished` tells when it is
    // through.
    finishQueue(queue, finished);
    // No time passes, so the 5 s timer cannot be what writes v1 here.
    run(0s);
    EXPECT_TRUE(finished);
    EXPECT_EQ(written, QStringLiteral("v1")) << "written at exit, before its timer";

    // After the finish a failed write is no longer kept: what it writes
    // into may be closed.
    failing = true;
    queue.add(stateWrite(QStringLiteral("v2")));
    run(0s);
    EXPECT_FALSE(queue.hasFailedWrite());
    // Twelve intervals pass without another try.
    run(60s);
    EXPECT_EQ(log, (QStringList{"write v1", "write v1", "write v2"}));
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(RetriedWriteQueueTest, AFinishThatFailsAgainTriesNothingAfterIt)
{
    queue.retryFailedWrites(clock, 5s);
    failing = true;
    queue.add(stateWrite(QStringLiteral("v1")));
    run(0s);
    bool finished = false;
    finishQueue(queue, finished);
    run(0s);
    // A last try that fails must not hold up the finish, or the program could not exit while the
    // write keeps failing.
    EXPECT_TRUE(finished);
    EXPECT_FALSE(queue.hasFailedWrite());
    failing = false;
    run(60s);
    EXPECT_EQ(log, (QStringList{"write v1", "write v1"}));
    // The failure of the last try is not told again, as with the timed retries.
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(RetriedWriteQueueTest, WithoutRetryingAFailedWriteIsDroppedAsBefore)
{
    // retryFailedWrites() was not called, so a failure is reported once and the action is let go.
    failing = true;
    queue.add(stateWrite(QStringLiteral("v1")));
    run(60s);
    EXPECT_FALSE(queue.hasFailedWrite());
    EXPECT_EQ(log, QStringList{"write v1"});
    EXPECT_EQ(errors.size(), 1);
}
