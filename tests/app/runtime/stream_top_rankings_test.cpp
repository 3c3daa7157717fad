/*
 * Checks the running lists of top likers and top donators that StreamTopRankings builds from
 * stream events. Each test feeds hand-made events through consumeLike or consumeGift with the
 * session being shown, and reads the result back from topLikers or topDonators. The boolean those
 * calls return tells whether the totals changed, so refusals are checked as closely as sums. Event
 * ids carry much of the weight, because the same event can arrive live and again from storage and
 * must count once. The last test drives restoreLikes through a fake page source and reads its
 * cursors and totals.
 */
#include "app/runtime/stream_top_rankings.h"

#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"

#include "support/await_task.h"

#include <gtest/gtest.h>

namespace {

// The session passed as the projected one to the consume calls; an event counts only if its own
// session equals it.
const std::optional<QString> projected = QStringLiteral("s1");

// Builds an event that counts by default: right platform, right session, a known user. The
// sequence also serves as both timestamps, so events with a higher sequence are later in time too,
// and the platform goes into both the event and its user.
UnifiedEvent tiktok(const QString &id, qint64 sequence, UnifiedEventType type, EventPayloadPtr payload,
                    const QString &userId = QStringLiteral("u1"), std::optional<QString> avatar = std::nullopt,
                    std::optional<QString> session = QStringLiteral("s1"), StreamPlatform platform = StreamPlatform::tiktok)
{
    return UnifiedEvent(id, 1, type, platform, std::nullopt, std::nullopt, std::move(session), UtcTime::fromMicros(sequence),
                        UtcTime::fromMicros(sequence), sequence,
                        PlatformUser(platform, userId, QStringLiteral("Viewer ") + userId, std::move(avatar)),
                        std::move(payload), EventPolicyDecision{});
}

UnifiedEvent likes(const QString &id, qint64 sequence, qint64 count, const QString &userId = QStringLiteral("u1"),
                   std::optional<QString> avatar = std::nullopt)
{
    return tiktok(id, sequence, UnifiedEventType::likeBatch, std::make_shared<LikeBatchPayload>(count), userId, std::move(avatar));
}

// The defaults describe a plain single gift, which is final at once; a combo still running needs
// isCombo true and comboEnded false. Coins stay optional because a gift may arrive without a
// value.
UnifiedEvent gift(const QString &id, qint64 sequence, std::optional<qint64> coins, bool isCombo = false, bool comboEnded = true,
                  const QString &userId = QStringLiteral("u1"))
{
    return tiktok(id, sequence, UnifiedEventType::gift,
                  std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Rose"), 1, coins, std::nullopt, std::nullopt,
                                                isCombo, comboEnded),
                  userId);
}

} // namespace

TEST(StreamTopRankings, OrdersByTotalThenFirstSequenceThenKeyAndKeepsTen)
{
    StreamTopRankings rankings;
    // Event ids and user ids are crossed on purpose: event "a" belongs to user "b". An order made
    // from event ids instead of user keys would fail the checks below.
    rankings.consumeLike(likes(QStringLiteral("a"), 5, 10, QStringLiteral("b")), projected);
    rankings.consumeLike(likes(QStringLiteral("b"), 3, 10, QStringLiteral("c")), projected);
    rankings.consumeLike(likes(QStringLiteral("c"), 3, 10, QStringLiteral("a")), projected);
    rankings.consumeLike(likes(QStringLiteral("d"), 9, 25, QStringLiteral("d")), projected);
    const auto top = rankings.topLikers();
    // User d leads with 25. The other three tie at 10, so the first sequence decides: a and c both
    // have 3 and go ahead of b with 5, and the key then puts a before c.
    ASSERT_EQ(top.size(), 4);
    EXPECT_EQ(top[0].user.platformUserId(), QStringLiteral("d"));
    EXPECT_EQ(top[1].user.platformUserId(), QStringLiteral("a")); // sequence 3, key "tiktok:a" < "tiktok:c"
    EXPECT_EQ(top[2].user.platformUserId(), QStringLiteral("c"));
    EXPECT_EQ(top[3].user.platformUserId(), QStringLiteral("b"));

    // Adds 15 more users with one like each, which makes 19 in all, so the list has to be cut to
    // its limit.
    for (int i = 0; i < 15; ++i)
        rankings.consumeLike(likes(QStringLiteral("many-%1").arg(i), 100 + i, 1, QStringLiteral("m%1").arg(i)), projected);
    EXPECT_EQ(rankings.topLikers().size(), StreamTopRankings::listSize);
}

