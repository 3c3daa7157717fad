#include "core/common/repeat_gate.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(RepeatGate, LetsOneReportOfAKindThroughPerIntervalAndCountsTheRest)
{
    RepeatGate gate(60s);
    const QString full = QStringLiteral("[YouTube/eventProcessing] Bad state: database or disk is full");
    EXPECT_EQ(gate.pass(full, 0s), 0);
    for (int i = 1; i <= 500; ++i)
        EXPECT_FALSE(gate.pass(full, std::chrono::milliseconds(i * 100))) << i;
    // Another kind has its own interval.
    EXPECT_EQ(gate.pass(QStringLiteral("[Twitch/eventProcessing] Bad state: other"), 30s), 0);
    EXPECT_FALSE(gate.pass(full, 59s + 999ms));
    // A minute after the last one let through: through, with the count held back.
    EXPECT_EQ(gate.pass(full, 60s), 501);
    EXPECT_FALSE(gate.pass(full, 61s));
    EXPECT_EQ(gate.pass(full, 121s), 1);
    EXPECT_EQ(RepeatGate::heldBackNote(0), QString());
    EXPECT_EQ(RepeatGate::heldBackNote(501), QStringLiteral("(and 501 more like it)"));
}
