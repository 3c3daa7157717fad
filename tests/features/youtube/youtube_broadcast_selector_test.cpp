/*
 * Checks the rules that decide which YouTube broadcast to attach, without a server or a real
 * clock. A table covers whether a single broadcast is connectable and the reason given for it. The
 * later tests build on that: they compare broadcasts by date, decide when the user has to choose,
 * and follow the complete selection with its message. The functions get the current time as an
 * argument, so a fixed instant makes the age limits exact.
 */
#include "features/youtube/data/youtube_broadcast_selector.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const UtcTime now = *UtcTime::parseIso8601(QStringLiteral("2024-06-01T12:00:00Z"));

// Fills only the fields that the selection tests vary. The chat id is derived from the broadcast
// id, so "live" gets "live-chat".
YouTubeLiveBroadcast broadcast(const QString &id, std::optional<QString> lifeCycle,
                               std::optional<UtcTime> scheduled = std::nullopt,
                               std::optional<UtcTime> published = std::nullopt, bool chat = false)
{
    YouTubeLiveBroadcast value;
    value.id = id;
    value.lifeCycleStatus = std::move(lifeCycle);
    value.scheduledStartTime = scheduled;
    value.publishedAt = published;
    if (chat)
        value.liveChatId = id + QStringLiteral("-chat");
    return value;
}

struct ConnectableCase {
    const char *name;
    YouTubeLiveBroadcast broadcast;
    bool connectable;
    QString reason;
};

class ConnectableTable : public ::testing::TestWithParam<ConnectableCase> {};

TEST_P(ConnectableTable, DecidesByLifeCycleAndSchedule)
{
    // Both functions are asked about the same row, so the yes or no answer and the reason cannot
    // drift apart. A connectable broadcast has the reason "eligible".
    EXPECT_EQ(isConnectableYouTubeBroadcast(GetParam().broadcast, now), GetParam().connectable);
    EXPECT_EQ(youtubeBroadcastRejectionReason(GetParam().broadcast, now), GetParam().reason);
}

// A schedule at time zero is treated as no schedule at all, not as a very old one.
const UtcTime epoch = UtcTime::fromMicros(0);

// For ready and created broadcasts the limit is 24 hours back and inclusive: with now at 12:00 on
// 1 June, a schedule at 12:00 on 31 May passes and one microsecond earlier fails. Without a usable
// schedule the publish time decides, and it must not lie in the future, although a schedule may. A
// testing broadcast passes without any times.
INSTANTIATE_TEST_SUITE_P(
    Broadcasts, ConnectableTable,
    ::testing::Values(
        ConnectableCase{"testingWithoutTimes", broadcast("a", "testing"), true, "eligible"},
        ConnectableCase{"readyTomorrow", broadcast("a", "ready", now + 24h), true, "eligible"},
        ConnectableCase{"readyExactly24HoursAgo", broadcast("a", "ready", now - 24h), true, "eligible"},
        ConnectableCase{"readyJustOver24HoursAgo", broadcast("a", "ready", now - 24h - 1us), false,
                        "old-or-missing-schedule"},
        ConnectableCase{"epochScheduleFallsBackToPublish", broadcast("a", "created", epoch, now - 1h), true,
                        "eligible"},
        ConnectableCase{"epochScheduleWithoutPublish", broadcast("a", "created", epoch), false,
                        "old-or-missing-schedule"},
        ConnectableCase{"publishedInTheFuture", broadcast("a", "ready", std::nullopt, now + 1h), false,
                        "old-or-missing-schedule"},
        ConnectableCase{"complete", broadcast("a", "complete"), false, "lifecycle=complete"},
        ConnectableCase{"noLifeCycle", broadcast("a", std::nullopt), false, "lifecycle=missing"}),
    [](const ::testing::TestParamInfo<ConnectableCase> &row) { return std::string(row.param.name); });

TEST(YouTubeBroadcastSelector, MostRecentPrefersTheFirstOfEqualsAndDatedOverUndated)
{
    const auto first = broadcast("first", "live", std::nullopt, now);
    const auto second = broadcast("second", "live", std::nullopt, now);
    const auto undated = broadcast("undated", "live");
    EXPECT_EQ(mostRecentYouTubeBroadcast({first, second})->id, QStringLiteral("first"));
    // The undated broadcast is listed first and still loses, so a date counts for more than the
    // position in the list.
    EXPECT_EQ(mostRecentYouTubeBroadcast({undated, second})->id, QStringLiteral("second"));
    EXPECT_FALSE(mostRecentYouTubeBroadcast({}).has_value());
    // A single broadcast needs no question, even if the remembered id is a different one. With
    // two, the remembered id must be among them.
    EXPECT_FALSE(requiresYouTubeBroadcastSelection({first}, QStringLiteral("other")));
    EXPECT_FALSE(requiresYouTubeBroadcastSelection({first, second}, QStringLiteral("second")));
    EXPECT_TRUE(requiresYouTubeBroadcastSelection({first, second}, std::nullopt));
}

TEST(YouTubeBroadcastSelector, SelectionAsksWhenSeveralAreOfferedAndAttachesTheChoice)
{
    const auto live = broadcast("live", "live", std::nullopt, now - 1h, true);
    const auto later = broadcast("later", "ready", now + 2h, std::nullopt, true);
    YouTubeBroadcastSelection selection = selectYouTubeBroadcast({live, later}, std::nullopt, now);
    EXPECT_TRUE(selection.needsBroadcastSelection);
    EXPECT_FALSE(selection.attach.has_value());
    EXPECT_EQ(selection.message, QStringLiteral("Multiple YouTube broadcasts found. Choose one in YouTube details."));

    selection = selectYouTubeBroadcast({live, later}, QStringLiteral("later"), now);
    ASSERT_TRUE(selection.attach);
    EXPECT_EQ(selection.attach->id, QStringLiteral("later"));

    // Seven and six days are both beyond the 24 hour limit, yet these broadcasts are not discarded
    // when nothing better exists. Two of them are offered for a choice, while one alone is
    // attached directly.
    const auto lastWeek = broadcast("old1", "ready", now - 24h * 7);
    const auto lastWeek2 = broadcast("old2", "created", now - 24h * 6);
    selection = selectYouTubeBroadcast({lastWeek, lastWeek2}, std::nullopt, now);
    EXPECT_EQ(selection.offered.size(), 2);
    EXPECT_EQ(selection.message, QStringLiteral("Several older YouTube broadcasts are waiting. Choose the stream in "
                                                "YouTube details."));
    selection = selectYouTubeBroadcast({lastWeek}, std::nullopt, now);
    EXPECT_EQ(selection.attach->id, QStringLiteral("old1"));
    EXPECT_EQ(selection.selectedBroadcastId, QStringLiteral("old1"));

    // An id that is no longer in the list is cleared, so a stale choice does not stay selected.
    selection = selectYouTubeBroadcast({}, QStringLiteral("gone"), now);
    EXPECT_FALSE(selection.selectedBroadcastId.has_value());
    EXPECT_TRUE(selection.message.startsWith(QStringLiteral("No upcoming or active YouTube broadcasts")));
    selection = selectYouTubeBroadcast({broadcast("done", "complete")}, std::nullopt, now);
    EXPECT_TRUE(selection.message.startsWith(QStringLiteral("YouTube returned broadcasts, but none")));
}

} // namespace