TEST(StreamTopRankings, CountsEachLikeOnceAndRemembersEmptyBatches)
{
    StreamTopRankings rankings;
    // An empty batch changes nothing, yet its id is remembered: the second event has 7 likes and
    // is still refused, because "zero" was already seen.
    EXPECT_FALSE(rankings.consumeLike(likes(QStringLiteral("zero"), 1, 0), projected));
    EXPECT_FALSE(rankings.consumeLike(likes(QStringLiteral("zero"), 1, 7), projected));
    EXPECT_TRUE(rankings.consumeLike(likes(QStringLiteral("x"), 2, 7, QStringLiteral("u1"), QStringLiteral("https://a/1.png")), projected));
    EXPECT_FALSE(rankings.consumeLike(likes(QStringLiteral("x"), 2, 7), projected));
    // Event y has no avatar. It adds its 5 likes to the 7 from x, giving 12, and must not wipe the
    // picture that x brought; the repeated x in between adds nothing.
    EXPECT_TRUE(rankings.consumeLike(likes(QStringLiteral("y"), 3, 5), projected));
    ASSERT_EQ(rankings.topLikers().size(), 1);
    EXPECT_EQ(rankings.topLikers()[0].likes, 12);
    EXPECT_EQ(rankings.topLikers()[0].user.avatarUrl(), QStringLiteral("https://a/1.png")) << "the avatar seen earlier is kept";

    // Three refusals, each with a single thing wrong: another session, no session, another
    // platform. Each uses a fresh event id, so none of them can be refused merely as a repeat.
    EXPECT_FALSE(rankings.consumeLike(tiktok(QStringLiteral("other"), 4, UnifiedEventType::likeBatch,
                                             std::make_shared<LikeBatchPayload>(3), QStringLiteral("u2"), std::nullopt,
                                             QStringLiteral("s2")),
                                      projected));
    EXPECT_FALSE(rankings.consumeLike(tiktok(QStringLiteral("nosession"), 5, UnifiedEventType::likeBatch,
                                             std::make_shared<LikeBatchPayload>(3), QStringLiteral("u2"), std::nullopt, std::nullopt),
                                      projected));
    EXPECT_FALSE(rankings.consumeLike(tiktok(QStringLiteral("twitch"), 6, UnifiedEventType::likeBatch,
                                             std::make_shared<LikeBatchPayload>(3), QStringLiteral("u2"), std::nullopt,
                                             QStringLiteral("s1"), StreamPlatform::twitch),
                                      projected));
}

TEST(StreamTopRankings, ARunningComboCountsOnlyWhenItEndsAndGiftsWithoutCoinsNever)
{
    StreamTopRankings rankings;
    // A running combo is refused without its id being remembered, unlike an empty like batch. Its
    // final event carries the same id and would otherwise be lost as a repeat.
    EXPECT_FALSE(rankings.consumeGift(gift(QStringLiteral("combo"), 1, 5, true, false), projected));
    EXPECT_TRUE(rankings.consumeGift(gift(QStringLiteral("combo"), 1, 25, true, true), projected));
    EXPECT_FALSE(rankings.consumeGift(gift(QStringLiteral("combo"), 1, 25, true, true), projected));
    EXPECT_FALSE(rankings.consumeGift(gift(QStringLiteral("free"), 2, std::nullopt), projected));
    ASSERT_EQ(rankings.topDonators().size(), 1);
    // The total is 25 and not 30: the 5 coins reported while the combo ran are part of the final
    // amount. The gift without coins puts no second entry in the list.
    EXPECT_EQ(rankings.topDonators()[0].coins, 25);
    rankings.reset();
    EXPECT_TRUE(rankings.topDonators().isEmpty());
}

TEST(StreamTopRankings, RestorePagesThroughStoredEventsAndStopsWhenTheProjectionChanges)
{
    StreamTopRankings rankings;
    QList<std::optional<qint64>> cursors;
    // Plays the event store: returns the page that ends just below the cursor, oldest first, and
    // records each cursor. The lambda is a coroutine that reads its capture through the closure,
    // so it has to stay a named local that outlives the awaited restore.
    const auto fetch = [&cursors](std::optional<qint64> before) -> QCoro::Task<QList<UnifiedEvent>> {
        cursors.append(before);
        // The cursor is exclusive. Without one, 1201 - 1 makes the newest stored sequence 1200;
        // with cursor 701 the page ends at 700.
        const qint64 top = before.value_or(1201) - 1;
        QList<UnifiedEvent> page;
        // The lower bound is clamped to 1, so the oldest page comes out short: for cursor 201 it
        // holds 1 to 200. Likes are spread over three users by s % 3, and event 1200 falls to u0,
        // the same user as the live event below.
        for (qint64 s = std::max<qint64>(1, top - StreamTopRankings::restorePageSize + 1); s <= top; ++s)
            page.append(likes(QStringLiteral("e%1").arg(s), s, 1, QStringLiteral("u%1").arg(s % 3)));
        co_return page;
    };
    // A live event that the restore also reads counts once.
    rankings.consumeLike(likes(QStringLiteral("e1200"), 1200, 1, QStringLiteral("u0")), projected);
    awaitTask(rankings.restoreLikes(fetch, QStringLiteral("s1"), [] { return true; }));
    // Each next cursor is the lowest sequence of the page before: 701 to 1200, then 201 to 700,
    // then 1 to 200. The last page is shorter than the page size, so no fourth fetch follows.
    EXPECT_EQ(cursors, (QList<std::optional<qint64>>{std::nullopt, 701, 201}));
    qint64 total = 0;
    for (const auto &entry : rankings.topLikers())
        total += entry.likes;
    // Counting the live event e1200 a second time would give 1201.
    EXPECT_EQ(total, 1200);

    StreamTopRankings stale;
    cursors.clear();
    // The condition is already false, but one fetch still happens: it is checked after a page
    // arrives and before that page is counted, so a page that arrives too late leaves the list
    // empty.
    awaitTask(stale.restoreLikes(fetch, QStringLiteral("s1"), [] { return false; }));
    EXPECT_EQ(cursors.size(), 1);
    EXPECT_TRUE(stale.topLikers().isEmpty());
}
