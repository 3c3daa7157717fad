/*
 * Runs the session repository against a real SQLite file and checks what it stores, pages, trims,
 * merges and deletes. The fixture opens the database in a scratch folder and builds a session and
 * an event repository over it. Tests write through these, while the raw SQL helpers reach the same
 * file by its path, to plant rows or look at tables directly. A virtual clock makes update stamps
 * predictable, and a statement log lets a test count the queries behind a call.
 */
#include "core/sessions/data/sqlite_session_repository.h"

#include "core/events/data/sqlite_event_repository.h"

#include "../../storage/storage_test_support.h"
#include "../../storage/stored_events.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

UtcTime at(qint64 seconds) { return UtcTime::fromMicros(seconds * 1'000'000); }

// The end lies 60 seconds after the start, so a start of 1001 ends at 1061. That end is what makes
// the session closed; the streams passed in may still be open.
LumoraSession closedSession(const QString &id, qint64 startSeconds, QList<PlatformStream> streams = {})
{
    return LumoraSession(id, at(startSeconds), at(startSeconds + 60), true, std::move(streams));
}

class SqliteSessionRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = openLumora(folder.file(), statementLog.observing());
        sessions = std::make_unique<SqliteSessionRepository>(*database, clock);
        events = std::make_unique<SqliteEventRepository>(*database);
    }
    // Closing is awaited before the members are destroyed. They go in reverse order of
    // declaration: the statement log first, the scratch folder last.
    void TearDown() override { awaitTask(database->close()); }

    void upsert(const LumoraSession &session) { awaitTask(sessions->upsert(session)); }
    std::optional<LumoraSession> find(const QString &id) { return awaitTask(sessions->findById(id)); }
    // Reads column n of the first row, so the query must name its value n and return at least one
    // row.
    qint64 count(const QString &sql) { return rawSelect(folder.file(), sql).first().integer(u"n"); }
    // Counts logged statements by their exact opening text, which has to match the repository's
    // SQL. Tests also call it with the result ignored, to discard what was logged before.
    int streamQueriesSinceLastCheck()
    {
        return statementLog.takeCount(
            [](const QString &sql) { return sql.startsWith(QLatin1String("SELECT * FROM platform_streams")); });
    }

    // Rows of every kind that hang on the session and its events.
    void addDependents(const QString &sessionId, qint64 firstSequence)
    {
        // The events take firstSequence and the number after it, so calls within one test need
        // starts at least two apart. The SQL below refers to them as event-N: a start of 3 hides
        // event-3 and marks event-4 as important.
        awaitTask(events->append(storedEvent({.sequence = firstSequence, .sessionId = sessionId})));
        awaitTask(events->append(storedEvent({.sequence = firstSequence + 1, .sessionId = sessionId})));
        // Repeated calls share widget w1, so its insert ignores a duplicate. Marker and recovery
        // ids contain the session id and stay distinct between sessions.
        rawExecute(folder.file(),
                   QStringLiteral(
                       "INSERT OR IGNORE INTO widget_instances VALUES ('w1', 'chat', 'Chat', '{}', 1, '{}', 1, 1);"
                       "INSERT INTO message_moderation_states VALUES ('event-%2', 'hidden', 1);"
                       "INSERT INTO important_message_states VALUES ('event-%3', 1);"
                       "INSERT INTO stream_markers (marker_id, session_id, captured_at_us, marked_at_us, "
                       "created_at_us, updated_at_us) VALUES ('marker-%1', '%1', 1, 1, 1, 1);"
                       "INSERT INTO stream_marker_platform_offsets VALUES ('marker-%1', 'stream-%1', 'twitch', "
                       "NULL, 5);"
                       "INSERT INTO widget_state_resets VALUES ('w1', '%1', 3, 1);"
                       "INSERT INTO workspace_recovery VALUES ('recovery-%1', '%1', '[]', 1, 1);")
                       .arg(sessionId)
                       .arg(firstSequence)
                       .arg(firstSequence + 1));
    }
    // Every row that points at a session or an event that does not exist.
    QStringList orphans()
    {
        // SQLite's foreign_key_check returns a row for each violated reference, naming the child
        // table. An empty list means that no reference dangles, and a failure prints the tables
        // concerned.
        QStringList found;
        for (const SqliteRow &row : rawSelect(folder.file(), QStringLiteral("PRAGMA foreign_key_check")))
            found.append(row.text(u"table"));
        return found;
    }

    ScratchFolder folder;
    VirtualClock clock;
    std::unique_ptr<LumoraDatabase> database;
    std::unique_ptr<SqliteSessionRepository> sessions;
    std::unique_ptr<SqliteEventRepository> events;

