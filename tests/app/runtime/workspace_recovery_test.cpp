/*
 * Checks how the last workspace is saved to a single database row and brought back at the next
 * start. The tests climb in steps: the store and its reading rules, the choice of what a sync
 * writes, rows that a start must discard, and a full restart with scripted connectors. Connection
 * changes trigger a sync, which queues a write, so the tests wait for the pending writes before
 * they look at the row. Many comparisons use a short signature of session, resume flag and sorted
 * platforms, such as s1|true|twitch,youtube.
 */
#include "app/runtime/workspace_recovery.h"

#include "app/runtime/live_workspace_projection.h"
#include "core/common/lumora_exception.h"
#include "core/events/application/event_processor.h"
#include "core/events/application/unified_event_bus.h"
#include "core/platform/application/platform_connection_manager.h"
#include "core/policy/data/sqlite_user_override_repository.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/application/session_manager.h"
#include "support/scripted_platform_connector.h"
#include "support/test_events.h"
#include "workspace_database_fixture.h"

#include <QObject>

#include <chrono>

namespace {

const QString recoveryLiveSession = QStringLiteral("session-live");

// The row as stored, every column as text for comparison.
struct StoredRecoveryRow {
    QString key;
    std::optional<QString> sessionId;
    QString platformsJson;
    qint64 resumeOnReconnect = 0;
    qint64 updatedAtUs = 0;
};

} // namespace

class WorkspaceRecoveryTest : public WorkspaceDatabaseFixture {
protected:
    // Reads the table with plain SQL instead of the store, so a test of the store's write does not
    // lean on its read. The query has no ordering, which is enough while the table holds at most
    // one row.
    std::vector<StoredRecoveryRow> storedRows()
    {
        std::vector<StoredRecoveryRow> rows;
        for (const SqliteRow &row : awaitTask(database->select(QStringLiteral(
                 "SELECT recovery_key, session_id, platforms_json, resume_on_reconnect, updated_at_us FROM workspace_recovery"))))
            rows.push_back({row.text(u"recovery_key"), row.textOrNull(u"session_id"), row.text(u"platforms_json"),
                            row.integer(u"resume_on_reconnect"), row.integer(u"updated_at_us")});
        return rows;
    }
    // Reads through a new store, so the text reflects the database and not what a recovery object
    // remembers. A missing row gives the clear signature, as does a row that reads as no snapshot.
    QString storedSignature()
    {
        WorkspaceRecoveryStore store(*database, clock);
        return workspaceRecoverySignature(awaitTask(store.read()));
    }
    // Bypasses the store, so a test can plant text such as a broken platform list. The insert
    // names no columns, so the values must follow the table's column order; the final 1 is the
    // update time.
    void insertRawRow(const std::optional<QString> &sessionId, const QString &platformsJson, int resume)
    {
        awaitTask(database->execute(QStringLiteral("INSERT INTO workspace_recovery VALUES (?, ?, ?, ?, ?)"),
                                    {WorkspaceRecoveryStore::recoveryKey, sessionId, platformsJson, resume, 1}));
    }
};

