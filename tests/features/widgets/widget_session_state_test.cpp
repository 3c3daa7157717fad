/*
 * Checks how contributor rankings are built and kept current. The first test feeds events straight
 * into the accumulator and inspects its snapshot; the second sends platform events through the
 * whole engine and reads the frames a connected renderer receives. The last one holds a store read
 * open while an event is published, to show that loading a snapshot and handling a live event do
 * not lose each other's work. Rankings thus come from two sources, stored events and the bus, and
 * an event present in both must count once.
 */
#include "widget_engine_fixture.h"

#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/events/domain/resolved_platform_user.h"
#include "core/sessions/application/session_manager.h"
#include "features/widgets/domain/ranking_widget_settings.h"
#include "features/widgets/domain/widget_ranking.h"

namespace {

// The sequence also forms the event id, so events in one test need different sequences to be
// distinct. Both timestamps are the same fixed instant, which leaves the sequence as the only
// thing that orders events.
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

// Resolves a user without any override: the platform's own display name fills both name arguments,
// so expected names are simply "Name " plus the user id.
ResolvedPlatformUser rankingResolve(const PlatformUser &user)
{
    return ResolvedPlatformUser(user.platform(), user.platformUserId(), user.displayName(), user.displayName(),
                                user.avatarUrl());
}

} // namespace

TEST(WidgetRanking, CountsOnlyTikTokLikesAndFinishedGiftsAndRanksTiesByTheFirstEvent)
{
    // The shared sequence number does no harm here, because these gifts are valued one at a time
    // and never accumulated.
    const auto gift = [](bool combo, bool ended, qint64 coins, StreamPlatform platform = StreamPlatform::tiktok) {
        return rankingTestEvent(1, platform, UnifiedEventType::gift,
                                std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Rose"), 1, coins, 1, std::nullopt,
                                                              combo, ended),
                                QStringLiteral("u"));
    };
    // A combo still running is worth nothing; its coins count once it has ended. Otherwise the
    // intermediate events of one combo would be added up on top of its final one.
    EXPECT_EQ(WidgetRanking::valueOf(WidgetRankingKind::coins, gift(true, false, 50)), 0);
    EXPECT_EQ(WidgetRanking::valueOf(WidgetRankingKind::coins, gift(true, true, 50)), 50);
    EXPECT_EQ(WidgetRanking::valueOf(WidgetRankingKind::coins, gift(false, true, 50, StreamPlatform::twitch)), 0);
    EXPECT_EQ(WidgetRanking::valueOf(WidgetRankingKind::likes, likes(1, QStringLiteral("u"), 7)), 7);
    EXPECT_EQ(WidgetRanking::valueOf(WidgetRankingKind::coins, likes(1, QStringLiteral("u"), 7)), 0);

    WidgetRankingAccumulator accumulator;
    // The user with the later sequence is added first, so the order of the calls and the order of
    // the events disagree.
    accumulator.add(likes(10, QStringLiteral("late"), 5, QStringLiteral("https://cdn/late.png")), 5);
    accumulator.add(likes(3, QStringLiteral("early"), 5), 5);
    // Brings this user to 5 + 1 = 6, ahead of "early" with 5.
    accumulator.add(likes(11, QStringLiteral("late"), 1), 1);
    // Ten users tie at one like with sequences 20 to 29. The earliest event wins a tie, so
    // "small-0" takes third place.
    for (int i = 0; i < 10; ++i)
        accumulator.add(likes(20 + i, QStringLiteral("small-%1").arg(i), 1), 1);
    // The limit of 5 shortens the entry list but not the contributor total, which stays at 2 + 10
    // = 12.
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
    // The entry id is derived from widget, session and user key, so the same inputs give the same
    // id again, while the user id cannot be read in it.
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
    // Waiting for a first frame also makes the later calls to last() valid, since the frame list
    // is no longer empty.
    ASSERT_TRUE(waitUntil([&] { return !client->framesOf(QStringLiteral("widgetState")).isEmpty(); }));
    EXPECT_EQ(client->framesOf(QStringLiteral("widgetState")).last()["state"]["totalContributors"], 0);

    // User "a" sends 3 and 7 around 9 from "b", so "a" leads with 10 only if the two batches are
    // summed.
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
    // Looks at the very first frame, which must already be complete. A total of 20 would mean that
    // stored events and bus events had been added twice.
    EXPECT_EQ(second->framesOf(QStringLiteral("widgetState"))[0]["state"]["entries"][0]["totalLikes"], 10);

    // A settings change alone must push a new state: no event arrives here, yet the list shrinks
    // from two entries to one.
    awaitTask(instances->updateSettings(QStringLiteral("likers"), std::make_shared<TopLikersWidgetSettings>(1)));
    ASSERT_TRUE(waitUntil([&] { return client->framesOf(QStringLiteral("widgetState")).last()["state"]["entries"].size() == 1; }));

    // Going offline ends the session, and the connected renderer must then be sent an empty
    // ranking instead of keeping the old one.
    tiktok->goOffline();
    settle();
    awaitTask(runtime->sessionManager().pendingWrites());
    ASSERT_TRUE(waitUntil([&] { return client->framesOf(QStringLiteral("widgetState")).last()["state"]["totalContributors"] == 0; }));
}