private:
    StatementLog statementLog;
};

TEST_F(SqliteSessionRepositoryTest, SessionWithItsStreamsReadsBack)
{
    // Stream b goes in first but starts at 120, after a at 100, so a must come back first. The
    // media start of b is 90, which shows that the order follows startedAt and not mediaStartedAt.
    const LumoraSession session(
        QStringLiteral("session-1"), at(100), std::nullopt, false,
        {PlatformStream(QStringLiteral("stream-b"), StreamPlatform::youtube, QStringLiteral("yt-live"), at(90), at(120)),
         PlatformStream(QStringLiteral("stream-a"), StreamPlatform::twitch, std::nullopt, std::nullopt, at(100),
                        at(110))});
    upsert(session);

    const std::optional<LumoraSession> read = find(QStringLiteral("session-1"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->startedAt(), at(100));
    EXPECT_FALSE(read->endedAt().has_value());
    EXPECT_FALSE(read->autoResumeAllowed());
    ASSERT_EQ(read->platformStreams().size(), 2);
    const PlatformStream &first = read->platformStreams().at(0); // oldest start first
    EXPECT_EQ(first.streamId(), QStringLiteral("stream-a"));
    EXPECT_EQ(first.platform(), StreamPlatform::twitch);
    EXPECT_FALSE(first.liveSessionId().has_value());
    EXPECT_FALSE(first.mediaStartedAt().has_value());
    EXPECT_EQ(first.endedAt(), at(110));
    const PlatformStream &second = read->platformStreams().at(1);
    EXPECT_EQ(second.liveSessionId(), QStringLiteral("yt-live"));
    EXPECT_EQ(second.mediaStartedAt(), at(90));
    EXPECT_TRUE(second.isOpen());
    EXPECT_EQ(count(QStringLiteral("SELECT updated_at_us AS n FROM lumora_sessions")), clock.now().micros());

    EXPECT_FALSE(find(QStringLiteral("session-missing")).has_value());
}

TEST_F(SqliteSessionRepositoryTest, UpsertReplacesTheStoredStreams)
{
    const PlatformStream a(QStringLiteral("stream-a"), StreamPlatform::twitch, QStringLiteral("t"), std::nullopt, at(1));
    const PlatformStream b(QStringLiteral("stream-b"), StreamPlatform::kick, QStringLiteral("k"), std::nullopt, at(2));
    upsert(LumoraSession(QStringLiteral("s"), at(1), std::nullopt, true, {a, b}));
    // Moving the clock makes the second stamp differ from the first, so the last check fails if an
    // update leaves updated_at_us alone.
    clock.advance(5s);
    // Stream a is absent from this list, so its row has to go: an upsert takes the list as the
    // full set. The row count below would also reveal a leftover that reading had skipped.
    upsert(LumoraSession(QStringLiteral("s"), at(1), at(9), true, {b}));

    const LumoraSession read = *find(QStringLiteral("s"));
    EXPECT_EQ(read.endedAt(), at(9));
    ASSERT_EQ(read.platformStreams().size(), 1);
    EXPECT_EQ(read.platformStreams().first().streamId(), QStringLiteral("stream-b"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM platform_streams")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT updated_at_us AS n FROM lumora_sessions")), clock.now().micros());
}

TEST_F(SqliteSessionRepositoryTest, StreamsOfUnknownPlatformsAreLeftOut)
{
    upsert(closedSession(QStringLiteral("s"), 10,
                         {PlatformStream(QStringLiteral("x"), StreamPlatform::twitch, std::nullopt, std::nullopt, at(10)),
                          PlatformStream(QStringLiteral("y"), StreamPlatform::kick, std::nullopt, std::nullopt, at(11))}));
    upsert(closedSession(QStringLiteral("empty"), 5));
    // Raw SQL plants a platform name that the repository does not know. Reading must skip stream x
    // and still return y instead of failing the whole session.
    rawExecute(folder.file(), QStringLiteral("UPDATE platform_streams SET platform = 'mixer' WHERE stream_id = 'x'"));
    const LumoraSession read = *find(QStringLiteral("s"));
    ASSERT_EQ(read.platformStreams().size(), 1);
    EXPECT_EQ(read.platformStreams().first().streamId(), QStringLiteral("y"));
    EXPECT_TRUE(find(QStringLiteral("empty"))->platformStreams().isEmpty());
}