TEST_F(WorkspaceRecoveryTest, StoreWritesOneRowWithSortedPlatformNamesAndReadsItBack)
{
    WorkspaceRecoveryStore store(*database, clock);
    // YouTube is given twice and out of order; the stored list has each platform once, sorted by
    // name.
    awaitTask(store.write(WorkspaceRecoverySnapshot(recoveryLiveSession,
                                                    {StreamPlatform::youtube, StreamPlatform::twitch, StreamPlatform::youtube},
                                                    true)));
    std::vector<StoredRecoveryRow> rows = storedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].key, QStringLiteral("last_active_workspace"));
    EXPECT_EQ(rows[0].sessionId, recoveryLiveSession);
    EXPECT_EQ(rows[0].platformsJson, QStringLiteral(R"(["twitch","youtube"])"));
    EXPECT_EQ(rows[0].resumeOnReconnect, 1);
    EXPECT_EQ(rows[0].updatedAtUs, clock.now().micros());

    const std::optional<WorkspaceRecoverySnapshot> read = awaitTask(store.read());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->sessionId(), recoveryLiveSession);
    EXPECT_EQ(read->platforms(), (QList<StreamPlatform>{StreamPlatform::youtube, StreamPlatform::twitch}));
    EXPECT_TRUE(read->resumeOnReconnect());

    // Moves the time so the second write gets a different stamp; the row count of 1 below then
    // shows that it replaced the first row.
    clock.advance(std::chrono::seconds(3));
    awaitTask(store.write(WorkspaceRecoverySnapshot(std::nullopt, {StreamPlatform::kick, StreamPlatform::tiktok}, false)));
    rows = storedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].sessionId, std::nullopt);
    EXPECT_EQ(rows[0].platformsJson, QStringLiteral(R"(["kick","tiktok"])"));
    EXPECT_EQ(rows[0].resumeOnReconnect, 0);
    EXPECT_EQ(rows[0].updatedAtUs, clock.now().micros());

    awaitTask(store.clear());
    EXPECT_TRUE(storedRows().empty());
    EXPECT_FALSE(awaitTask(store.read()));
}

namespace {

struct StoredSnapshotRow {
    const char *name;
    std::optional<QString> sessionId;
    std::optional<QString> platformsJson;
    qint64 resume;
    const char *signature; // "<clear>": reads as none
};

} // namespace

class WorkspaceRecoverySnapshotRead : public ::testing::TestWithParam<StoredSnapshotRow> {};

TEST_P(WorkspaceRecoverySnapshotRead, ReadsTheStoredColumnsByTheirRules)
{
    const StoredSnapshotRow &row = GetParam();
    EXPECT_EQ(workspaceRecoverySignature(WorkspaceRecoverySnapshot::fromStored(row.sessionId, row.platformsJson, row.resume)),
              QString::fromUtf8(row.signature));
}

// A resume flag needs a session: with flag 1 a blank session id makes the whole row read as none,
// while with flag 0 platforms alone are kept. Unknown names and non-text elements are skipped, so
// the list with mixer, 3 and null still gives kick,twitch, but a list with mixer as its sole entry
// and no session leaves nothing to keep. Of the flags tried, 1 reads as true; 0 and 2 read as
// false.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkspaceRecoverySnapshotRead,
    ::testing::Values(
        StoredSnapshotRow{"liveSession", QStringLiteral("s1"), QStringLiteral(R"(["youtube","twitch"])"), 1, "s1|true|twitch,youtube"},
        StoredSnapshotRow{"trimmedSession", QStringLiteral("  s1 "), QStringLiteral(R"(["kick"])"), 0, "s1|false|kick"},
        StoredSnapshotRow{"resumableWithoutSession", QStringLiteral(" "), QStringLiteral(R"(["twitch"])"), 1, "<clear>"},
        StoredSnapshotRow{"platformsOnly", std::nullopt, QStringLiteral(R"(["twitch"])"), 0, "<none>|false|twitch"},
        StoredSnapshotRow{"sessionOnly", QStringLiteral("s1"), QStringLiteral("[]"), 0, "s1|false|"},
        StoredSnapshotRow{"neitherSessionNorPlatform", std::nullopt, QStringLiteral(R"(["mixer"])"), 0, "<clear>"},
        StoredSnapshotRow{"notAnArray", QStringLiteral("s1"), QStringLiteral(R"({"twitch":true})"), 1, "<clear>"},
        StoredSnapshotRow{"emptyText", QStringLiteral("s1"), QString(), 1, "<clear>"},
        StoredSnapshotRow{"unknownElementsIgnored", QStringLiteral("s1"),
                          QStringLiteral(R"(["twitch","mixer",3,null,"Kick","kick"])"), 1, "s1|true|kick,twitch"},
        StoredSnapshotRow{"flagOtherThanOne", QStringLiteral("s1"), QStringLiteral(R"(["twitch"])"), 2, "s1|false|twitch"}),
    [](const ::testing::TestParamInfo<StoredSnapshotRow> &row) { return std::string(row.param.name); });

