#include "widget_engine_fixture.h"

#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/events/domain/resolved_platform_user.h"
#include "core/sessions/application/session_manager.h"
#include "features/widgets/domain/ranking_widget_settings.h"
#include "features/widgets/domain/widget_ranking.h"

namespace {

UnifiedEvent rankingTestEvent(qint64 sequence, StreamPlatform platform, UnifiedEventType type, EventPayloadPtr payload,
                              const QString &userId, std::optional<QString> avatar = std::nullopt,
                              std::optional<QString> sessionId = std::nullopt)
{
    return UnifiedEvent(QStringLiteral("rank-%1").arg(sequence), 1, type, platform, std::nullopt, std::nullopt,
                        std::move(sessionId), UtcTime::fromMicros(1), UtcTime::fromMicros(1), sequence,
                        PlatformUser(platform, userId, QStringLiteral("Name ") + userId, std::move(avatar)),
                        std::move(payload), EventPolicyDecision{});
}

UnifiedEvent likes(qint64 sequence, const QString &userId, qint64 count, std::optional<QString> avatar = std::nullopt)
{
    return rankingTestEvent(sequence, StreamPlatform::tiktok, UnifiedEventType::likeBatch,
                            std::make_shared<LikeBatchPayload>(count), userId, std::move(avatar));
}

ResolvedPlatformUser rankingResolve(const PlatformUser &user)
{
    return ResolvedPlatformUser(user.platform(), user.platformUserId(), user.displayName(), user.displayName(),
                                user.avatarUrl());
}

} // namespace

TEST(WidgetRanking, CountsOnlyTikTokLikesAndFinishedGiftsAndRanksTiesByTheFirstEvent)
{
    const auto gift = [](bool combo, bool ended, qint64 coins, StreamPlatform platform = StreamPlatform::tiktok) {
        return rankingTestEvent(1, platform, UnifiedEventType::gift,
                                std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Rose"), 1, coins, 1, std::nullopt,
                                                              combo, ended),
                                QStringLiteral("u"));
    };
    EXPECT_EQ(WidgetRanking::valueOf(WidgetRankingKind::coins, gift(true, false, 50)), 0);
    EXPECT_EQ(WidgetRanking::valueOf(WidgetRankingKind::coins, gift(true, true, 50)), 50);
    EXPECT_EQ(WidgetRanking::valueOf(WidgetRankingKind::coins, gift(false, true, 50, StreamPlatform::twitch)), 0);
    EXPECT_EQ(WidgetRanking::valueOf(WidgetRankingKind::likes, likes(1, QStringLiteral("u"), 7)), 7);
    EXPECT_EQ(WidgetRanking::valueOf(WidgetRankingKind::coins, likes(1, QStringLiteral("u"), 7)), 0);

    WidgetRankingAccumulator accumulator;
    accumulator.add(likes(10, QStringLiteral("late"), 5, QStringLiteral("https://cdn/late.png")), 5);
    accumulator.add(likes(3, QStringLiteral("early"), 5), 5);
    accumulator.add(likes(11, QStringLiteral("late"), 1), 1);
    for (int i = 0; i < 10; ++i)
        accumulator.add(likes(20 + i, QStringLiteral("small-%1").arg(i), 1), 1);
    const WidgetStateSnapshot snapshot =
        accumulator.snapshot(WidgetRankingKind::likes, QStringLiteral("w1"), QStringLiteral("s1"), 5, rankingResolve);
    EXPECT_EQ(snapshot.widgetType, QStringLiteral("topLikers"));
    EXPECT_EQ(snapshot.state["totalContributors"], 12);
    ASSERT_EQ(snapshot.state["entries"].size(), 5u);
    const Json &top = snapshot.state["entries"][0];
    EXPECT_EQ(top["displayName"], "Name late");
    EXPECT_EQ(top["totalLikes"], 6);
    EXPECT_EQ(top["avatarUrl"], "https://cdn/late.png"); // the later batch without an avatar keeps it
    EXPECT_EQ(snapshot.state["entries"][1]["displayName"], "Name early");
    EXPECT_EQ(snapshot.state["entries"][2]["displayName"], "Name small-0");
    EXPECT_EQ(snapshot.state["entries"][4]["rank"], 5);
    const QString entryId = jsonStringValue(top["entryId"]);
    EXPECT_EQ(entryId.size(), 22);
    EXPECT_EQ(entryId, WidgetRanking::entryId(QStringLiteral("w1"), QStringLiteral("s1"), QStringLiteral("tiktok:late")));
    EXPECT_FALSE(entryId.contains(QStringLiteral("late")));
}

namespace {

class WidgetSessionStateTest : public WidgetEngineFixture {};

} // namespace

TEST_F(WidgetSessionStateTest, RankingsFollowTheSessionFromTheStoreAndTheBus)
{
    addInstance(QStringLiteral("likers"), QStringLiteral("topLikers"), R"({"visibleCount":2})");
    startSession();
    const std::optional<QString> sessionId = runtime->sessionManager().activeSessionId();
    ASSERT_TRUE(sessionId);
    auto client = connectRenderer(QStringLiteral("likers"));
    ASSERT_TRUE(waitUntil([&] { return !client->framesOf(QStringLiteral("widgetState")).isEmpty(); }));
    EXPECT_EQ(client->framesOf(QStringLiteral("widgetState")).last()["state"]["totalContributors"], 0);

    for (const auto &[user, count] : {std::pair{QStringLiteral("a"), 3}, {QStringLiteral("b"), 9}, {QStringLiteral("a"), 7}}) {
        tiktok->emitEvent(NormalizedPlatformEvent(UnifiedEventType::likeBatch, StreamPlatform::tiktok, std::nullopt,
                                                  QStringLiteral("live-1"), UtcTime::fromMicros(1),
                                                  PlatformUser(StreamPlatform::tiktok, user, user),
                                                  std::make_shared<LikeBatchPayload>(count)));
    }
    settle();
    ASSERT_TRUE(waitUntil([&] {
        const QList<Json> states = client->framesOf(QStringLiteral("widgetState"));
        return states.last()["state"]["totalContributors"] == 2
               && states.last()["state"]["entries"][0]["totalLikes"] == 10;
    }));
    // Counted once even when the store is read again: a new renderer sees the same ranking.
    auto second = connectRenderer(QStringLiteral("likers"));
    ASSERT_TRUE(waitUntil([&] { return !second->framesOf(QStringLiteral("widgetState")).isEmpty(); }));
    EXPECT_EQ(second->framesOf(QStringLiteral("widgetState"))[0]["state"]["entries"][0]["totalLikes"], 10);

    awaitTask(instances->updateSettings(QStringLiteral("likers"), std::make_shared<TopLikersWidgetSettings>(1)));
    ASSERT_TRUE(waitUntil([&] { return client->framesOf(QStringLiteral("widgetState")).last()["state"]["entries"].size() == 1; }));

    tiktok->goOffline();
    settle();
    awaitTask(runtime->sessionManager().pendingWrites());
    ASSERT_TRUE(waitUntil([&] { return client->framesOf(QStringLiteral("widgetState")).last()["state"]["totalContributors"] == 0; }));
}