TEST_F(SqliteSessionRepositoryTest, PagesGoNewestFirstInTwoQueries)
{
    for (int i = 1; i <= 5; ++i) {
        upsert(closedSession(QStringLiteral("s%1").arg(i), i * 100,
                             {PlatformStream(QStringLiteral("p%1").arg(i), StreamPlatform::tiktok, std::nullopt,
                                             std::nullopt, at(i * 100))}));
    }
    // Drops the statements logged during setup, so the next count covers the page call alone.
    streamQueriesSinceLastCheck();
    const QList<LumoraSession> first = awaitTask(sessions->page(2));
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first.at(0).sessionId(), QStringLiteral("s5"));
    EXPECT_EQ(first.at(1).sessionId(), QStringLiteral("s4"));
    EXPECT_EQ(first.at(1).platformStreams().first().streamId(), QStringLiteral("p4"));
    // One query fetches the streams of both sessions; loading them session by session would give
    // 2.
    EXPECT_EQ(streamQueriesSinceLastCheck(), 1);

    // The start of the last session seen serves as the cursor and is itself excluded: before 400
    // there remain s3, s2 and s1, so s4 does not repeat.
    const QList<LumoraSession> next = awaitTask(sessions->page(10, first.at(1).startedAt().micros()));
    ASSERT_EQ(next.size(), 3);
    EXPECT_EQ(next.at(0).sessionId(), QStringLiteral("s3"));
    EXPECT_EQ(next.at(2).sessionId(), QStringLiteral("s1"));

    streamQueriesSinceLastCheck();
    // Nothing starts before 50, and with no sessions on the page the stream query is not sent.
    EXPECT_TRUE(awaitTask(sessions->page(10, at(50).micros())).isEmpty());
    EXPECT_EQ(streamQueriesSinceLastCheck(), 0);
}

TEST_F(SqliteSessionRepositoryTest, HistoryKeepsThirtySessionsAndLeavesNoOrphans)
{
    // The open session is the oldest by start: it still stays.
    upsert(LumoraSession(QStringLiteral("open"), at(1), std::nullopt, true,
                         {PlatformStream(QStringLiteral("stream-open"), StreamPlatform::twitch, std::nullopt,
                                         std::nullopt, at(1))}));
    addDependents(QStringLiteral("open"), 1);
    // With the open session this makes 31 sessions against a limit of 30, so the last upsert
    // trims. Event sequences run from 20 and 21 up to 310 and 311, clear of the open session's 1
    // and 2.
    for (int i = 1; i <= 30; ++i) {
        const QString id = QStringLiteral("closed-%1").arg(i, 2, 10, QLatin1Char('0'));
        upsert(closedSession(id, 1000 + i,
                             {PlatformStream(QStringLiteral("stream-") + id, StreamPlatform::kick, std::nullopt,
                                             std::nullopt, at(1000 + i))}));
        addDependents(id, 10 * i + 10);
    }
    // The 31st write dropped the oldest closed session and everything of it.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM lumora_sessions")), 30);
    EXPECT_FALSE(find(QStringLiteral("closed-01")).has_value());
    EXPECT_TRUE(find(QStringLiteral("open")).has_value());
    EXPECT_TRUE(find(QStringLiteral("closed-02")).has_value());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM unified_events WHERE session_id = 'closed-01'")), 0);
    // Thirty sessions with two events each leave 60. The tables counted below get one row per
    // session, hence 30.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM unified_events")), 60);
    EXPECT_EQ(orphans(), QStringList());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM stream_markers")), 30);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM message_moderation_states")), 30);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM workspace_recovery")), 30);

    // Among equal starts the greater id is kept.
    rawExecute(folder.file(), QStringLiteral("INSERT INTO lumora_sessions (session_id, started_at_us, ended_at_us, "
                                             "updated_at_us) VALUES ('tie-a', %1, %2, 1), ('tie-b', %1, %2, 1)")
                                  .arg(at(1002).micros())
                                  .arg(at(1003).micros()));
    // The raw insert did not trim, so 32 sessions are stored now. The open one and closed-30 down
    // to closed-03 fill 29 places. closed-02, tie-a and tie-b all start at 1002 and compete for
    // the last place, which goes to tie-b as the greatest id.
    awaitTask(sessions->trimHistory());
    EXPECT_TRUE(find(QStringLiteral("tie-b")).has_value());
    EXPECT_FALSE(find(QStringLiteral("tie-a")).has_value());
    EXPECT_FALSE(find(QStringLiteral("closed-02")).has_value());
    EXPECT_TRUE(find(QStringLiteral("closed-03")).has_value());
    EXPECT_EQ(orphans(), QStringList());
}

