// The chat replay filter and the like aggregator on a VirtualClock.

#include "features/tiktok/application/tiktok_chat_replay_filter.h"
#include "features/tiktok/application/tiktok_like_aggregator.h"

#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Feeds hand-built events to the chat replay filter and the like aggregator on a clock that moves
// when a test advances it, so windows of seconds or minutes pass instantly. The filter answers
// each event with pass or drop: by id within a room, and during a replay also by provider time or
// by how often a content was seen. Its tests follow a session's order, with chats first, then
// beginReconnect, then the repeats. The aggregator returns nothing and instead hands batches to a
// callback, which the fixture collects.
PlatformUser viewer(const QString &id) { return PlatformUser(StreamPlatform::tiktok, id, id); }

NormalizedPlatformEvent chat(const QString &user, const QString &text, std::optional<QString> id = std::nullopt,
                             std::optional<QString> room = QStringLiteral("room"), bool nativeId = false)
{
    // Without further arguments the event has no id and no native-id mark, leaving the filter just
    // room, viewer and text to go by. The event time is fixed at 0, so ageing in these tests comes
    // from the clock alone.
    Json metadata{{"tiktokEventType", "chat"}};
    if (nativeId)
        metadata["tiktokHasNativeMessageId"] = true;
    return NormalizedPlatformEvent(UnifiedEventType::chatMessage, StreamPlatform::tiktok, std::move(id), std::move(room),
                                   UtcTime::fromMillis(0), viewer(user), std::make_shared<ChatMessagePayload>(text),
                                   SharedJson(metadata));
}

Json envelope(std::optional<qint64> createTime = std::nullopt)
{
    // The provider's time sits at payload.common.createTime. Without an argument the payload stays
    // empty, which is the case of a provider that sent no time.
    Json payload = Json::object();
    if (createTime)
        payload["common"] = Json{{"createTime", *createTime}};
    return Json{{"type", "chat"}, {"payload", payload}};
}

class TikTokChatReplayFilterTest : public ::testing::Test {
protected:
    bool accept(const NormalizedPlatformEvent &event, const Json &raw = envelope()) { return filter.accept(event, raw); }

    VirtualClock clock;
    TikTokChatReplayFilter filter{clock};
};

TEST_F(TikTokChatReplayFilterTest, AnIdIsEmittedOncePerRoomAndForgottenAfter4096Others)
{
    EXPECT_TRUE(accept(chat("a", "hi", QStringLiteral("m1"), QStringLiteral("r1"), true)));
    EXPECT_FALSE(accept(chat("a", "hi", QStringLiteral("m1"), QStringLiteral("r1"), true)));
    // The same id in another room is a different message.
    EXPECT_TRUE(accept(chat("a", "hi", QStringLiteral("m1"), QStringLiteral("r2"), true)));
    // Together with m1 in r2 these 4095 ids make 4096 entries newer than m1 in r1, just enough to
    // push it out. The memory is therefore shared by the rooms, not kept per room.
    for (int i = 0; i < 4095; ++i)
        accept(chat("a", "x", QStringLiteral("n%1").arg(i), QStringLiteral("r1"), true));
    EXPECT_TRUE(accept(chat("a", "hi", QStringLiteral("m1"), QStringLiteral("r1"), true)));
}

TEST_F(TikTokChatReplayFilterTest, AReplayDropsAsManyRepeatsOfAContentAsWereSeenInThatRoom)
{
    EXPECT_TRUE(accept(chat("A", "hello")));
    EXPECT_TRUE(accept(chat("A", "hello", std::nullopt, QStringLiteral("other"))));
    // "hello" from A was seen once in this room, so one repeat is dropped and the next passes as a
    // new message. Had the chat in "other" counted, the second would be dropped as well. The same
    // text from B is a separate content.
    filter.beginReconnect(QStringLiteral("room"));
    EXPECT_FALSE(accept(chat("A", "hello")));
    EXPECT_TRUE(accept(chat("A", "hello")));
    EXPECT_TRUE(accept(chat("B", "hello")));
}

