/*
 * Builds the world the runtime tests share: one database and its repositories for the whole test,
 * and a runtime with two scripted connectors that can be stopped and started again on the same
 * data. Events go from a connector through the runtime into the store and onto the bus, where the
 * fixture records them. Tests call settle() before looking at results, because storing and
 * publishing are asynchronous.
 */
#include "core_runtime_fixture.h"

#include "core/sessions/application/session_manager.h"

CoreRuntimeFixture::CoreRuntimeFixture()
{
    database = awaitTask(LumoraDatabase::openAt(directory.filePath(QStringLiteral("lumora.sqlite"))));
    events = std::make_unique<SqliteEventRepository>(*database);
    sessions = std::make_unique<SqliteSessionRepository>(*database, clock);
    overrides = std::make_unique<SqliteUserOverrideRepository>(*database, clock);
    moderation = std::make_unique<SqliteMessageModerationRepository>(*database);
    importance = std::make_unique<SqliteMessageImportanceRepository>(*database);
}

CoreRuntimeFixture::~CoreRuntimeFixture()
{
    // The runtime writes through repositories that use this database, so it has to end before the
    // database closes.
    stopRuntime();
    awaitTask(database->close());
}

void CoreRuntimeFixture::startRuntime(bool withMessageStateRepositories)
{
    // The records cover the current run only; after a restart a test sees none of the earlier
    // events or errors.
    published.clear();
    errors.clear();
    twitch = std::make_unique<ScriptedPlatformConnector>(StreamPlatform::twitch);
    kick = std::make_unique<ScriptedPlatformConnector>(StreamPlatform::kick);
    // Left empty, the two pointers tell the runtime to keep message marks in memory only.
    MessageStateRepositories stateRepositories;
    if (withMessageStateRepositories) {
        stateRepositories.messageModerationRepository = moderation.get();
        stateRepositories.messageImportanceRepository = importance.get();
    }
    runtime = awaitTask(LumoraCoreRuntime::create(
        clock, {twitch.get(), kick.get()}, *events, [this](const CoreRuntimeError &error) { errors.append(error); },
        *sessions, *overrides, stateRepositories));
    runtime->eventBus().subscribe(twitch.get(), [this](const UnifiedEvent &event) { published.append(event); });
}

void CoreRuntimeFixture::stopRuntime()
{
    // Makes a second stop harmless, so a test may stop the runtime itself before the destructor
    // does.
    if (!runtime)
        return;
    awaitTask(runtime->dispose());
    // The runtime was given raw pointers to the connectors, so it goes first.
    runtime.reset();
    twitch.reset();
    kick.reset();
}

void CoreRuntimeFixture::settle()
{
    awaitTask(runtime->eventProcessor().idle(), 60000);
    // Awaited second, because handling the last events can still cause session writes.
    awaitTask(runtime->sessionManager().pendingWrites());
}

QList<UnifiedEvent> CoreRuntimeFixture::storedEvents()
{
    // The order of the ids carries the sequence order into the result, which the tests compare
    // position by position.
    const SqliteRows rows = awaitTask(database->select(QStringLiteral("SELECT event_id FROM unified_events ORDER BY sequence")));
    QStringList ids;
    for (const auto &row : rows)
        ids.append(row.text(u"event_id"));
    return awaitTask(events->findByIds(ids));
}

QList<LumoraSession> CoreRuntimeFixture::storedSessions()
{
    auto newestFirst = awaitTask(sessions->page(100));
    // Oldest first reads naturally in the tests: history[0] is the first session. At most 100
    // sessions are fetched.
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
}

void CoreRuntimeFixture::execute(const QString &sql) { awaitTask(database->execute(sql)); }