TEST_F(SqliteSessionRepositoryTest, OpenSessionsAreKeptFirst)
{
    for (int i = 1; i <= 31; ++i)
        upsert(LumoraSession(QStringLiteral("open-%1").arg(i), at(i), std::nullopt));
    // This session starts later than the others, yet 30 open ones fill the limit. It is trimmed by
    // the same upsert that stored it, so a successful write does not guarantee that the session
    // can be read back.
    upsert(closedSession(QStringLiteral("newest-closed"), 9999));
    EXPECT_FALSE(find(QStringLiteral("newest-closed")).has_value());
    EXPECT_FALSE(find(QStringLiteral("open-1")).has_value()); // more than 30 open: the oldest open goes
    EXPECT_TRUE(find(QStringLiteral("open-2")).has_value());
}

TEST_F(SqliteSessionRepositoryTest, ClosingUnfinishedSessionsLeavesClosedOnesAlone)
{
    upsert(LumoraSession(QStringLiteral("open"), at(10), std::nullopt, true,
                         {PlatformStream(QStringLiteral("a"), StreamPlatform::twitch, std::nullopt, std::nullopt, at(10)),
                          PlatformStream(QStringLiteral("b"), StreamPlatform::kick, std::nullopt, std::nullopt, at(11),
                                         at(12))}));
    upsert(LumoraSession(QStringLiteral("closed"), at(1), at(5), false,
                         {PlatformStream(QStringLiteral("c"), StreamPlatform::tiktok, std::nullopt, std::nullopt, at(1))}));
    // Only missing ends are filled in: stream a was still running and gets 50, while b keeps its
    // end of 12.
    awaitTask(sessions->closeUnfinishedSessions(at(50)));

    const LumoraSession open = *find(QStringLiteral("open"));
    EXPECT_EQ(open.endedAt(), at(50));
    EXPECT_EQ(open.platformStreams().at(0).endedAt(), at(50));
    EXPECT_EQ(open.platformStreams().at(1).endedAt(), at(12));
    const LumoraSession closed = *find(QStringLiteral("closed"));
    EXPECT_EQ(closed.endedAt(), at(5));
    EXPECT_FALSE(closed.platformStreams().at(0).endedAt().has_value()); // a closed session's stream is not touched
}

