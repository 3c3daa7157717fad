/*
 * Checks ids built as prefix, clock microseconds and counter, on a virtual clock so that the whole
 * text is predictable.
 */
#include "core/common/id_generator.h"

#include "support/virtual_clock.h"

#include <gtest/gtest.h>

TEST(MonotonicIdGenerator, PrefixMicrosecondsAndACounterThatNeverRepeats)
{
    VirtualClock clock(UtcTime::fromMicros(1'700'000'000'123'456));
    MonotonicIdGenerator ids(clock);
    EXPECT_EQ(ids.next(QStringLiteral("event")), QStringLiteral("event-1700000000123456-1"));
    EXPECT_EQ(ids.next(QStringLiteral("event")), QStringLiteral("event-1700000000123456-2"))
        << "same microsecond, next counter";
    // Seven microseconds turn ...123456 into ...123463. The counter still goes on to 3, as neither
    // a new time nor a new prefix resets it.
    clock.advance(std::chrono::microseconds(7));
    EXPECT_EQ(ids.next(QStringLiteral("platform-stream")), QStringLiteral("platform-stream-1700000000123463-3"));

    MonotonicIdGenerator markers(clock);
    EXPECT_TRUE(markers.next(QStringLiteral("marker")).endsWith(QStringLiteral("-1")))
        << "each generator counts on its own";
}
