/*
 * Feeds a SessionManager lists of platform connections and checks the sessions it opens, splits,
 * reopens, merges and stores. The fixture builds the manager on a virtual clock and an in-memory
 * repository that both outlive it, so a test can replace the manager and still find the earlier
 * sessions. Outside maintenance, a list passed to apply() shows at once in active() and in
 * changes, while the stored copy is read after flush(). To catch an operation halfway, a test
 * makes the repository wait on the clock, starts the operation without awaiting it, acts, and then
 * advances the clock.
 */
#include "core/sessions/application/session_manager.h"

#include "core/common/id_generator.h"
#include "core/common/lumora_exception.h"
#include "in_memory_session_repository.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Only platform, status, live id and start time vary between these tests, so the other constructor
// arguments are fixed here. An absent live id and a blank one are different inputs, and tests pass
// both.
PlatformConnection connection(StreamPlatform platform, PlatformConnectionStatus status,
                              std::optional<QString> liveId = std::nullopt,
                              std::optional<UtcTime> startedAt = std::nullopt)
{
    return PlatformConnection(platform, status, QStringLiteral("channel"), 0, false, std::move(liveId), startedAt);
}

PlatformConnection live(StreamPlatform platform, std::optional<QString> liveId = std::nullopt,
                        std::optional<UtcTime> startedAt = std::nullopt)
{
    return connection(platform, PlatformConnectionStatus::connected, std::move(liveId), startedAt);
}

PlatformConnection offline(StreamPlatform platform)
{
    return connection(platform, PlatformConnectionStatus::disconnected);
}

// The callable has to await its task itself, because a coroutine's failure surfaces at the await.
// A call that succeeds gives "no failure", which then fails the comparison with the expected
// message, and an exception that is not a LumoraException passes through and fails the test.
QString failureText(const std::function<void()> &call)
{
    try {
        call();
    } catch (const LumoraException &error) {
        return error.toString();
    }
    return QStringLiteral("no failure");
}

// The manager is declared after the clock, ids, repository and writeErrors it is built with, so it
// is destroyed before them. Keep that order when adding members the manager uses.
class SessionManagerTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override
    {
        // Tests that delete the manager themselves leave the pointer null, and then there is
        // nothing left to dispose.
        if (manager)
            awaitTask(manager->dispose());
    }

    void start()
    {
        manager = std::make_unique<SessionManager>(
            clock, ids, [this](const std::exception_ptr &error) { writeErrors.append(error); }, repository);
        // Connected before initialize() runs, so a change announced during the start would be
        // recorded too.
        QObject::connect(manager.get(), &SessionManager::activeSessionChanged,
                         [this](const std::optional<LumoraSession> &session) { changes.append(session); });
        awaitTask(manager->initialize());
    }
    // Replaces the manager while the clock, the id generator and the repository stay. The flush
    // puts the old state into the repository before the old manager goes, and clearing changes
    // lets a test count only what the new manager announces. writeErrors is kept.
    void restart()
    {
        flush();
        awaitTask(manager->dispose());
        manager.reset();
        changes.clear();
        start();
    }
    // Takes effect before it returns, unless maintenance is running, but the write it causes is
    // only queued. Call flush() before looking at the repository.
    void apply(const QList<PlatformConnection> &connections) { manager->handleConnections(connections); }
    void flush() { awaitTask(manager->pendingWrites()); }
    // Needs an active session, since it dereferences the optional. Tests copy the ids they compare
    // later, because the next list can change or end the session.
    const LumoraSession &active() const { return *manager->activeSession(); }

    VirtualClock clock;
    MonotonicIdGenerator ids{clock};
    InMemorySessionRepository repository{clock};
    QList<std::exception_ptr> writeErrors;
    std::unique_ptr<SessionManager> manager;
    // One entry for each announcement, with nullopt for the end of a session. Tests clear it to
    // count from a chosen moment.
    QList<std::optional<LumoraSession>> changes;
};

TEST_F(SessionManagerTest, NothingHappensWhileNoPlatformTakesPart)
{
    apply({offline(StreamPlatform::youtube), connection(StreamPlatform::twitch, PlatformConnectionStatus::connecting)});
    // Awaited so that a write queued by these two connections would show in the upsert count.
    flush();
    EXPECT_FALSE(manager->activeSession());
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(repository.upserts(), 0);
}