TEST_F(TikTokChatReplayFilterTest, ProviderTimestampsDecideWhereTheyExist)
{
    EXPECT_TRUE(accept(chat("A", "hello"), envelope(1'700'000'000)));
    filter.beginReconnect(QStringLiteral("room"));
    // Counting alone would drop this first repeat. Its differing provider time marks it as new,
    // while the next one carries the time already seen and is dropped.
    EXPECT_TRUE(accept(chat("A", "hello"), envelope(1'700'000'099)));
    EXPECT_FALSE(accept(chat("A", "hello"), envelope(1'700'000'000)));
}

TEST_F(TikTokChatReplayFilterTest, TheReplayWindowEndsAfterItsGraceOrAtOnceOnCancel)
{
    accept(chat("A", "one"));
    accept(chat("A", "two"));
    filter.beginReconnect(QStringLiteral("room"));
    // Finishing does not end the window at once but starts its grace: repeats are still dropped at
    // 14 seconds and pass at 16.
    filter.finishReconnect();
    clock.advance(14s);
    EXPECT_FALSE(accept(chat("A", "one")));
    clock.advance(2s);
    // "two" had not used up its single drop, so it passes because the window has ended and not
    // because its count ran out.
    EXPECT_TRUE(accept(chat("A", "two")));

    filter.beginReconnect(QStringLiteral("room"));
    // "two" has just been seen again and would be dropped in this new window. Cancelling closes it
    // with no grace.
    filter.cancelReplay();
    EXPECT_TRUE(accept(chat("A", "two")));
}

TEST_F(TikTokChatReplayFilterTest, OnlyRecentChatsOfTheSameRoomAreCountedAndLongOnesAreJudgedByIdOnly)
{
    accept(chat("A", "old"));
    // After 181 seconds "old" is no longer recent enough to be counted for a replay, whereas
    // "recent" still is.
    clock.advance(181s);
    accept(chat("A", "recent"));
    // A text of 257 characters is not remembered by content, so without an id its repeat passes
    // even during the replay.
    const QString longText(257, QLatin1Char('z'));
    EXPECT_TRUE(accept(chat("A", longText)));
    filter.beginReconnect(QStringLiteral("room"));
    EXPECT_TRUE(accept(chat("A", "old")));
    EXPECT_FALSE(accept(chat("A", "recent")));
    EXPECT_TRUE(accept(chat("A", longText)));
    EXPECT_TRUE(accept(chat("A", "recent", std::nullopt, QStringLiteral("room"), true)));
}

TEST_F(TikTokChatReplayFilterTest, OtherEventsPassUntouched)
{
    // Both passes use the same id, which shows that the duplicate check for chats is not applied
    // to likes.
    const NormalizedPlatformEvent like(UnifiedEventType::likeBatch, StreamPlatform::tiktok, QStringLiteral("x"), {},
                                       UtcTime(), viewer("a"), std::make_shared<LikeBatchPayload>(1));
    EXPECT_TRUE(accept(like));
    EXPECT_TRUE(accept(like));
}

// ---------------------------------------------------------------------------

NormalizedPlatformEvent likes(const QString &user, qint64 count, std::optional<QString> id = QStringLiteral("l"))
{
    // The count also serves as the event time in milliseconds: likes("a", 25) happened at 25 ms. A
    // test can thus see which of the merged events gave the batch its time.
    return NormalizedPlatformEvent(UnifiedEventType::likeBatch, StreamPlatform::tiktok, std::move(id),
                                   QStringLiteral("room"), UtcTime::fromMillis(count), viewer(user),
                                   std::make_shared<LikeBatchPayload>(count), SharedJson(Json{{"tiktokEventType", "like"}}),
                                   SharedJson(Json{{"type", "like"}}));
}

class TikTokLikeAggregatorTest : public ::testing::Test {
protected:
    QList<qint64> counts() const
    {
        QList<qint64> result;
        for (const NormalizedPlatformEvent &event : emitted) {
            const EventPayloadPtr payload = event.payload();
            result.append(payloadAs<LikeBatchPayload>(payload)->count());
        }
        return result;
    }

    VirtualClock clock;
    // Declared before the aggregator so that it outlives it: the callback appends to this list.
    QList<NormalizedPlatformEvent> emitted;
    TikTokLikeAggregator aggregator{clock, [this](const NormalizedPlatformEvent &event) { emitted.append(event); }};
};

TEST_F(TikTokLikeAggregatorTest, ReachingFiftyFlushesTheViewerAtOnceAsAnAggregatedBatch)
{
    // 10 + 20 = 30 stays pending. Adding 25 makes 55, which reaches 50 and goes out immediately
    // and whole, not cut to 50.
    aggregator.add(likes("a", 10));
    aggregator.add(likes("a", 20));
    EXPECT_TRUE(emitted.isEmpty());
    aggregator.add(likes("a", 25));
    ASSERT_EQ(counts(), QList<qint64>{55});
    const NormalizedPlatformEvent &batch = emitted.first();
    // A batch stands for several platform events, so it carries no id of its own. It takes the
    // time of the latest one, 25 ms, and keeps the metadata and raw data with the aggregation
    // fields added.
    EXPECT_FALSE(batch.platformEventId().has_value());
    EXPECT_EQ(batch.occurredAt(), UtcTime::fromMillis(25));
    EXPECT_EQ(batch.metadata(), (Json{{"tiktokEventType", "like"}, {"aggregated", true}, {"aggregationWindowMs", 2000}}));
    EXPECT_EQ(batch.rawData()->get(), (Json{{"type", "like"}, {"aggregatedLikeCount", 55}}));
}

TEST_F(TikTokLikeAggregatorTest, TheWindowFlushesViewersInTheOrderTheyFirstLiked)
{
    aggregator.add(likes("b", 3));
    clock.advance(1s);
    aggregator.add(likes("a", 3));
    aggregator.add(likes("b", 1));
    // The window opened with b's first like and is not extended by later ones. At 1.999 seconds
    // nothing has gone out; at 2 seconds both viewers are flushed, a after waiting just one
    // second. b comes first with 3 + 1 = 4 because it liked first.
    clock.advance(999ms);
    EXPECT_TRUE(emitted.isEmpty());
    clock.advance(1ms);
    EXPECT_EQ(counts(), (QList<qint64>{4, 3}));
    EXPECT_EQ(emitted.first().user().platformUserId(), QStringLiteral("b"));
    // With nothing pending a flush emits nothing, not an empty batch.
    aggregator.flush();
    EXPECT_EQ(emitted.size(), 2);
}

TEST_F(TikTokLikeAggregatorTest, ABigBatchGoesOutAloneAndStartsNoTimer)
{
    aggregator.add(likes("a", 60));
    // A count of 0 is ignored: it leaves neither a pending viewer nor a timer behind.
    aggregator.add(likes("a", 0));
    EXPECT_EQ(counts(), QList<qint64>{60});
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_EQ(aggregator.pendingViewers(), 0);
}

} // namespace