// Valid JSON of the wrong shape reads as no snapshot, as the notAnArray case shows, but text that
// cannot be parsed throws. The caller can thus tell an unusable row from a damaged one and report
// the latter.
TEST(WorkspaceRecoverySnapshotReadFailure, TextThatIsNotJsonFailsTheRead)
{
    EXPECT_THROW(WorkspaceRecoverySnapshot::fromStored(QStringLiteral("s1"), QStringLiteral("[twitch"), 1), FormatException);
}

// The sync decision over a plain owner state.
class WorkspaceRecoverySyncTest : public WorkspaceRecoveryTest {
protected:
    // The hooks return the fixture's fields as they are at the moment of the call, so a test
    // changes a field and syncs again to see the new decision. No restore takes place here, hence
    // the skipRestore call before the first sync.
    WorkspaceRecoverySyncTest()
    {
        WorkspaceRecoveryHooks hooks;
        hooks.isShutDown = [] { return false; };
        hooks.latestConnections = [this] { return connections; };
        hooks.activeSession = [this] { return active; };
        hooks.projectedSessionId = [this] { return projected; };
        hooks.pendingHistoryResume = [this] { return pendingResume; };
        hooks.report = [this](const QString &text) { reports.append(text); };
        recovery = std::make_unique<WorkspaceRecovery>(*database, clock, *sessions, std::move(hooks));
        recovery->skipRestore();
    }
    // Drains the queue while the database is still open; the base destructor closes it afterwards.
    ~WorkspaceRecoverySyncTest() override { awaitTask(recovery->pendingWrites()); }

    void setConnections(const QList<std::pair<StreamPlatform, PlatformConnectionStatus>> &states)
    {
        connections.clear();
        for (const auto &[platform, status] : states)
            connections.append(PlatformConnection(platform, status));
    }
    // A sync queues its write and returns; reading the row without this wait could still show the
    // earlier state.
    void syncAndWait()
    {
        recovery->sync();
        awaitTask(recovery->pendingWrites());
    }

    QList<PlatformConnection> connections;
    std::optional<LumoraSession> active;
    std::optional<QString> projected;
    std::optional<QString> pendingResume;
    QStringList reports;
    // Declared last so it is destroyed first, ahead of the fields its hooks read.
    std::unique_ptr<WorkspaceRecovery> recovery;
};

TEST_F(WorkspaceRecoverySyncTest, ALiveSessionIsWrittenOnceUntilItsStateChanges)
{
    active = LumoraSession(recoveryLiveSession, clock.now());
    // Waiting for a stream counts as live while ready does not, so Kick is missing from the stored
    // list.
    setConnections({{StreamPlatform::youtube, PlatformConnectionStatus::waitingForStream},
                    {StreamPlatform::twitch, PlatformConnectionStatus::connected},
                    {StreamPlatform::kick, PlatformConnectionStatus::ready}});
    syncAndWait();
    std::vector<StoredRecoveryRow> rows = storedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].sessionId, recoveryLiveSession);
    EXPECT_EQ(rows[0].platformsJson, QStringLiteral(R"(["twitch","youtube"])"));
    EXPECT_EQ(rows[0].resumeOnReconnect, 1);
    const qint64 firstWrite = rows[0].updatedAtUs;

    // The clock moves but the state does not. An unchanged stamp proves the second sync wrote
    // nothing, as a write would have stored a time 5 seconds later.
    clock.advance(std::chrono::seconds(5));
    syncAndWait();
    EXPECT_EQ(storedRows()[0].updatedAtUs, firstWrite);

    setConnections({{StreamPlatform::twitch, PlatformConnectionStatus::connected},
                    {StreamPlatform::kick, PlatformConnectionStatus::connecting}});
    syncAndWait();
    rows = storedRows();
    EXPECT_EQ(rows[0].platformsJson, QStringLiteral(R"(["kick","twitch"])"));
    EXPECT_EQ(rows[0].updatedAtUs, clock.now().micros());
    EXPECT_TRUE(reports.isEmpty());
}