namespace {

// The session's stored events, read page by page. The first read can be
// held: it answers with what was stored when it was asked, once released,
// as a slow read of the store would.
class HeldRankingEventStore final : public EventRepository {
public:
    QCoro::Task<void> append(UnifiedEvent event) override
    {
        stored.append(std::move(event));
        co_return;
    }
    QCoro::Task<std::optional<UnifiedEvent>> findMatchingPlatformDelivery(NormalizedPlatformEvent) override { co_return std::nullopt; }
    // Takes the last element, so events have to be appended in rising sequence order.
    QCoro::Task<qint64> maxSequence() override { co_return stored.isEmpty() ? 0 : stored.last().sequence(); }
    QCoro::Task<std::optional<UnifiedEvent>> findById(QString) override { co_return std::nullopt; }
    QCoro::Task<QList<UnifiedEvent>> findByIds(QStringList) override { co_return {}; }
    QCoro::Task<QList<UnifiedEvent>> latest() override { co_return stored; }
    QCoro::Task<SessionEventStatistics> statisticsForSession(QString) override { co_return SessionEventStatistics{}; }
    // Session, page size, cursor and type filter are ignored and the full list is returned, so a
    // test may store events of one session only.
    QCoro::Task<QList<UnifiedEvent>> pageForSession(QString, int, std::optional<qint64>,
                                                    std::optional<QList<UnifiedEventType>>) override
    {
        // Copied before the wait, so events appended while the read is held are missing from its
        // answer. That stale page is what creates the race.
        const QList<UnifiedEvent> page = stored;
        ++reads;
        if (reads == 1 && holdFirstRead) {
            // Set once the copy exists, which tells the test that anything it appends from now on
            // comes too late for this read.
            heldRead = true;
            co_await released.wait();
        }
        co_return page;
    }

    QList<UnifiedEvent> stored;
    bool holdFirstRead = true;
    bool heldRead = false;
    int reads = 0;
    Completion released;
};

// The session id has to equal the active one given to the runtime, "s1", for the event to belong
// to the ranking under test.
UnifiedEvent sessionLikes(qint64 sequence, const QString &userId, qint64 count)
{
    return rankingTestEvent(sequence, StreamPlatform::tiktok, UnifiedEventType::likeBatch,
                            std::make_shared<LikeBatchPayload>(count), userId, std::nullopt, QStringLiteral("s1"));
}

class WidgetRankingSnapshotRaceTest : public WidgetStoreFixture {};

} // namespace

// The first renderer of a ranking connects while likes arrive: its snapshot
// reads the store while a like batch is handled, and that batch must still
// count once both are done.
TEST_F(WidgetRankingSnapshotRaceTest, ALikeBatchHandledWhileASnapshotLoadsIsKept)
{
    insertInstance(QStringLiteral("likers"), QStringLiteral("topLikers"), R"({"visibleCount":5})");
    const std::optional<WidgetInstance> instance = awaitTask(instances->findById(QStringLiteral("likers")));
    ASSERT_TRUE(instance);
    HeldRankingEventStore store;
    store.stored.append(sessionLikes(1, QStringLiteral("a"), 31));
    UnifiedEventBus bus;
    WidgetSessionStateInputs inputs;
    inputs.activeSessionId = [] { return std::optional<QString>(QStringLiteral("s1")); };
    inputs.bus = &bus;
    inputs.events = &store;
    inputs.instances = instances.get();
    WidgetSessionStateRuntime state(std::move(inputs));

    // Left unawaited on purpose: awaiting it here would block on the held read, and the test could
    // never release it.
    QCoro::Task<std::optional<WidgetStateSnapshot>> connecting = state.snapshotFor(*instance);
    ASSERT_TRUE(waitUntil([&] { return store.heldRead; }));
    const UnifiedEvent second = sessionLikes(2, QStringLiteral("b"), 50);
    // Stored before it is published, so a handler that reads the store on hearing of the event
    // will find it there.
    store.stored.append(second);
    bus.publish(second);
    // Had the batch been handled beside the held read, it would read the
    // store itself now; handled after it, it never does while the read is
    // held. The wait gives the first case its chance; its outcome is not
    // what the test checks.
    waitUntil([&] { return store.reads >= 2; }, 1000);
    store.released.complete();
    // Whether this first snapshot already holds the second user is left open; it only has to
    // exist.
    const std::optional<WidgetStateSnapshot> first = awaitTask(std::move(connecting));
    ASSERT_TRUE(first);
    // Waits for the published batch to be handled, so that the next snapshot does not depend on
    // timing.
    awaitTask(state.idle());

    const std::optional<WidgetStateSnapshot> now = awaitTask(state.snapshotFor(*instance));
    ASSERT_TRUE(now);
    // Had the held page overwritten the live batch, only the user with 31 likes would remain and
    // the total would be 1.
    EXPECT_EQ(now->state["totalContributors"], 2);
    ASSERT_EQ(now->state["entries"].size(), 2u);
    EXPECT_EQ(now->state["entries"][0]["totalLikes"], 50);
    EXPECT_EQ(now->state["entries"][1]["totalLikes"], 31);
    awaitTask(state.dispose());
}
