/*
 * Checks how session and platform stream values behave when built and when copied with changes.
 * Copies are compared field by field with what they were made from. A field absent from the
 * changes keeps its value, so removing an end needs a flag of its own.
 */
#include "core/sessions/domain/lumora_session.h"

#include <gtest/gtest.h>

namespace {

const UtcTime t0 = UtcTime::fromMicros(1'000);
const UtcTime t1 = UtcTime::fromMicros(2'000);
const UtcTime t2 = UtcTime::fromMicros(3'000);

// The media start is t0 and the stream's own start t1; with no end given, the stream counts as
// open.
PlatformStream openStream()
{
    return PlatformStream(QStringLiteral("platform-stream-1-2"), StreamPlatform::youtube, QStringLiteral("live-9"), t0,
                          t1);
}

} // namespace

TEST(LumoraSession, NewSessionIsOpenResumableAndEmpty)
{
    const LumoraSession session(QStringLiteral("session-1-1"), t0);
    EXPECT_TRUE(session.isOpen());
    EXPECT_TRUE(session.autoResumeAllowed());
    EXPECT_TRUE(session.platformStreams().isEmpty());
}

TEST(LumoraSession, CopyWithClosesReopensAndKeepsIdentity)
{
    const LumoraSession open(QStringLiteral("session-1-1"), t0, std::nullopt, true, {openStream()});
    const LumoraSession closed = open.copyWith({.endedAt = t2, .autoResumeAllowed = false});
    EXPECT_EQ(closed.sessionId(), open.sessionId());
    EXPECT_EQ(closed.startedAt(), t0);
    EXPECT_EQ(closed.endedAt(), t2);
    EXPECT_FALSE(closed.autoResumeAllowed());
    EXPECT_EQ(closed.platformStreams().size(), 1);

    EXPECT_EQ(closed.copyWith({}).endedAt(), t2) << "absent keeps";
    // With an end and the clear flag both given, the result has neither t1 nor the earlier t2.
    const LumoraSession reopened = closed.copyWith({.endedAt = t1, .clearEndedAt = true, .autoResumeAllowed = true});
    EXPECT_TRUE(reopened.isOpen()) << "clearing wins over a given end";
    EXPECT_TRUE(reopened.autoResumeAllowed());

    // A list that is present but empty replaces the streams, unlike an absent one, which keeps
    // them.
    const LumoraSession emptied = open.copyWith({.platformStreams = QList<PlatformStream>{}});
    EXPECT_TRUE(emptied.platformStreams().isEmpty());
}

TEST(PlatformStream, CopyWithClosesAndReopens)
{
    const PlatformStream closed = openStream().copyWith({.endedAt = t2});
    EXPECT_FALSE(closed.isOpen());
    EXPECT_EQ(closed.liveSessionId(), QStringLiteral("live-9"));
    EXPECT_EQ(closed.startedAt(), t1);

    // The media start moves from t0 to t1, and the empty copy below must keep the new value.
    const PlatformStream reopened = closed.copyWith({.mediaStartedAt = t1, .clearEndedAt = true});
    EXPECT_TRUE(reopened.isOpen());
    EXPECT_EQ(reopened.mediaStartedAt(), t1);
    EXPECT_EQ(reopened.streamId(), QStringLiteral("platform-stream-1-2"));
    EXPECT_EQ(reopened.copyWith({}).mediaStartedAt(), t1);
}