// The name becomes the suffix of the generated test, so GoogleTest needs it to be unique and free
// of spaces and punctuation.
struct ParticipationCase {
    const char *name;
    PlatformConnection connection;
    bool participates;
};

class ParticipationTest : public SessionManagerTest, public ::testing::WithParamInterface<ParticipationCase> {};

TEST_P(ParticipationTest, OpensASessionOnlyForParticipatingConnections)
{
    apply({GetParam().connection});
    EXPECT_EQ(manager->activeSession().has_value(), GetParam().participates);
}

// Connected counts even without a live id, while reconnecting needs one that is not empty. Waiting
// counts for YouTube with "b1" but not for Twitch with the same id, and two spaces are treated as
// no id at all.
INSTANTIATE_TEST_SUITE_P(
    Connections, ParticipationTest,
    ::testing::Values(
        ParticipationCase{"ConnectedWithoutLiveId", live(StreamPlatform::twitch), true},
        ParticipationCase{"YouTubeWaitingWithLiveId",
                          connection(StreamPlatform::youtube, PlatformConnectionStatus::waitingForStream,
                                     QStringLiteral("b1")),
                          true},
        ParticipationCase{"YouTubeWaitingWithBlankLiveId",
                          connection(StreamPlatform::youtube, PlatformConnectionStatus::waitingForStream,
                                     QStringLiteral("  ")),
                          false},
        ParticipationCase{"TwitchWaitingWithLiveId",
                          connection(StreamPlatform::twitch, PlatformConnectionStatus::waitingForStream,
                                     QStringLiteral("b1")),
                          false},
        ParticipationCase{"ReconnectingWithLiveId",
                          connection(StreamPlatform::kick, PlatformConnectionStatus::reconnecting, QStringLiteral("k1")),
                          true},
        ParticipationCase{"ReconnectingWithEmptyLiveId",
                          connection(StreamPlatform::kick, PlatformConnectionStatus::reconnecting, QString()), false},
        ParticipationCase{"Ready", connection(StreamPlatform::tiktok, PlatformConnectionStatus::ready), false}),
    [](const auto &row) { return std::string(row.param.name); });

// Three lists give three announcements: both streams open, YouTube leaves, Twitch leaves. The
// session lasts as long as one platform is live, so only the third list ends it.
TEST_F(SessionManagerTest, OpensKeepsAndClosesASessionWithItsStreams)
{
    apply({live(StreamPlatform::youtube, QStringLiteral("yt1")), live(StreamPlatform::twitch, QStringLiteral("tw1"))});
    ASSERT_TRUE(manager->activeSession());
    const QString sessionId = active().sessionId();
    ASSERT_EQ(active().platformStreams().size(), 2);
    EXPECT_EQ(active().platformStreams()[0].platform(), StreamPlatform::youtube) << "streams join in platform order";
    EXPECT_TRUE(sessionId.startsWith(QStringLiteral("session-")));
    EXPECT_TRUE(active().platformStreams()[0].streamId().startsWith(QStringLiteral("platform-stream-")));

    clock.advance(5s);
    apply({offline(StreamPlatform::youtube), live(StreamPlatform::twitch, QStringLiteral("tw1"))});
    EXPECT_EQ(active().sessionId(), sessionId);
    EXPECT_TRUE(active().platformStreams()[0].endedAt()) << "the platform that left has its stream closed";
    EXPECT_FALSE(active().platformStreams()[1].endedAt());

    clock.advance(5s);
    apply({offline(StreamPlatform::youtube), offline(StreamPlatform::twitch)});
    EXPECT_FALSE(manager->activeSession());
    ASSERT_EQ(changes.size(), 3);
    EXPECT_FALSE(changes.last().has_value()) << "the end of a session is announced as none";
    flush();
    const auto stored = repository.stored(sessionId);
    ASSERT_TRUE(stored);
    // The clock has not moved since the last list, ten seconds after the opening, so both end
    // times can be compared with it exactly.
    EXPECT_EQ(stored->endedAt(), clock.now());
    // Going offline leaves automatic resume allowed, unlike an end caused by a new broadcast or by
    // startNewSession().
    EXPECT_TRUE(stored->autoResumeAllowed());
    EXPECT_EQ(stored->platformStreams()[1].endedAt(), clock.now());
}

