/*
 * Pins down the rules of the PlatformConnection value and of the two ways to derive a new one from
 * it. copyWith() and PlatformConnectionUpdate both take a set of optional fields, keep what is
 * absent and let a clear flag beat a new value; they differ in that only the update can set the
 * stream start. The last test sorts the statuses into the groups used for connecting and
 * disconnecting.
 */
#include "core/platform/domain/platform_connection.h"
#include "core/platform/domain/platform_connection_update.h"

#include <gtest/gtest.h>

namespace {

// Every field gets a value other than its default, so a copy that loses one shows up in the
// checks. Status and live session id are left to the caller because isConnected() depends on those
// two.
PlatformConnection live(PlatformConnectionStatus status, std::optional<QString> liveSessionId)
{
    return PlatformConnection(StreamPlatform::twitch, status, QStringLiteral("chan"), 10, true,
                              std::move(liveSessionId), UtcTime::fromMicros(5), QStringLiteral("old error"));
}

} // namespace

TEST(PlatformConnection, StartsUnlinkedAndEmpty)
{
    const PlatformConnection connection(StreamPlatform::kick);
    EXPECT_EQ(connection.status(), PlatformConnectionStatus::unlinked);
    EXPECT_EQ(connection.viewerCount(), 0);
    EXPECT_FALSE(connection.viewerCountAvailable());
    // The optionals are joined with ||, so one that holds a value is enough to fail the check.
    EXPECT_FALSE(connection.accountName() || connection.liveSessionId() || connection.streamStartedAt()
                 || connection.lastError());
    EXPECT_FALSE(connection.isConnected());
}

TEST(PlatformConnection, IsConnectedWhileReconnectingOnlyWithALiveSession)
{
    EXPECT_TRUE(live(PlatformConnectionStatus::connected, std::nullopt).isConnected());
    // The id is present here but empty, which counts the same as no id: reconnecting needs a
    // non-empty one. Plain connected needs none, and waitingForStream is not connected even with
    // abc.
    EXPECT_FALSE(live(PlatformConnectionStatus::reconnecting, QString()).isConnected());
    EXPECT_FALSE(live(PlatformConnectionStatus::reconnecting, std::nullopt).isConnected());
    EXPECT_TRUE(live(PlatformConnectionStatus::reconnecting, QStringLiteral("abc")).isConnected());
    EXPECT_FALSE(live(PlatformConnectionStatus::waitingForStream, QStringLiteral("abc")).isConnected());
}

TEST(PlatformConnection, CopyWithKeepsAbsentFieldsAndThePlatform)
{
    const PlatformConnection base = live(PlatformConnectionStatus::connected, QStringLiteral("s1"));
    // Fields not named in the braces stay absent and keep the old value. With status and
    // viewerCount given, the count goes from 10 to 3 and the other fields match base.
    const PlatformConnection copy = base.copyWith({.status = PlatformConnectionStatus::reconnecting, .viewerCount = 3});
    EXPECT_EQ(copy.platform(), StreamPlatform::twitch);
    EXPECT_EQ(copy.status(), PlatformConnectionStatus::reconnecting);
    EXPECT_EQ(copy.viewerCount(), 3);
    EXPECT_TRUE(copy.viewerCountAvailable());
    EXPECT_EQ(copy.accountName(), QStringLiteral("chan"));
    EXPECT_EQ(copy.liveSessionId(), QStringLiteral("s1"));
    EXPECT_EQ(copy.streamStartedAt(), UtcTime::fromMicros(5));
    EXPECT_EQ(copy.lastError(), QStringLiteral("old error"));

    const PlatformConnection renamed = base.copyWith({.liveSessionId = QStringLiteral("s2"), .lastError = QStringLiteral("new")});
    EXPECT_EQ(renamed.liveSessionId(), QStringLiteral("s2"));
    EXPECT_EQ(renamed.streamStartedAt(), UtcTime::fromMicros(5)) << "the stream start never changes through copyWith";
    EXPECT_EQ(renamed.lastError(), QStringLiteral("new"));
}