namespace {

struct RecoverySyncRow {
    const char *name;
    bool activeSession;
    QList<std::pair<StreamPlatform, PlatformConnectionStatus>> connections;
    std::optional<QString> projected;
    bool pendingResume;
    const char *stored; // the row's signature afterwards
};

// The row every case starts from.
const char *const previousRecoverySignature = "previous|false|kick";

} // namespace

class WorkspaceRecoverySync : public WorkspaceRecoverySyncTest, public ::testing::WithParamInterface<RecoverySyncRow> {};

TEST_P(WorkspaceRecoverySync, DerivesTheSnapshotFromTheWorkspace)
{
    const RecoverySyncRow &row = GetParam();
    // Plants a known row first. Without it, a sync that leaves the row alone could not be told
    // from one that clears it, as both would end with no row.
    recovery->queue(WorkspaceRecoverySnapshot(QStringLiteral("previous"), {StreamPlatform::kick}, false));
    awaitTask(recovery->pendingWrites());
    ASSERT_EQ(storedSignature(), QString::fromUtf8(previousRecoverySignature));
    if (row.activeSession)
        active = LumoraSession(recoveryLiveSession, clock.now());
    setConnections(row.connections);
    projected = row.projected;
    if (row.pendingResume)
        pendingResume = QStringLiteral("history-session");

    syncAndWait();
    EXPECT_EQ(storedSignature(), QString::fromUtf8(row.stored));
}

// With an active session the row is replaced when at least one platform is live; if none is, the
// earlier row stays. Without one, a projected session or a live platform is kept with the resume
// flag off, and with neither the row is cleared. A pending history resume leaves the row alone
// even though Twitch is connected. Connected, connecting and reconnecting count as live here;
// ready, disconnected and error do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkspaceRecoverySync,
    ::testing::Values(
        RecoverySyncRow{"liveSessionWithLivePlatforms", true,
                {{StreamPlatform::youtube, PlatformConnectionStatus::reconnecting},
                 {StreamPlatform::twitch, PlatformConnectionStatus::connected}},
                std::nullopt, false, "session-live|true|twitch,youtube"},
        RecoverySyncRow{"liveSessionWithoutLivePlatformLeavesTheRow", true,
                {{StreamPlatform::twitch, PlatformConnectionStatus::ready},
                 {StreamPlatform::kick, PlatformConnectionStatus::disconnected}},
                std::nullopt, false, previousRecoverySignature},
        RecoverySyncRow{"projectedEndedSession", false, {{StreamPlatform::twitch, PlatformConnectionStatus::error}},
                QStringLiteral("ended"), false, "ended|false|"},
        RecoverySyncRow{"livePlatformWithoutSession", false, {{StreamPlatform::kick, PlatformConnectionStatus::connecting}},
                std::nullopt, false, "<none>|false|kick"},
        RecoverySyncRow{"nothingToKeepClears", false, {{StreamPlatform::twitch, PlatformConnectionStatus::ready}}, std::nullopt,
                false, "<clear>"},
        RecoverySyncRow{"pendingHistoryResumeLeavesTheRow", false, {{StreamPlatform::twitch, PlatformConnectionStatus::connected}},
                std::nullopt, true, previousRecoverySignature}),
    [](const ::testing::TestParamInfo<RecoverySyncRow> &row) { return std::string(row.param.name); });

namespace {

struct DiscardedRecoveryRow {
    const char *name;
    bool sessionExists;
    const char *platformsJson;
    // Expected size of the shared report list after the first start and, unchanged, after the
    // second.
    qsizetype reports;
};

} // namespace

class WorkspaceRecoveryDiscard : public WorkspaceRecoveryTest, public ::testing::WithParamInterface<DiscardedRecoveryRow> {
protected:
    // Keeps a reference to the caller's list, which must outlive the recovery. Two recoveries
    // given the same list add to it together.
    std::unique_ptr<WorkspaceRecovery> startedRecovery(QStringList &reports)
    {
        WorkspaceRecoveryHooks hooks;
        hooks.report = [&reports](const QString &text) { reports.append(text); };
        return std::make_unique<WorkspaceRecovery>(*database, clock, *sessions, std::move(hooks));
    }
};