// YouTube keeps yt1 and so holds the session together while Twitch goes from tw1 to tw2.
TEST_F(SessionManagerTest, ARestartedPlatformSplitsOnlyItsOwnStream)
{
    apply({live(StreamPlatform::youtube, QStringLiteral("yt1")), live(StreamPlatform::twitch, QStringLiteral("tw1"))});
    const QString sessionId = active().sessionId();
    apply({live(StreamPlatform::youtube, QStringLiteral("yt1")), live(StreamPlatform::twitch, QStringLiteral("tw2"))});
    EXPECT_EQ(active().sessionId(), sessionId);
    const auto &streams = active().platformStreams();
    // yt1 still open, tw1 closed and tw2 new: a changed live id adds a stream and does not
    // overwrite the old one.
    ASSERT_EQ(streams.size(), 3);
    EXPECT_EQ(streams[1].liveSessionId(), QStringLiteral("tw1"));
    EXPECT_TRUE(streams[1].endedAt());
    EXPECT_EQ(streams[2].liveSessionId(), QStringLiteral("tw2"));
    EXPECT_FALSE(streams[2].endedAt());
}

// The same step from tw1 to tw2 as in the split test, but here no other platform carries on, so
// the whole session ends and another one opens.
TEST_F(SessionManagerTest, ANewBroadcastEverywhereEndsTheSessionForGood)
{
    apply({live(StreamPlatform::twitch, QStringLiteral("tw1"))});
    const QString first = active().sessionId();
    // Drops the announcement of the first opening, so the two counted below are its end and the
    // opening of its successor.
    changes.clear();
    apply({live(StreamPlatform::twitch, QStringLiteral("tw2"))});
    ASSERT_EQ(changes.size(), 2);
    EXPECT_FALSE(changes[0].has_value());
    ASSERT_TRUE(changes[1].has_value());
    EXPECT_NE(changes[1]->sessionId(), first);
    flush();
    // This flag tells the two kinds of ending apart: a session that merely went offline keeps it
    // true and can be reopened by its live id. Here it is false, and the return of tw1 below must
    // lead to another session.
    EXPECT_FALSE(repository.stored(first)->autoResumeAllowed());

    // Going offline and coming back with the first broadcast does not reopen it.
    apply({offline(StreamPlatform::twitch)});
    apply({live(StreamPlatform::twitch, QStringLiteral("tw1"))});
    EXPECT_NE(active().sessionId(), first);
}

TEST_F(SessionManagerTest, TheSameBroadcastComingBackReopensTheSession)
{
    apply({live(StreamPlatform::kick, QStringLiteral("k1"))});
    const QString sessionId = active().sessionId();
    const QString streamId = active().platformStreams()[0].streamId();
    apply({offline(StreamPlatform::kick)});
    // Live ids are trimmed before they are compared, so " k1 " is the same broadcast as "k1".
    apply({live(StreamPlatform::kick, QStringLiteral(" k1 "))});
    EXPECT_EQ(active().sessionId(), sessionId);
    EXPECT_FALSE(active().endedAt());
    ASSERT_EQ(active().platformStreams().size(), 1) << "the closed stream is reopened, not duplicated";
    // The kept stream id proves that the old stream was reopened. A count of one alone would also
    // fit a closed stream swapped for a new one.
    EXPECT_EQ(active().platformStreams()[0].streamId(), streamId);
    EXPECT_FALSE(active().platformStreams()[0].endedAt());
}

// Here the session itself never closes, since yt1 stays live throughout. Only the TikTok stream
// ends and opens again, and the count of two shows that no third stream was added.
TEST_F(SessionManagerTest, APlatformBackWithItsOldLiveIdReopensItsStreamInsideTheSession)
{
    apply({live(StreamPlatform::youtube, QStringLiteral("yt1")), live(StreamPlatform::tiktok, QStringLiteral("tt1"))});
    apply({live(StreamPlatform::youtube, QStringLiteral("yt1")), offline(StreamPlatform::tiktok)});
    apply({live(StreamPlatform::youtube, QStringLiteral("yt1")), live(StreamPlatform::tiktok, QStringLiteral("tt1"))});
    ASSERT_EQ(active().platformStreams().size(), 2);
    EXPECT_FALSE(active().platformStreams()[1].endedAt());
}