TEST(PlatformConnection, ClearFlagsWinOverNewValues)
{
    const PlatformConnection base = live(PlatformConnectionStatus::connected, QStringLiteral("s1"));
    // Value and flag are given together on purpose: s2 would replace s1 if the flag did not win,
    // and x would replace the old error.
    const PlatformConnection cleared = base.copyWith({.liveSessionId = QStringLiteral("s2"),
                                                      .clearLiveSessionId = true,
                                                      .lastError = QStringLiteral("x"),
                                                      .clearLastError = true});
    EXPECT_FALSE(cleared.liveSessionId().has_value());
    // No flag for the stream start is passed; clearing the live session id removes it as well,
    // because the start time belongs to that session.
    EXPECT_FALSE(cleared.streamStartedAt().has_value());
    EXPECT_FALSE(cleared.lastError().has_value());
}

TEST(PlatformConnectionUpdate, ReplacesGivenFieldsKeepsAbsentOnesAndClearsWin)
{
    const PlatformConnection base = live(PlatformConnectionStatus::connected, QStringLiteral("s1"));
    // The session id and the start time move together here, from s1 and 5 to s2 and 9, while the
    // account, the count of 10 and the old error are absent and stay.
    const PlatformConnection moved = PlatformConnectionUpdate{.status = PlatformConnectionStatus::reconnecting,
                                                              .liveSessionId = QStringLiteral("s2"),
                                                              .streamStartedAt = UtcTime::fromMicros(9)}
                                         .appliedTo(base);
    EXPECT_EQ(moved.platform(), StreamPlatform::twitch);
    EXPECT_EQ(moved.status(), PlatformConnectionStatus::reconnecting);
    EXPECT_EQ(moved.accountName(), QStringLiteral("chan"));
    EXPECT_EQ(moved.viewerCount(), 10);
    EXPECT_EQ(moved.liveSessionId(), QStringLiteral("s2"));
    EXPECT_EQ(moved.streamStartedAt(), UtcTime::fromMicros(9)) << "unlike copyWith, an update sets the stream start";
    EXPECT_EQ(moved.lastError(), QStringLiteral("old error"));

    // All three clear flags meet a new value for their field. clearLiveSessionId also beats the
    // given start time of 9, so a start time cannot remain without its session. The status is
    // absent and stays connected.
    const PlatformConnection cleared = PlatformConnectionUpdate{.accountName = QStringLiteral("other"),
                                                                .clearAccountName = true,
                                                                .liveSessionId = QStringLiteral("s3"),
                                                                .streamStartedAt = UtcTime::fromMicros(9),
                                                                .clearLiveSessionId = true,
                                                                .lastError = QStringLiteral("x"),
                                                                .clearLastError = true}
                                           .appliedTo(base);
    EXPECT_FALSE(cleared.accountName().has_value());
    EXPECT_FALSE(cleared.liveSessionId().has_value());
    EXPECT_FALSE(cleared.streamStartedAt().has_value());
    EXPECT_FALSE(cleared.lastError().has_value());
    EXPECT_EQ(cleared.status(), PlatformConnectionStatus::connected);
}

TEST(PlatformConnectionStatus, Groups)
{
    using S = PlatformConnectionStatus;
    // Looping over the whole enum also checks the statuses that belong to neither group, such as
    // unlinked and disconnected. A newly added status is expected to be in neither until the
    // conditions here name it.
    for (const S status : enumValues<S>()) {
        const bool active = status == S::connected || status == S::waitingForStream || status == S::connecting
                            || status == S::reconnecting;
        EXPECT_EQ(isActiveConnectionStatus(status), active) << toName(status).toStdString();
        // This group contains the active one and adds retryAvailable and error, so a connector
        // that has failed can still be disconnected.
        EXPECT_EQ(isWorthDisconnecting(status), active || status == S::retryAvailable || status == S::error)
            << toName(status).toStdString();
    }
}
