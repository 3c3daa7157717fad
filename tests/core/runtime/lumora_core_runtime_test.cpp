/*
 * Drives the whole core runtime from scripted Twitch and Kick connectors to the database and the
 * event bus. The tests check that each distinct event is numbered, stored once and published in
 * the same order, and that sessions open, split, close and resume as broadcasts change. Others
 * cover refused writes, restarts, message marks and an orderly shutdown. Connector calls only
 * queue the events, so settle() or stopRuntime() must come before the stored and published lists
 * are compared; session state, in contrast, is read directly after goLive() and goOffline().
 */
#include "core_runtime_fixture.h"

#include "core/common/lumora_exception.h"
#include "core/live/application/message_importance_controller.h"
#include "core/live/application/message_moderation_controller.h"
#include "core/sessions/application/session_manager.h"
#include "support/test_events.h"

#include <QSet>

#include <random>

using namespace std::chrono_literals;

namespace {

QList<qint64> sequencesOf(const QList<UnifiedEvent> &list)
{
    QList<qint64> sequences;
    for (const auto &event : list)
        sequences.append(event.sequence());
    return sequences;
}

QStringList idsOf(const QList<UnifiedEvent> &list)
{
    QStringList ids;
    for (const auto &event : list)
        ids.append(event.eventId());
    return ids;
}

// The text is derived from the id. The live id names the broadcast an event belongs to and decides
// its session; it is empty for an event outside any broadcast.
NormalizedPlatformEvent chat(StreamPlatform platform, const QString &id, std::optional<QString> live)
{
    return test_events::chat(platform, id, QStringLiteral("text of %1").arg(id), std::move(live));
}

using LumoraCoreRuntimeTest = CoreRuntimeFixture;

TEST_F(LumoraCoreRuntimeTest, EventsComeOutStoredNumberedPublishedAndGroupedIntoSessions)
{
    startRuntime();
    twitch->goLive(QStringLiteral("tw1"));
    kick->goLive(QStringLiteral("k1"));
    const auto firstSession = runtime->sessionManager().activeSessionId();
    ASSERT_TRUE(firstSession) << "a platform went live: a new session";

    twitch->emitEvent(chat(StreamPlatform::twitch, QStringLiteral("a1"), QStringLiteral("tw1")));
    kick->emitEvent(chat(StreamPlatform::kick, QStringLiteral("a2"), QStringLiteral("k1")));
    twitch->goLive(QStringLiteral("tw2")); // Twitch restarts while Kick goes on: only its stream splits
    twitch->emitEvent(chat(StreamPlatform::twitch, QStringLiteral("a3"), QStringLiteral("tw2")));
    // Carries the id of the broadcast that has already been replaced, as a delayed delivery would.
    twitch->emitEvent(chat(StreamPlatform::twitch, QStringLiteral("a4-late"), QStringLiteral("tw1")));
    settle();
    EXPECT_EQ(runtime->sessionManager().activeSessionId(), firstSession);

    twitch->goOffline();
    kick->goOffline(); // both gone: the session closes, resumable
    EXPECT_FALSE(runtime->sessionManager().activeSession());
    // Sent while no session is open and without a live id, so it is stored and published but
    // belongs to no session.
    kick->emitEvent(chat(StreamPlatform::kick, QStringLiteral("a5-offline"), std::nullopt));
    twitch->goLive(QStringLiteral("tw2")); // the same broadcast comes back: resumed under the old id
    EXPECT_EQ(runtime->sessionManager().activeSessionId(), firstSession);
    twitch->emitEvent(chat(StreamPlatform::twitch, QStringLiteral("a6"), QStringLiteral("tw2")));

    clock.advance(1h);
    // Kick is still offline, so Twitch alone makes up all live platforms. The earlier switch to
    // tw2 opened no session because Kick was still live in the current one.
    twitch->goLive(QStringLiteral("tw3")); // every live platform reports a new broadcast: a new session
    const auto secondSession = runtime->sessionManager().activeSessionId();
    ASSERT_TRUE(secondSession);
    EXPECT_NE(secondSession, firstSession);
    twitch->emitEvent(chat(StreamPlatform::twitch, QStringLiteral("a7"), QStringLiteral("tw3")));
    twitch->emitEvent(chat(StreamPlatform::twitch, QStringLiteral("a8-late"), QStringLiteral("tw2")));
    settle();

    const QList<UnifiedEvent> stored = storedEvents();
    EXPECT_EQ(sequencesOf(stored), (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Compared by the runtime's own event ids, which exist only once an event has been processed.
    EXPECT_EQ(idsOf(published), idsOf(stored)) << "published in the order stored";
    QStringList emitted;
    QList<std::optional<QString>> routed;
    for (const auto &event : stored) {
        emitted.append(*event.platformEventId());
        routed.append(event.sessionId());
    }
    EXPECT_EQ(emitted, (QStringList{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3"),
                                    QStringLiteral("a4-late"), QStringLiteral("a5-offline"), QStringLiteral("a6"),
                                    QStringLiteral("a7"), QStringLiteral("a8-late")}));
    // The list follows a1 to a8: only a5-offline has no session, and a8-late goes back to the
    // first session although the second is active, because tw2 belonged to the first.
    EXPECT_EQ(routed, (QList<std::optional<QString>>{firstSession, firstSession, firstSession, firstSession,
                                                     std::nullopt, firstSession, secondSession, firstSession}))
        << "late events of a past broadcast reach its session; without a session an event has none";

    const QList<LumoraSession> history = storedSessions();
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].sessionId(), *firstSession);
    EXPECT_TRUE(history[0].endedAt());
    EXPECT_FALSE(history[0].autoResumeAllowed()) << "ended by a new broadcast";
    QStringList liveIds;
    for (const auto &stream : history[0].platformStreams())
        liveIds.append(stream.liveSessionId().value_or(QString()));
    // Three streams, not four: tw2 went live twice, but resuming it continued its existing entry.
    EXPECT_EQ(liveIds, (QStringList{QStringLiteral("tw1"), QStringLiteral("k1"), QStringLiteral("tw2")}));
    // The second session is still open because the runtime has not been stopped.
    EXPECT_FALSE(history[1].endedAt());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(LumoraCoreRuntimeTest, TenThousandEventsWithRepeatsAndConnectionChangesAreStoredOnceInOrder)
{
    startRuntime();
    // A fixed seed repeats the same run each time, so a failure can be reproduced.
    std::mt19937 random(20240501);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    QList<NormalizedPlatformEvent> delivered; // distinct deliveries, in emit order
    QSet<QString> distinctIds;
    int liveCounter = 0;
    // These two mirror what the connectors were last told, so each new event can carry the id of
    // the broadcast that is live on its platform.
    std::optional<QString> twitchLive = QStringLiteral("tw-0");
    std::optional<QString> kickLive;
    twitch->goLive(*twitchLive);
    for (int i = 0; i < 10'000; ++i) {
        // One roll decides the connection change: below 0.002 Twitch restarts, about 20 times in
        // 10,000 rounds; from there to 0.012 Kick is switched on or off, about 100 times; above
        // that nothing changes.
        const double roll = chance(random);
        // Twitch restarts rarely: each restart without Kick live opens a new
        // session, and the history keeps only the newest sessions' events.
        if (roll < 0.002) {
            twitchLive = QStringLiteral("tw-%1").arg(++liveCounter);
            twitch->goLive(*twitchLive);
        } else if (roll < 0.012) {
            if (kickLive) {
                kick->goOffline();
                kickLive.reset();
            } else {
                // Both platforms share the counter, so no live id is used twice.
                kickLive = QStringLiteral("k-%1").arg(++liveCounter);
                kick->goLive(*kickLive);
            }
        }
        // About a fifth of the rounds repeat one of the latest 50 distinct events: with 200
        // delivered, the pick falls on index 150 to 199, with 10 on index 0 to 9. The list must
        // not be empty, or the range would end at -1.
        if (!delivered.isEmpty() && chance(random) < 0.2) {
            // A repeated delivery of an earlier event, as a reconnect replays it.
            std::uniform_int_distribution<qsizetype> pick(std::max<qsizetype>(0, delivered.size() - 50),
                                                          delivered.size() - 1);
            const NormalizedPlatformEvent &again = delivered[pick(random)];
            (again.platform() == StreamPlatform::twitch ? twitch : kick)->emitEvent(again);
            // Skips the bookkeeping below, so delivered holds each event once. The round's number
            // is then missing from the ids, which need only be distinct.
            continue;
        }
        // The second roll is made only while Kick is live, so the random sequence depends on the
        // connection state. An event goes to Kick in about 30 percent of those rounds.
        const bool onKick = kickLive && chance(random) < 0.3;
        const QString id = QStringLiteral("m-%1").arg(i);
        const auto event = chat(onKick ? StreamPlatform::kick : StreamPlatform::twitch, id,
                                onKick ? kickLive : twitchLive);
        delivered.append(event);
        distinctIds.insert(id);
        (onKick ? kick : twitch)->emitEvent(event);
    }
    // Nothing is awaited inside the loop, so the runtime has to work through a long queue here.
    settle();
    QSet<QString> sessionsUsed;
    // Events without a session share one empty entry.
    for (const auto &event : published)
        sessionsUsed.insert(event.sessionId().value_or(QString()));
    // A precondition of the test rather than a result: trimming a session from the history removes
    // its events, and the counts below would then be wrong for that reason alone.
    ASSERT_LT(sessionsUsed.size(), SessionRepository::keptSessions) << "no session was trimmed from the history";

    const QList<UnifiedEvent> stored = storedEvents();
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(stored.size(), delivered.size()) << "every distinct delivery stored exactly once";
    QSet<QString> storedIds;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        storedIds.insert(*stored[i].platformEventId());
        EXPECT_EQ(stored[i].sequence(), i + 1) << "sequences without gaps";
        EXPECT_EQ(*stored[i].platformEventId(), *delivered[i].platformEventId()) << "stored in emit order";
        // One wrong position usually shifts all that follow, so the loop ends at the first instead
        // of reporting thousands of failures.
        if (stored[i].sequence() != i + 1 || *stored[i].platformEventId() != *delivered[i].platformEventId())
            break;
    }
    // Compares the full sets, independently of order.
    EXPECT_EQ(storedIds, distinctIds);
    EXPECT_EQ(idsOf(published), idsOf(stored)) << "bus order equals store order";
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(LumoraCoreRuntimeTest, ARepeatQueuedRightBehindItsOriginalIsRecognised)
{
    startRuntime();
    twitch->goLive(QStringLiteral("tw1"));
    const auto message = chat(StreamPlatform::twitch, QStringLiteral("twice"), QStringLiteral("tw1"));
    // All queued before the first is stored: each lookup must still see the writes before it.
    twitch->emitEvent(message);
    twitch->emitEvent(message);
    twitch->emitEvent(chat(StreamPlatform::twitch, QStringLiteral("after"), QStringLiteral("tw1")));
    twitch->emitEvent(message);
    settle();
    // Four deliveries, two distinct: "twice" gets 1 and "after" gets 2. A recognised repeat is
    // neither published nor given a number.
    EXPECT_EQ(sequencesOf(published), (QList<qint64>{1, 2}));
    EXPECT_EQ(sequencesOf(storedEvents()), (QList<qint64>{1, 2}));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(LumoraCoreRuntimeTest, ARefusedInsertIsReportedAndStillShownAndTheRoadGoesOn)
{
    // Can be installed before the runtime starts, since the fixture's constructor has already
    // opened the database. ABORT undoes only the refused statement and passes the text on as the
    // error message.
    execute(QStringLiteral("CREATE TRIGGER refuse_event BEFORE INSERT ON unified_events "
                           "WHEN NEW.platform_event_id = 'refuse-me' BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
    startRuntime();
    twitch->goLive(QStringLiteral("tw1"));
    twitch->emitEvent(chat(StreamPlatform::twitch, QStringLiteral("ok-1"), QStringLiteral("tw1")));
    twitch->emitEvent(chat(StreamPlatform::twitch, QStringLiteral("refuse-me"), QStringLiteral("tw1")));
    twitch->emitEvent(chat(StreamPlatform::twitch, QStringLiteral("ok-2"), QStringLiteral("tw1")));
    settle();

    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].source(), CoreRuntimeErrorSource::eventProcessing);
    // An error in processing names the platform of the event that caused it.
    EXPECT_EQ(errors[0].platform(), StreamPlatform::twitch);
    EXPECT_TRUE(errors[0].toString().contains(QStringLiteral("disk says no"))) << qPrintable(errors[0].toString());
    EXPECT_EQ(sequencesOf(published), (QList<qint64>{1, 2, 3})) << "the refused event is shown with its number";
    // The refused event used up number 2, and it is not given out again: ok-2 is stored as 3,
    // which leaves a gap in the table but none on the bus.
    EXPECT_EQ(sequencesOf(storedEvents()), (QList<qint64>{1, 3}));
}

// Events queued while the store is busy go as one group write: a refused
// insert in the middle fails alone (and is shown unstored), and every stored
// event reaches the bus only once the commit that holds it is visible to
// other connections.
TEST_F(LumoraCoreRuntimeTest, ARefusedInsertInsideAGroupFailsAloneAndEventsArePublishedAfterTheirCommit)
{
    execute(QStringLiteral("CREATE TRIGGER refuse_event BEFORE INSERT ON unified_events "
                           "WHEN NEW.platform_event_id = 'refuse-me' BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
    startRuntime();
    QStringList committedWhenPublished;
    // Runs beside the fixture's own subscription and opens a separate connection for each event.
    // Another connection sees only committed rows, so finding the event there proves that its
    // commit came before its publication.
    runtime->eventBus().subscribe(twitch.get(), [&](const UnifiedEvent &event) {
        SqliteConnection reader(database->path(), SqliteConnection::Mode::readOnly, SqliteOptions{});
        const SqliteRows rows = reader.select(QStringLiteral("SELECT event_id FROM unified_events WHERE event_id = ?"),
                                              {event.eventId()});
        if (!rows.isEmpty())
            committedWhenPublished.append(*event.platformEventId());
    });
    twitch->goLive(QStringLiteral("tw1"));
    // The first goes alone; the rest are queued behind its write and go as one group.
    for (const char *id : {"ok-1", "ok-2", "refuse-me", "ok-3", "ok-2"})
        twitch->emitEvent(chat(StreamPlatform::twitch, QString::fromLatin1(id), QStringLiteral("tw1")));
    settle();

    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].toString().contains(QStringLiteral("disk says no"))) << qPrintable(errors[0].toString());
    // The numbers fall to ok-1, ok-2, refuse-me and ok-3 in that order; the second ok-2 is a
    // repeat and gets none. Without number 3, the table is left with 1, 2 and 4.
    EXPECT_EQ(sequencesOf(published), (QList<qint64>{1, 2, 3, 4})) << "the refused event is shown with its number";
    EXPECT_EQ(sequencesOf(storedEvents()), (QList<qint64>{1, 2, 4}));
    // The refused event was published too, but its row was not found, so its id is missing here.
    EXPECT_EQ(committedWhenPublished, (QStringList{"ok-1", "ok-2", "ok-3"}));
}

TEST_F(LumoraCoreRuntimeTest, ARestartContinuesTheSequenceAndTheBroadcast)
{
    startRuntime();
    twitch->goLive(QStringLiteral("tw1"));
    for (int i = 0; i < 3; ++i)
        twitch->emitEvent(chat(StreamPlatform::twitch, QStringLiteral("m%1").arg(i), QStringLiteral("tw1")));
    const auto sessionId = runtime->sessionManager().activeSessionId();
    // Stops as a crash would leave it: queued events and writes finish, the session stays open in the store.
    settle();
    // Destroyed without dispose(), which would have closed the session. The connectors follow the
    // runtime, which points to them.
    runtime.reset();
    twitch.reset();
    kick.reset();
    // Moves the numbers 1 to 3 up to 118 to 120, so a runtime that merely counted the stored rows
    // would continue with 4 and be found out.
    execute(QStringLiteral("UPDATE unified_events SET sequence = sequence + 117"));

    startRuntime();
    EXPECT_FALSE(runtime->sessionManager().activeSession()) << "start-up closed the unfinished session";
    twitch->goLive(QStringLiteral("tw1"));
    EXPECT_EQ(runtime->sessionManager().activeSessionId(), sessionId) << "the same broadcast resumes it";
    twitch->emitEvent(chat(StreamPlatform::twitch, QStringLiteral("after"), QStringLiteral("tw1")));
    settle();
    // Starting again emptied the list, so only the event of the second run is in it.
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(published[0].sequence(), 121) << "numbering goes on after the stored highest, 120";
}

TEST_F(LumoraCoreRuntimeTest, MessageMarksLiveInMemoryWithoutTheirRepositories)
{
    // The marks' repositories still exist in the fixture but are not passed to the runtime.
    startRuntime(false);
    twitch->goLive(QStringLiteral("tw1"));
    twitch->emitEvent(chat(StreamPlatform::twitch, QStringLiteral("m1"), QStringLiteral("tw1")));
    settle();
    // Marks are keyed by the id the runtime gave the event, not by the platform's "m1".
    const QString eventId = published.at(0).eventId();
    awaitTask(runtime->messageModerationController().setDisposition(eventId, MessageModerationDisposition::hidden));
    awaitTask(runtime->messageImportanceController().setImportant(eventId, true));
    EXPECT_TRUE(runtime->messageModerationController().isPubliclySuppressed(eventId));
    EXPECT_TRUE(runtime->messageImportanceController().isImportant(eventId));
    stopRuntime();

    startRuntime(false);
    EXPECT_FALSE(runtime->messageModerationController().isPubliclySuppressed(eventId)) << "gone after a restart";
    EXPECT_FALSE(runtime->messageImportanceController().isImportant(eventId));
    stopRuntime();
    // Asks the repository directly: nothing was written behind the runtime's back.
    EXPECT_TRUE(awaitTask(moderation->all()).isEmpty());
}

TEST_F(LumoraCoreRuntimeTest, MessageMarksPersistWithTheirRepositoriesAndWriteFailuresAreReported)
{
    startRuntime();
    twitch->goLive(QStringLiteral("tw1"));
    twitch->emitEvent(chat(StreamPlatform::twitch, QStringLiteral("m1"), QStringLiteral("tw1")));
    twitch->emitEvent(chat(StreamPlatform::twitch, QStringLiteral("m2"), QStringLiteral("tw1")));
    settle();
    const QString first = published.at(0).eventId();
    const QString second = published.at(1).eventId();
    awaitTask(runtime->messageModerationController().setDisposition(first, MessageModerationDisposition::spoiler));
    awaitTask(runtime->messageImportanceController().setImportant(first, true));
    // The first mark has to be in the table before the trigger exists, or its insert would be
    // refused as well.
    awaitTask(runtime->messageImportanceController().pendingWrites());
    execute(QStringLiteral("CREATE TRIGGER refuse_mark BEFORE INSERT ON important_message_states "
                           "BEGIN SELECT RAISE(ABORT, 'no more marks'); END"));
    // Does not throw although its write is refused; the failure shows up in errors instead.
    awaitTask(runtime->messageImportanceController().setImportant(second, true));
    // Shutting down finishes the outstanding write, so its error has arrived by the next line. The
    // list outlives the runtime and is emptied only at the next start.
    stopRuntime();
    ASSERT_EQ(errors.size(), 1);
    // Failed writes of importance marks are reported under this source as well, and without a
    // platform, since no connector is involved.
    EXPECT_EQ(errors[0].source(), CoreRuntimeErrorSource::moderationPersistence);
    EXPECT_FALSE(errors[0].platform());

    // The new runtime knows only what the tables hold, so this separates the mark that was saved
    // from the one that lived in memory alone.
    startRuntime();
    EXPECT_EQ(runtime->messageModerationController().dispositionFor(first), MessageModerationDisposition::spoiler);
    EXPECT_TRUE(runtime->messageImportanceController().isImportant(first));
    EXPECT_FALSE(runtime->messageImportanceController().isImportant(second)) << "its write failed";
}

TEST_F(LumoraCoreRuntimeTest, DisposeDrainsTheRoadAndLetsTheSessionManagerSeeTheLastStates)
{
    startRuntime();
    twitch->goLive(QStringLiteral("tw1"));
    // No settle() follows, so the events are still waiting when the shutdown begins.
    for (int i = 0; i < 20; ++i)
        twitch->emitEvent(chat(StreamPlatform::twitch, QStringLiteral("q%1").arg(i), QStringLiteral("tw1")));
    bool busClosed = false;
    // Stays at -1 if the bus never closes, which differs from closing with nothing published.
    int publishedWhenClosed = -1;
    // The count is taken inside the signal, because after the shutdown it could no longer show
    // whether the events came before or after the closing.
    QObject::connect(&runtime->eventBus(), &UnifiedEventBus::closed, [&] {
        busClosed = true;
        publishedWhenClosed = static_cast<int>(published.size());
    });
    stopRuntime(); // dispose while events are queued
    EXPECT_TRUE(busClosed);
    EXPECT_EQ(publishedWhenClosed, 20) << "every queued event was stored and published before the bus closed";
    EXPECT_EQ(storedEvents().size(), 20);
    const QList<LumoraSession> history = storedSessions();
    ASSERT_EQ(history.size(), 1);
    // In contrast to a runtime destroyed without dispose(), which leaves its session open in the
    // store.
    EXPECT_TRUE(history[0].endedAt()) << "the disconnect during dispose reached the session manager";
}

} // namespace