// A stream opened without a live id is still open to being named, so the first id reported fills
// it in and does not count as a new broadcast.
TEST_F(SessionManagerTest, AStreamWithoutLiveIdAdoptsTheFirstOneReported)
{
    const UtcTime mediaStart = UtcTime::fromMicros(1'600'000'000'000'000);
    apply({live(StreamPlatform::twitch)});
    const QString streamId = active().platformStreams()[0].streamId();
    // The id arrives with spaces and is kept as "tw9", and the media start reported along with it
    // is taken over by the same stream.
    apply({live(StreamPlatform::twitch, QStringLiteral("  tw9 "), mediaStart)});
    ASSERT_EQ(active().platformStreams().size(), 1);
    EXPECT_EQ(active().platformStreams()[0].streamId(), streamId);
    EXPECT_EQ(active().platformStreams()[0].liveSessionId(), QStringLiteral("tw9"));
    EXPECT_EQ(active().platformStreams()[0].mediaStartedAt(), mediaStart);
}

TEST_F(SessionManagerTest, ARestartDuringABroadcastResumesTheStoredSession)
{
    apply({live(StreamPlatform::youtube, QStringLiteral("yt1")), live(StreamPlatform::twitch, QStringLiteral("tw1"))});
    // A copy, because restart() deletes the manager that owns the session.
    const LumoraSession before = active();
    restart(); // the process died: initialize closes what was left open
    EXPECT_TRUE(repository.stored(before.sessionId())->endedAt());
    // Initializing does not resume anything by itself. The session comes back only once a list
    // with matching live ids arrives.
    EXPECT_FALSE(manager->activeSession());

    apply({live(StreamPlatform::youtube, QStringLiteral("yt1")), live(StreamPlatform::twitch, QStringLiteral("tw1"))});
    EXPECT_EQ(active().sessionId(), before.sessionId());
    ASSERT_EQ(active().platformStreams().size(), 2);
    // Both stream ids survive as well, so the stored streams were reopened and not recreated under
    // the old session.
    EXPECT_EQ(active().platformStreams()[0].streamId(), before.platformStreams()[0].streamId());
    EXPECT_EQ(active().platformStreams()[1].streamId(), before.platformStreams()[1].streamId());
    EXPECT_FALSE(active().platformStreams()[1].endedAt());
}

// An id known for that platform leads to the session that holds it, even a closed one. A missing,
// blank or unknown id falls back to the active session.
TEST_F(SessionManagerTest, RoutesDeliveriesByLiveIdThroughTheCache)
{
    EXPECT_FALSE(manager->sessionIdForPlatformDelivery(StreamPlatform::twitch, QStringLiteral("tw1")))
        << "no session, no route";
    apply({live(StreamPlatform::twitch, QStringLiteral("tw1"))});
    const QString first = active().sessionId();
    apply({live(StreamPlatform::twitch, QStringLiteral("tw2"))});
    const QString second = active().sessionId();

    EXPECT_EQ(manager->sessionIdForPlatformDelivery(StreamPlatform::twitch, QStringLiteral("tw1")), first)
        << "a late event of the split-off broadcast reaches its own session";
    EXPECT_EQ(manager->sessionIdForPlatformDelivery(StreamPlatform::twitch, QStringLiteral("tw2")), second);
    EXPECT_EQ(manager->sessionIdForPlatformDelivery(StreamPlatform::twitch, std::nullopt), second);
    EXPECT_EQ(manager->sessionIdForPlatformDelivery(StreamPlatform::twitch, QStringLiteral("  ")), second);
    EXPECT_EQ(manager->sessionIdForPlatformDelivery(StreamPlatform::kick, QStringLiteral("tw1")), second)
        << "live ids are matched per platform";

    // With these two lists the test has opened four sessions, tw1 to tw4. The check on tw1 below
    // holds only while routingCacheLimit is under four, so that the oldest session has dropped
    // out, and the earlier checks need room for at least two.
    apply({live(StreamPlatform::twitch, QStringLiteral("tw3"))});
    apply({live(StreamPlatform::twitch, QStringLiteral("tw4"))});
    EXPECT_EQ(manager->sessions().size(), SessionManager::routingCacheLimit);
    EXPECT_EQ(manager->sessionIdForPlatformDelivery(StreamPlatform::twitch, QStringLiteral("tw1")),
              active().sessionId())
        << "once its session left the cache, the event goes to the active session";
}

TEST_F(SessionManagerTest, StartNewSessionClosesTheActiveOneAndOpensAFreshOneWhileLive)
{
    apply({live(StreamPlatform::twitch, QStringLiteral("tw1"))});
    const QString first = active().sessionId();
    // The caller names the session it believes is active. Any other id returns false and leaves
    // the active session alone, so a stale request cannot close a session it was not meant for.
    EXPECT_FALSE(awaitTask(manager->startNewSession(QStringLiteral("session-other"))));
    EXPECT_EQ(active().sessionId(), first);

    changes.clear();
    // No new list is applied here: the manager opens the next session from the connections it
    // already knows.
    EXPECT_TRUE(awaitTask(manager->startNewSession(first)));
    ASSERT_TRUE(manager->activeSession());
    EXPECT_NE(active().sessionId(), first);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_FALSE(changes[0].has_value());
    // Read without flush(), since the closed session is already stored when the awaited call
    // completes.
    const auto closed = repository.stored(first);
    EXPECT_TRUE(closed->endedAt());
    // Turned off although tw1 is still the same broadcast, for which a session closed by going
    // offline would be reopened.
    EXPECT_FALSE(closed->autoResumeAllowed());
}

// A prepared resume waits as a pending id until the next list with a participating connection
// arrives, and then takes precedence over matching by live id.
TEST_F(SessionManagerTest, APreparedResumeReopensTheNewestSessionWhateverItsLiveIds)
{
    const PlatformStream stream(QStringLiteral("st-1"), StreamPlatform::twitch, QStringLiteral("tw1"), std::nullopt,
                                UtcTime::fromMicros(20), UtcTime::fromMicros(30));
    repository.seed(LumoraSession(QStringLiteral("s-old"), UtcTime::fromMicros(1), UtcTime::fromMicros(2)));
    // Automatic resume is off and the only stream is tw1, while the list applied later brings
    // tw-other. Neither could bring this session back, so its return is due to the preparation
    // alone. Both sessions are seeded after initialize(), so the manager has to look them up in
    // the repository.
    repository.seed(LumoraSession(QStringLiteral("s-new"), UtcTime::fromMicros(10), UtcTime::fromMicros(30), false,
                                  {stream}));
    EXPECT_EQ(failureText([&] { awaitTask(manager->prepareClosedSessionResume(QStringLiteral("s-old"))); }),
              QStringLiteral("Bad state: Only the newest Lumora Session can be resumed."));
    EXPECT_EQ(awaitTask(manager->prepareClosedSessionResume(QStringLiteral("s-new"))).sessionId(),
              QStringLiteral("s-new"));
    EXPECT_EQ(awaitTask(manager->prepareClosedSessionResume(QStringLiteral("s-new"))).sessionId(),
              QStringLiteral("s-new"))
        << "preparing the same session twice is allowed";
    // The same call as the first one, now with a different refusal: a waiting session is reported
    // before the question of which session is newest.
    EXPECT_EQ(failureText([&] { awaitTask(manager->prepareClosedSessionResume(QStringLiteral("s-old"))); }),
              QStringLiteral("Bad state: Another historical session is already waiting to resume."));
    EXPECT_EQ(failureText([&] {
                  awaitTask(manager->mergeClosedSessions(QStringLiteral("s-old"), QStringLiteral("s-new")));
              }),
              QStringLiteral("Bad state: A Lumora Session waiting to resume cannot be merged."));

    apply({live(StreamPlatform::twitch, QStringLiteral("tw-other"))});
    EXPECT_EQ(active().sessionId(), QStringLiteral("s-new"));
    // The session was seeded with false, so resuming it by hand also allows automatic resume
    // again.
    EXPECT_TRUE(active().autoResumeAllowed());
    // The pending id is used up by the resume, so it cannot apply to a later list as well.
    EXPECT_FALSE(manager->pendingResumeSessionId());
    ASSERT_EQ(active().platformStreams().size(), 2) << "the other live id opens a stream of its own";
}

TEST_F(SessionManagerTest, MaintenanceRefusals)
{
    apply({live(StreamPlatform::twitch, QStringLiteral("tw1"))});
    const QString activeId = active().sessionId();
    EXPECT_EQ(failureText([&] { awaitTask(manager->prepareClosedSessionResume(activeId)); }),
              QStringLiteral("Bad state: Finish the active Lumora Session before resuming history."));
    // Both ids are the active session, so this also fixes the order of the checks: merging into
    // itself is refused before the active session is considered.
    EXPECT_EQ(failureText([&] { awaitTask(manager->mergeClosedSessions(activeId, activeId)); }),
              QStringLiteral("Invalid argument(s): Cannot merge a session into itself."));
    // No session "a" exists, yet the message is about the active one: that rule is checked before
    // the source is looked up.
    EXPECT_EQ(failureText([&] { awaitTask(manager->mergeClosedSessions(QStringLiteral("a"), activeId)); }),
              QStringLiteral("Bad state: The active Lumora Session cannot be merged."));
    EXPECT_EQ(failureText([&] { awaitTask(manager->deleteClosedSession(activeId)); }),
              QStringLiteral("Bad state: An active or pending Lumora Session cannot be deleted."));
    EXPECT_EQ(failureText([&] {
                  awaitTask(manager->mergeClosedSessions(QStringLiteral("a"), QStringLiteral("b")));
              }),
              QStringLiteral("Bad state: Session not found."));
    EXPECT_EQ(failureText([&] { awaitTask(manager->deleteClosedSession(QStringLiteral("missing"))); }),
              QStringLiteral("Bad state: Session not found."))
        << "the repository's refusal reaches the caller";

    // While one maintenance operation runs, every other one is refused.
    repository.seed(LumoraSession(QStringLiteral("s-a"), UtcTime::fromMicros(1), UtcTime::fromMicros(2)));
    repository.seed(LumoraSession(QStringLiteral("s-b"), UtcTime::fromMicros(3), UtcTime::fromMicros(4)));
    repository.delayMerge(1s);
    // Not awaited: the merge is left waiting on the clock inside the repository, which keeps
    // maintenance in progress for the next call.
    auto merging = manager->mergeClosedSessions(QStringLiteral("s-a"), QStringLiteral("s-b"));
    // The id is the right one, so only the running merge can cause this refusal.
    EXPECT_EQ(failureText([&] { awaitTask(manager->startNewSession(activeId)); }),
              QStringLiteral("Bad state: Session maintenance is already in progress."));
    // The merge waits for this second of the virtual clock, so the clock has to move before the
    // task is awaited.
    clock.advance(1s);
    awaitTask(std::move(merging));
}

TEST_F(SessionManagerTest, MergingMovesTheSourceIntoTheTarget)
{
    const PlatformStream early(QStringLiteral("st-1"), StreamPlatform::twitch, QStringLiteral("a"), std::nullopt,
                               UtcTime::fromMicros(100), UtcTime::fromMicros(150));
    const PlatformStream late(QStringLiteral("st-2"), StreamPlatform::kick, QStringLiteral("b"), std::nullopt,
                              UtcTime::fromMicros(300), UtcTime::fromMicros(400));
    repository.seed(LumoraSession(QStringLiteral("s-src"), UtcTime::fromMicros(100), UtcTime::fromMicros(150), true,
                                  {early}));
    repository.seed(LumoraSession(QStringLiteral("s-dst"), UtcTime::fromMicros(300), UtcTime::fromMicros(400), false,
                                  {late}));
    const LumoraSession merged =
        awaitTask(manager->mergeClosedSessions(QStringLiteral("s-src"), QStringLiteral("s-dst")));
    EXPECT_EQ(merged.sessionId(), QStringLiteral("s-dst"));
    // The merged span covers both sessions: the earlier start, 100 of 100 and 300, and the later
    // end, 400 of 150 and 400.
    EXPECT_EQ(merged.startedAt(), UtcTime::fromMicros(100));
    EXPECT_EQ(merged.endedAt(), UtcTime::fromMicros(400));
    // The source allowed automatic resume and the target did not, and the result follows the
    // target.
    EXPECT_FALSE(merged.autoResumeAllowed());
    ASSERT_EQ(merged.platformStreams().size(), 2);
    EXPECT_EQ(merged.platformStreams()[0].streamId(), QStringLiteral("st-1")) << "streams sorted by start";
    EXPECT_FALSE(repository.stored(QStringLiteral("s-src")));
    EXPECT_EQ(manager->sessions().last().sessionId(), QStringLiteral("s-dst")) << "the cache is reloaded";
}

// Two lists arrive while the merge is held. Only the latest is kept for later, so the second
// replaces the first.
TEST_F(SessionManagerTest, AConnectionListDuringMaintenanceIsAppliedOnceAfterIt)
{
    repository.seed(LumoraSession(QStringLiteral("s-a"), UtcTime::fromMicros(1), UtcTime::fromMicros(2)));
    repository.seed(LumoraSession(QStringLiteral("s-b"), UtcTime::fromMicros(3), UtcTime::fromMicros(4)));
    repository.delayMerge(1s);
    auto merging = manager->mergeClosedSessions(QStringLiteral("s-a"), QStringLiteral("s-b"));
    apply({live(StreamPlatform::twitch, QStringLiteral("tw1"))});
    apply({live(StreamPlatform::twitch, QStringLiteral("tw1")), live(StreamPlatform::kick, QStringLiteral("k1"))});
    EXPECT_FALSE(manager->activeSession()) << "deferred while the merge runs";
    clock.advance(1s);
    awaitTask(std::move(merging));
    // Applying both lists would announce twice, first the opening with Twitch and then Kick
    // joining.
    ASSERT_EQ(changes.size(), 1) << "only the newest deferred list is applied";
    EXPECT_EQ(active().platformStreams().size(), 2);
}

// A failed write goes to the error callback and does not undo the session in memory, which stays
// active.
TEST_F(SessionManagerTest, AFailedWriteIsReportedAndTheNextWriteCarriesTheWholeState)
{
    repository.failNextUpsert(std::make_exception_ptr(StateError(QStringLiteral("disk full"))));
    apply({live(StreamPlatform::twitch, QStringLiteral("tw1"))});
    flush();
    ASSERT_EQ(writeErrors.size(), 1);
    const QString sessionId = active().sessionId();
    EXPECT_FALSE(repository.stored(sessionId));
    // Only Kick is new in this list, but the write carries Twitch too. That is how the state lost
    // with the failed write reaches the repository without a retry.
    apply({live(StreamPlatform::twitch, QStringLiteral("tw1")), live(StreamPlatform::kick, QStringLiteral("k1"))});
    flush();
    ASSERT_TRUE(repository.stored(sessionId));
    EXPECT_EQ(repository.stored(sessionId)->platformStreams().size(), 2);
}

} // namespace