TEST_P(WorkspaceRecoveryDiscard, ARowThatCannotBeRestoredIsClearedAndTheNextStartIsQuiet)
{
    const DiscardedRecoveryRow &row = GetParam();
    // In the unreadable case the session is present, so the platform text alone causes the
    // failure. In the other case the text is valid and the session is absent; that row is dropped
    // without a report.
    if (row.sessionExists)
        storedSession(QStringLiteral("session-x"));
    insertRawRow(QStringLiteral("session-x"), QString::fromUtf8(row.platformsJson), 1);

    QStringList reports;
    std::unique_ptr<WorkspaceRecovery> first = startedRecovery(reports);
    EXPECT_FALSE(awaitTask(first->restoreAtStart()));
    ASSERT_EQ(reports.size(), row.reports);
    if (row.reports > 0) {
        EXPECT_TRUE(reports[0].startsWith(QStringLiteral("Could not read the previous workspace state: FormatException")))
            << reports[0].toStdString();
    }
    EXPECT_TRUE(storedRows().empty());
    EXPECT_EQ(first->lastSignature(), WorkspaceRecovery::clearSignature);
    EXPECT_FALSE(first->awaitingSessionResume());

    // A second owner over the same database stands for the next start. It finds no row, so the
    // count of reports must not grow.
    std::unique_ptr<WorkspaceRecovery> second = startedRecovery(reports);
    EXPECT_FALSE(awaitTask(second->restoreAtStart()));
    EXPECT_EQ(reports.size(), row.reports);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkspaceRecoveryDiscard,
                         ::testing::Values(DiscardedRecoveryRow{"unreadablePlatformList", true, "twitch, kick", 1},
                                           DiscardedRecoveryRow{"sessionNoLongerExists", false, R"(["twitch"])", 0}),
                         [](const ::testing::TestParamInfo<DiscardedRecoveryRow> &row) { return std::string(row.param.name); });

TEST_F(WorkspaceRecoveryTest, ARestoreOutlivingItsOwnerTouchesNothing)
{
    storedSession(QStringLiteral("session-x"));
    insertRawRow(QStringLiteral("session-x"), QStringLiteral(R"(["twitch"])"), 1);
    QStringList reports;
    WorkspaceRecoveryHooks hooks;
    hooks.report = [&reports](const QString &text) { reports.append(text); };
    auto recovery = std::make_unique<WorkspaceRecovery>(*database, clock, *sessions, std::move(hooks));

    // The restore runs to its first suspension on this call, then its owner is destroyed under it.
    // Once resumed it must end without a session, a report or a change to the row, because the
    // hooks and members it would use are gone.
    QCoro::Task<std::optional<LumoraSession>> restoring = recovery->restoreAtStart();
    recovery.reset();
    EXPECT_FALSE(awaitTask(std::move(restoring)));
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(storedRows().size(), 1u);
}

// One run of the account: the core over the shared database with fake
// YouTube, Twitch and Kick connectors, the projection and the recovery
// wired to it as the application controller wires them.
class WorkspaceRestartTest : public WorkspaceRecoveryTest {
protected:
    // Order matters here: the runtime is given plain pointers to the connectors, so they are
    // declared first and destroyed last. The hooks capture a reference to the Run itself, which
    // therefore lives on the heap and keeps its address until stop drops it.
    struct Run {
        std::unique_ptr<ScriptedPlatformConnector> youtube;
        std::unique_ptr<ScriptedPlatformConnector> twitch;
        std::unique_ptr<ScriptedPlatformConnector> kick;
        std::unique_ptr<LumoraCoreRuntime> runtime;
        std::unique_ptr<QObject> subscriptions;
        std::unique_ptr<LiveWorkspaceProjection> projection;
        std::unique_ptr<WorkspaceRecovery> recovery;
        bool shutDown = false;
        QStringList reports;
        int reconnectNotifications = 0;
        QList<StreamPlatform> linksInitialized;
    };