TEST_F(SqliteSessionRepositoryTest, MergeMovesEverythingIntoTheTarget)
{
    upsert(LumoraSession(QStringLiteral("target"), at(100), at(200), true,
                         {PlatformStream(QStringLiteral("t1"), StreamPlatform::twitch, std::nullopt, std::nullopt, at(100))}));
    // The source spans 50 to 300 and the target 100 to 200, so both limits of the merged session
    // must come from the source. Its auto-resume flag is false and must win over the target's
    // true.
    upsert(LumoraSession(QStringLiteral("source"), at(50), at(300), false,
                         {PlatformStream(QStringLiteral("s1"), StreamPlatform::kick, std::nullopt, std::nullopt, at(50))}));
    addDependents(QStringLiteral("target"), 1);
    addDependents(QStringLiteral("source"), 3);
    clock.advance(1h);
    awaitTask(sessions->merge(QStringLiteral("source"), QStringLiteral("target")));

    EXPECT_FALSE(find(QStringLiteral("source")).has_value());
    const LumoraSession merged = *find(QStringLiteral("target"));
    EXPECT_EQ(merged.startedAt(), at(50));
    EXPECT_EQ(merged.endedAt(), at(300));
    EXPECT_FALSE(merged.autoResumeAllowed());
    ASSERT_EQ(merged.platformStreams().size(), 2);
    EXPECT_EQ(merged.platformStreams().at(0).streamId(), QStringLiteral("s1"));
    const QList<UnifiedEvent> page = awaitTask(events->pageForSession(QStringLiteral("target"), 10));
    ASSERT_EQ(page.size(), 4);
    EXPECT_EQ(page.first().sequence(), 1); // interleaved by sequence
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM stream_markers WHERE session_id = 'target'")), 2);
    // One session is left, so this reads the target's stamp, which must show the time after the
    // one-hour advance.
    EXPECT_EQ(count(QStringLiteral("SELECT updated_at_us AS n FROM lumora_sessions")), clock.now().micros());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM lumora_sessions WHERE session_id = 'source'")), 0);
    // A dependent row that still pointed at the removed source would be listed here.
    EXPECT_EQ(orphans(), QStringList());
}

TEST_F(SqliteSessionRepositoryTest, MergeRefusals)
{
    upsert(closedSession(QStringLiteral("done"), 10));
    upsert(LumoraSession(QStringLiteral("live"), at(20), std::nullopt));
    // Turns the outcome into text, so a merge that goes through shows up as "merged" in the
    // comparison. Exceptions of other types are not caught here.
    const auto mergeError = [&](const QString &source, const QString &target) -> QString {
        try {
            awaitTask(sessions->merge(source, target));
        } catch (const LumoraException &error) {
            return error.toString();
        }
        return QStringLiteral("merged");
    };
    // Session done exists and is closed, so the equal ids alone cause this refusal. It is an
    // argument error, while the next two are state errors.
    EXPECT_EQ(mergeError(QStringLiteral("done"), QStringLiteral("done")),
              QStringLiteral("Invalid argument(s): Cannot merge a session into itself."));
    EXPECT_EQ(mergeError(QStringLiteral("done"), QStringLiteral("missing")),
              QStringLiteral("Bad state: Both sessions must exist before merge."));
    EXPECT_EQ(mergeError(QStringLiteral("live"), QStringLiteral("done")),
              QStringLiteral("Bad state: Only completed sessions can be merged."));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM lumora_sessions")), 2);
}

TEST_F(SqliteSessionRepositoryTest, DeleteRemovesAClosedSessionWithEverythingOfIt)
{
    upsert(closedSession(QStringLiteral("old"), 10,
                         {PlatformStream(QStringLiteral("o"), StreamPlatform::twitch, std::nullopt, std::nullopt, at(10))}));
    upsert(closedSession(QStringLiteral("kept"), 20));
    upsert(LumoraSession(QStringLiteral("live"), at(30), std::nullopt));
    // Two events per session give 6 in total. Those of kept and live show whether a delete reaches
    // into other sessions.
    addDependents(QStringLiteral("old"), 1);
    addDependents(QStringLiteral("kept"), 3);
    addDependents(QStringLiteral("live"), 5);

    const auto deleteError = [&](const QString &id) -> QString {
        try {
            awaitTask(sessions->deleteById(id));
        } catch (const LumoraException &error) {
            return error.toString();
        }
        return QStringLiteral("deleted");
    };
    EXPECT_EQ(deleteError(QStringLiteral("live")), QStringLiteral("Bad state: An active session cannot be deleted."));
    EXPECT_EQ(deleteError(QStringLiteral("missing")), QStringLiteral("Bad state: Session not found."));
    // Checked before the successful delete, since refused ones must leave the rows in place.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM unified_events")), 6);

    EXPECT_EQ(deleteError(QStringLiteral("old")), QStringLiteral("deleted"));
    EXPECT_FALSE(find(QStringLiteral("old")).has_value());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM unified_events")), 4);
    // Only old was stored with a stream, so none remains. The offsets had one row for each of the
    // three sessions and drop to 2.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM platform_streams")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM stream_marker_platform_offsets")), 2);
    EXPECT_EQ(orphans(), QStringList());
}

} // namespace
