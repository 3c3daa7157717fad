/*
 * Checks how coroutines awaiting a Completion are resumed. A helper starts a coroutine that notes
 * its outcome in a shared Waiter; the tests then settle the completion, let the Qt event loop turn
 * and read that note.
 */
#include "core/common/completion.h"

#include "core/common/lumora_exception.h"

#include "support/await_task.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

struct Waiter {
    bool done = false;
    std::exception_ptr error;
};

std::shared_ptr<Waiter> startWaiting(const Completion &completion)
{
    auto waiter = std::make_shared<Waiter>();
    // Both values come in as parameters, which the coroutine frame copies; captures would die with
    // the temporary lambda while the coroutine is still suspended.
    [](Completion awaited, std::shared_ptr<Waiter> into) -> QCoro::Task<void> {
        try {
            co_await awaited.wait();
        } catch (...) {
            into->error = std::current_exception();
        }
        // Set after success and failure alike, so only an empty error means success.
        into->done = true;
    }(completion, waiter);
    return waiter;
}

TEST(Completion, ResumesEveryWaiterOnALaterTurnOnce)
{
    const Completion completion;
    const auto first = startWaiting(completion);
    const auto second = startWaiting(completion);
    completion.complete();
    // Never inside complete(): the caller finishes its own call first.
    EXPECT_FALSE(first->done);
    // Settles a second time before the waiters have run: they must still see the first outcome.
    completion.fail(std::make_exception_ptr(StateError(QStringLiteral("late"))));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(first->done && second->done);
    EXPECT_FALSE(first->error);
    EXPECT_TRUE(completion.isCompleted());
    // A settled completion lets later waiters through at once.
    awaitTask(completion.wait());
}

TEST(Completion, AFailureReachesTheWaiters)
{
    const Completion completion;
    const auto waiter = startWaiting(completion);
    completion.fail(std::make_exception_ptr(StateError(QStringLiteral("broken"))));
    EXPECT_TRUE(completion.isSettled());
    EXPECT_FALSE(completion.isCompleted());
    ASSERT_TRUE(waitUntil([&] { return waiter->done; }));
    ASSERT_TRUE(waiter->error);
    EXPECT_THROW(awaitTask(completion.wait()), StateError);
}

} // namespace