    WorkspaceRestartTest() { overrides = std::make_unique<SqliteUserOverrideRepository>(*database, clock); }
    // Shuts down a run the test left open, before the base destructor closes the database; after
    // an explicit stop it does nothing.
    ~WorkspaceRestartTest() override { stop(); }

    // Builds a new run over the fixture's database, so what an earlier run stored is what this one
    // finds. Call stop first when a run exists: the assignment below would destroy it without
    // draining its writes.
    void start()
    {
        run = std::make_unique<Run>();
        Run &r = *run;
        r.youtube = std::make_unique<ScriptedPlatformConnector>(StreamPlatform::youtube);
        r.twitch = std::make_unique<ScriptedPlatformConnector>(StreamPlatform::twitch);
        r.kick = std::make_unique<ScriptedPlatformConnector>(StreamPlatform::kick);
        r.runtime = awaitTask(LumoraCoreRuntime::create(
            clock, {r.youtube.get(), r.twitch.get(), r.kick.get()}, *events,
            [&r](const CoreRuntimeError &error) { r.reports.append(error.toString()); }, *sessions, *overrides));
        PlatformConnectionManager &connections = r.runtime->connectionManager();
        SessionManager &sessionManager = r.runtime->sessionManager();

        LiveWorkspaceProjectionHooks projectionHooks;
        projectionHooks.isShutDown = [&r] { return r.shutDown; };
        projectionHooks.connectionFor = [&connections](StreamPlatform platform) -> std::optional<PlatformConnection> {
            for (const PlatformConnection &connection : connections.connections()) {
                if (connection.platform() == platform)
                    return connection;
            }
            return std::nullopt;
        };
        r.projection = std::make_unique<LiveWorkspaceProjection>(*events, std::move(projectionHooks));

        WorkspaceRecoveryHooks recoveryHooks;
        recoveryHooks.isShutDown = [&r] { return r.shutDown; };
        recoveryHooks.latestConnections = [&connections] { return connections.connections(); };
        recoveryHooks.activeSession = [&r] { return r.projection->activeSession(); };
        recoveryHooks.projectedSessionId = [&r] { return r.projection->projectedSessionId(); };
        recoveryHooks.pendingHistoryResume = [&sessionManager] { return sessionManager.pendingResumeSessionId(); };
        recoveryHooks.report = [&r](const QString &text) { r.reports.append(text); };
        recoveryHooks.changed = [&r] { ++r.reconnectNotifications; };
        recoveryHooks.connectPlatform = [&connections](StreamPlatform platform) { return connections.connect(platform); };
        r.recovery = std::make_unique<WorkspaceRecovery>(*database, clock, *sessions, std::move(recoveryHooks));

        // Context object of the three subscriptions below; deleting it in stop ends them together.
        r.subscriptions = std::make_unique<QObject>();
        QObject::connect(&connections, &PlatformConnectionManager::connectionsChanged, r.subscriptions.get(),
                         [&r] { r.recovery->sync(); });
        QObject::connect(&sessionManager, &SessionManager::activeSessionChanged, r.subscriptions.get(),
                         [&r, &sessionManager](const std::optional<LumoraSession> &session) {
                             r.projection->handleActiveSessionChange(session, sessionManager.sessions());
                         });
        r.runtime->eventBus().subscribe(r.subscriptions.get(),
                                        [&r](const UnifiedEvent &event) { r.projection->handleEvent(event); });
    }

    void settle()
    {
        // Follows the data: handling events can bring on session writes, and the recovery row
        // comes last. Waiting in another order could miss work queued by an earlier stage.
        awaitTask(run->runtime->eventProcessor().idle());
        awaitTask(run->runtime->sessionManager().pendingWrites());
        awaitTask(run->recovery->pendingWrites());
    }

