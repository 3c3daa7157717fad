/*
 * Checks the controller that holds at most one pinned message, with its input bounds, expiry, ties
 * to a session and disposal. Tests move time by advancing a virtual clock, so expiry needs no real
 * waiting. The controller reads the session through a callback when a pin is set, while later
 * session changes are passed in by hand. Every `changed` signal lands in `changes`, where an empty
 * optional means the pin is gone.
 */
#include "core/live/application/pinned_message_controller.h"

#include "core/common/id_generator.h"
#include "core/common/lumora_exception.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class PinnedMessageControllerTest : public ::testing::Test {
protected:
    PinnedMessageControllerTest()
    {
        QObject::connect(&controller, &PinnedMessageController::changed,
                         [this](const std::optional<PinnedMessageState> &pin) { changes.append(pin); });
    }

    // set() works synchronously, so nothing is awaited here. An accepted call leaves its pin in
    // place, and the next accepted call replaces it.
    QString refusal(const QString &text, Clock::Duration duration)
    {
        try {
            controller.set(text, duration);
        } catch (const LumoraException &error) {
            return error.toString();
        }
        return QStringLiteral("accepted");
    }

    VirtualClock clock;
    MonotonicIdGenerator ids{clock};
    std::optional<QString> activeSession;
    // Declared after the clock, id generator and session it is built from, since members are
    // initialized in declaration order.
    PinnedMessageController controller{clock, ids, [this] { return activeSession; }};
    QList<std::optional<PinnedMessageState>> changes;
};

TEST_F(PinnedMessageControllerTest, ChecksTextAndDurationBounds)
{
    EXPECT_EQ(refusal(QStringLiteral("   "), 60s), QStringLiteral("FormatException: Pinned message text is required."));
    EXPECT_EQ(refusal(QString(1001, QLatin1Char('a')), 60s),
              QStringLiteral("FormatException: Pinned message is too long."));
    // 1002 characters come in and 1000 remain once the two spaces are trimmed, which is exactly
    // the limit.
    EXPECT_EQ(refusal(QStringLiteral(" ") + QString(1000, QLatin1Char('a')) + QStringLiteral(" "), 60s),
              QStringLiteral("accepted"))
        << "the limit applies after trimming";
    // Both ends of the range are allowed: 10 and 86,400 seconds pass below, while 9 and 86,401 are
    // one second outside.
    EXPECT_EQ(refusal(QStringLiteral("hi"), 9s),
              QStringLiteral("FormatException: Pinned message duration is out of range."));
    EXPECT_EQ(refusal(QStringLiteral("hi"), 86'401s),
              QStringLiteral("FormatException: Pinned message duration is out of range."));
    EXPECT_EQ(refusal(QStringLiteral("hi"), 10s), QStringLiteral("accepted"));
    EXPECT_EQ(refusal(QStringLiteral("hi"), 86'400s), QStringLiteral("accepted"));
    // Three of the calls above were accepted. Replacing a pin sends one signal, not a removal
    // followed by a new pin.
    EXPECT_EQ(changes.size(), 3) << "a refused pin changes nothing";
}

TEST_F(PinnedMessageControllerTest, APinExpiresOnTimeAndALaterPinKeepsItsOwnTimer)
{
    activeSession = QStringLiteral("session-1");
    const PinnedMessageState first = controller.set(QStringLiteral("  first  "), 30s);
    EXPECT_TRUE(first.id().startsWith(QStringLiteral("pin-")));
    EXPECT_EQ(first.text(), QStringLiteral("first"));
    EXPECT_EQ(first.sessionId(), QStringLiteral("session-1"));
    EXPECT_EQ(first.remaining(clock.now()), 30s);

    clock.advance(20s);
    const PinnedMessageState second = controller.set(QStringLiteral("second"), 20s);
    // The clock stands at 35 s. The first pin would have ended at 30 s, but the second, set at 20
    // s for 20 s, runs to 40 s and has 5 s left.
    clock.advance(15s); // the first pin's time has passed
    ASSERT_TRUE(controller.current());
    EXPECT_EQ(controller.current()->id(), second.id());
    EXPECT_EQ(controller.current()->remaining(clock.now()), 5s);

    clock.advance(5s);
    EXPECT_FALSE(controller.current());
    // Two pins and one expiry make three signals; the replaced pin's timer added none.
    ASSERT_EQ(changes.size(), 3);
    EXPECT_FALSE(changes.last().has_value());
    // One second past the end the remaining time is 0 and not negative.
    EXPECT_EQ(second.remaining(clock.now() + 1s), 0s);
}

TEST_F(PinnedMessageControllerTest, FollowsTheActiveSession)
{
    controller.clear();
    EXPECT_TRUE(changes.isEmpty()) << "clearing nothing emits nothing";

    controller.set(QStringLiteral("no session yet"), 60s);
    // The pin was made with no session, and that counts as different from session-1.
    controller.handleSessionChange(QStringLiteral("session-1"));
    EXPECT_FALSE(controller.current()) << "a pin made without a session goes when one opens";

    activeSession = QStringLiteral("session-1");
    controller.set(QStringLiteral("during session"), 60s);
    controller.handleSessionChange(QStringLiteral("session-1"));
    EXPECT_TRUE(controller.current()) << "the same session keeps the pin";
    controller.handleSessionChange(std::nullopt);
    EXPECT_FALSE(controller.current()) << "the end of the session removes it";
    // Both pins were removed well before their 60 seconds were up, so their timers must have been
    // cancelled along with them.
    EXPECT_EQ(clock.pendingTimers(), 0u) << "no timer outlives its pin";
}

TEST_F(PinnedMessageControllerTest, DisposeStopsEverything)
{
    controller.set(QStringLiteral("pinned"), 60s);
    awaitTask(controller.dispose());
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_EQ(refusal(QStringLiteral("again"), 60s), QStringLiteral("Bad state: PinnedMessageController is disposed."));
    // Counted after dispose(), so a signal sent by dispose() itself would not matter. From here on
    // clear() and handleSessionChange() do nothing, whereas set() throws.
    const auto before = changes.size();
    controller.clear();
    controller.handleSessionChange(QStringLiteral("other"));
    EXPECT_EQ(changes.size(), before);
}

} // namespace
