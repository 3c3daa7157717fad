/*
 * Checks cancellation tokens and the race that firstOf runs between a piece of work, a token and a
 * deadline. Copies of a token share one state: callbacks run inside cancel(), while coroutines
 * waiting on the token resume on a later turn. In the race the first to end decides the result,
 * and whatever ends later is ignored. The race tests start it, advance a virtual clock and let the
 * event loop turn until the recorded outcome is done.
 */
#include "core/common/cancellation_token.h"
#include "core/common/first_of.h"

#include "support/await_task.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A type of its own, so that a catch can tell the work's failure from a cancellation or the
// deadline's StateError.
class SlowWorkError : public LumoraException {
public:
    using LumoraException::LumoraException;
};

QCoro::Task<int> valueAfter(Clock &clock, Clock::Duration delay, int value)
{
    co_await clock.sleep(delay);
    co_return value;
}

QCoro::Task<void> failAfter(Clock &clock, Clock::Duration delay)
{
    co_await clock.sleep(delay);
    throw SlowWorkError(QStringLiteral("work failed"));
}

// Its text reads "Bad state: deadline" in toString(), which is how the deadline test recognises
// it.
std::exception_ptr timedOut() { return std::make_exception_ptr(StateError(QStringLiteral("deadline"))); }

// A value or an error is filled in before `done` is set, so a test that waits for `done` sees the
// final result.
struct RaceOutcome {
    bool done = false;
    std::optional<int> value;
    QString error;
};

// Starts the race and records how it ended, without blocking the test, so
// the test can advance the virtual clock in between.
QCoro::Task<void> record(QCoro::Task<int> race, std::shared_ptr<RaceOutcome> outcome)
{
    try {
        // The outcome is shared with the coroutine's frame, so it can be written even if the test
        // has let go of it.
        outcome->value = co_await std::move(race);
    } catch (const LumoraException &error) {
        outcome->error = error.toString();
    }
    outcome->done = true;
}

} // namespace

TEST(CancellationToken, CancelRunsEachCallbackOnceAndLateRegistrationsAtOnce)
{
    CancellationToken token;
    int calls = 0;
    // The returned handle holds the registration. It must be kept in a variable, since dropping it
    // takes the callback out again, as `removed` shows.
    auto first = token.onCancelled([&] { ++calls; });
    auto removed = token.onCancelled([&] { calls += 100; });
    removed.reset();
    EXPECT_FALSE(token.isCancelled());
    EXPECT_NO_THROW(token.throwIfCancelled());

    token.cancel();
    token.cancel();
    // A second run would give 2, and the removed callback would add 100.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(token.isCancelled());
    EXPECT_THROW(token.throwIfCancelled(), CancelledException);

    auto late = token.onCancelled([&] { calls += 10; });
    // The token is already cancelled, so the callback ran inside onCancelled(): 1 + 10 = 11.
    EXPECT_EQ(calls, 11);
}

TEST(CancellationToken, CopiesShareStateAndTheErrorFactoryGivesTheSubsystemsOwnError)
{
    const CancellationToken token([] { return std::make_exception_ptr(SlowWorkError(QStringLiteral("TTS operation cancelled"))); });
    // Cancelling through a const copy works because the state lies behind the token and not in it.
    const CancellationToken copy = token;
    copy.cancel();
    EXPECT_TRUE(token.isCancelled());
    try {
        token.throwIfCancelled();
        FAIL() << "expected the token's own error";
    } catch (const SlowWorkError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("TTS operation cancelled"));
    }
}

TEST(CancellationToken, WhenCancelledResumesOnALaterTurnAfterCancel)
{
    CancellationToken token;
    bool resumed = false;
    // The token and the flag are parameters because the coroutine resumes after this temporary
    // lambda is gone, when captures could no longer be read.
    auto waiter = [](CancellationToken awaited, bool *flag) -> QCoro::Task<void> {
        co_await awaited.whenCancelled();
        *flag = true;
    }(token, &resumed);
    token.cancel();
    EXPECT_FALSE(resumed) << "the waiter must not run inside cancel()";
    EXPECT_TRUE(waitUntil([&] { return resumed; }));
}

TEST(FirstOf, TheWorkWinsWithItsValue)
{
    VirtualClock clock;
    auto outcome = std::make_shared<RaceOutcome>();
    // The work starts as the call is made, so its sleep is already on the clock before the test
    // advances it.
    auto running = record(firstOf<int>(valueAfter(clock, 1s, 7), CancellationToken(), clock, 5s, timedOut), outcome);
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->value, 7);
    // The deadline timer was released with the race.
    clock.advance(10s);
    // 11 s have passed, beyond the 5 s deadline, and the result stands.
    EXPECT_EQ(outcome->value, 7);
}

TEST(FirstOf, TheDeadlineWinsWithItsOwnError)
{
    VirtualClock clock;
    auto outcome = std::make_shared<RaceOutcome>();
    auto running = record(firstOf<int>(valueAfter(clock, 30s, 7), CancellationToken(), clock, 5s, timedOut), outcome);
    clock.advance(4s);
    // Gives the race a turn to resume, so that a deadline firing too early would be seen here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(outcome->done);
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_FALSE(outcome->value);
    EXPECT_EQ(outcome->error, QStringLiteral("Bad state: deadline"));
    // 35 s in all, past the 30 s at which the work yields its 7.
    clock.advance(30s); // the losing work finishes later and is dropped
    EXPECT_FALSE(outcome->value);
}

TEST(FirstOf, CancellationWinsAndAnAlreadyCancelledTokenWinsAtOnce)
{
    VirtualClock clock;
    CancellationToken token;
    auto outcome = std::make_shared<RaceOutcome>();
    auto running = record(firstOf<int>(valueAfter(clock, 30s, 7), token, clock, 60s, timedOut), outcome);
    token.cancel();
    EXPECT_FALSE(outcome->done) << "the waiter resumes after cancel() returns";
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->error, CancelledException().toString());

    // No deadline is given and the clock stands still, so neither the work nor a timeout could end
    // this race; the cancelled token does.
    EXPECT_THROW(awaitTask(firstOf<int>(valueAfter(clock, 1s, 1), token, clock)), CancelledException);
}

TEST(FirstOf, TheWorksOwnFailurePropagatesForVoidWork)
{
    VirtualClock clock;
    bool failed = false;
    // Catches SlowWorkError alone, so a cancellation or a timeout would leave the flag unset and
    // fail the test.
    auto running = [](QCoro::Task<void> race, bool *flag) -> QCoro::Task<void> {
        try {
            co_await std::move(race);
        } catch (const SlowWorkError &) {
            *flag = true;
        }
    }(firstOf<void>(failAfter(clock, 1s), CancellationToken(), clock, 5s, timedOut), &failed);
    // The work fails at 1 s, ahead of the 5 s deadline.
    clock.advance(1s);
    EXPECT_TRUE(waitUntil([&] { return failed; }));
}