// Lifetime: a maintenance coroutine that resumes after its manager was
// deleted fails without touching it (run under the sanitizer build).
TEST_F(SessionManagerTest, DeletedDuringTheCacheReloadTheDeletionFailsWithoutTouchingIt)
{
    repository.seed(LumoraSession(QStringLiteral("s-a"), UtcTime::fromMicros(1), UtcTime::fromMicros(2)));
    repository.seed(LumoraSession(QStringLiteral("s-b"), UtcTime::fromMicros(3), UtcTime::fromMicros(4)));
    // Holds the deletion in its second half: the session is already gone from the repository while
    // the reload of the cache waits in page().
    repository.delayPage(1s);
    auto deleting = manager->deleteClosedSession(QStringLiteral("s-a"));
    // Waits until the deletion has reached the repository, so that the manager is deleted during
    // the reload and not before it.
    ASSERT_TRUE(waitUntil([&] { return !repository.stored(QStringLiteral("s-a")); }));
    manager.reset();
    clock.advance(1s);
    // The caller gets a failure although the session stays deleted. The coroutine must notice on
    // resuming that its manager is gone and throw before using a member.
    EXPECT_EQ(failureText([&] { awaitTask(std::move(deleting)); }),
              QStringLiteral("Bad state: The session manager was disposed."));
}

TEST_F(SessionManagerTest, DeletedWhilePruningWaitsForWritesThePruneFailsWithoutTouchingIt)
{
    apply({live(StreamPlatform::twitch, QStringLiteral("tw1"))});
    // No delay is needed here: the write caused by the list above is still to be awaited when the
    // manager is deleted on the next line.
    auto pruning = manager->pruneOldHistory();
    manager.reset();
    EXPECT_EQ(failureText([&] { awaitTask(std::move(pruning)); }),
              QStringLiteral("Bad state: The session manager was disposed."));
}