    // As the controller's shutdown: the last state is queued, then nothing
    // listens any more, the core goes down and the writes drain.
    void stop()
    {
        if (!run)
            return;
        // The shutdown flag is raised after this sync, so the hooks still report a live run to it.
        // Dropping the subscriptions before dispose keeps connection changes during teardown from
        // calling sync and replacing the row just queued.
        run->recovery->sync();
        run->shutDown = true;
        run->subscriptions.reset();
        awaitTask(run->runtime->dispose());
        awaitTask(run->recovery->pendingWrites());
        run.reset();
    }

    // The throw happens inside a coroutine, so it surfaces when the returned task is awaited.
    // Twitch fails here, yet the test expects its connect to be tried all the same.
    QCoro::Task<void> initializeLink(StreamPlatform platform)
    {
        run->linksInitialized.append(platform);
        if (platform == StreamPlatform::twitch)
            throw StateError(QStringLiteral("Twitch link state unavailable."));
        co_return;
    }

    std::unique_ptr<SqliteUserOverrideRepository> overrides;
    std::unique_ptr<Run> run;
};

TEST_F(WorkspaceRestartTest, ALiveWorkspaceComesBackAfterARestartAndItsPlatformsReconnect)
{
    start();
    run->youtube->goLive(QStringLiteral("yt-live"));
    run->twitch->goLive(QStringLiteral("tw-live"));
    run->kick->goLive(QStringLiteral("kick-live"));
    run->twitch->emitEvent(test_events::chat(StreamPlatform::twitch, QStringLiteral("m1"), QStringLiteral("still here"),
                                             QStringLiteral("tw-live")));
    settle();
    ASSERT_TRUE(run->projection->activeSession());
    const QString liveSessionId = run->projection->activeSession()->sessionId();
    ASSERT_EQ(run->projection->events().size(), 1);
    EXPECT_EQ(storedSignature(), liveSessionId + QStringLiteral("|true|kick,twitch,youtube"));
    stop();

    start();
    ASSERT_FALSE(run->runtime->sessionManager().activeSession());
    const std::optional<LumoraSession> restored = awaitTask(run->recovery->restoreAtStart());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->sessionId(), liveSessionId);
    EXPECT_TRUE(run->recovery->awaitingSessionResume());
    // The projection is new and empty in this run; the message it shows afterwards is loaded from
    // the event store.
    awaitTask(run->projection->replace(restored));
    ASSERT_EQ(run->projection->events().size(), 1);
    EXPECT_EQ(chatText(run->projection->events().first()), QStringLiteral("still here"));

    // Start-up connection changes do not rewrite the row being restored;
    // a platform already on its way is not connected again.
    run->youtube->change({.status = PlatformConnectionStatus::connecting});
    awaitTask(run->recovery->pendingWrites());
    EXPECT_EQ(storedSignature(), liveSessionId + QStringLiteral("|true|kick,twitch,youtube"));

    // Sets up three outcomes: Kick fails to connect, Twitch fails at link setup but connects, and
    // YouTube is already connecting and is skipped.
    run->kick->failNextConnect(std::make_exception_ptr(StateError(QStringLiteral("Kick is unreachable."))));
    awaitTask(run->recovery->reconnectInBackground([this](StreamPlatform platform) { return initializeLink(platform); }));

    // TikTok's link is initialized although the row does not name it and the run has no TikTok
    // connector.
    EXPECT_EQ(run->linksInitialized, (QList<StreamPlatform>{StreamPlatform::tiktok, StreamPlatform::twitch,
                                                           StreamPlatform::kick, StreamPlatform::youtube}));
    EXPECT_EQ(run->twitch->connectCalls(), 1);
    EXPECT_EQ(run->kick->connectCalls(), 1);
    EXPECT_EQ(run->youtube->connectCalls(), 0);
    // Kick alone is named: a failed link setup does not count as a failed reconnect.
    EXPECT_EQ(run->reports,
              QStringList{QStringLiteral("Previous workspace restored. Automatic reconnect failed for: Kick. You can retry manually.")});
    // Even with one platform failed the recovery is over, and the owner is told of it once.
    EXPECT_FALSE(run->recovery->awaitingSessionResume());
    EXPECT_FALSE(run->recovery->pendingRecovery());
    EXPECT_EQ(run->reconnectNotifications, 1);
}
