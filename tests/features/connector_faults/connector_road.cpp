/*
 * Runs the event pipeline over an SQLite file in a temporary directory and reads back what landed
 * there. The constructor opens the database and its repositories, start() builds the runtime on
 * them, and stop() disposes it. The stored-event queries go straight to the database, so they
 * still work after stop(), but they see an event only once it is written, which is what settle()
 * waits for. settle() needs a started runtime.
 */
#include "connector_road.h"

#include "core/events/application/event_processor.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/live/data/sqlite_message_importance_repository.h"
#include "core/live/data/sqlite_message_moderation_repository.h"
#include "core/policy/data/sqlite_user_override_repository.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/application/session_manager.h"
#include "core/sessions/data/sqlite_session_repository.h"
#include "core/storage/database/lumora_database.h"
#include "support/await_task.h"

ConnectorRoad::ConnectorRoad(Clock &clock) : _clock(clock)
{
    _database = awaitTask(LumoraDatabase::openAt(_directory.filePath(QStringLiteral("lumora.sqlite"))));
    _events = std::make_unique<SqliteEventRepository>(*_database);
    _sessions = std::make_unique<SqliteSessionRepository>(*_database, clock);
    _overrides = std::make_unique<SqliteUserOverrideRepository>(*_database, clock);
    _moderation = std::make_unique<SqliteMessageModerationRepository>(*_database);
    _importance = std::make_unique<SqliteMessageImportanceRepository>(*_database);
}

ConnectorRoad::~ConnectorRoad()
{
    // The runtime was built on the repositories, so it is disposed before their database closes.
    stop();
    awaitTask(_database->close());
}

void ConnectorRoad::start(const QList<PlatformConnector *> &connectors)
{
    MessageStateRepositories stateRepositories{_moderation.get(), _importance.get()};
    _runtime = awaitTask(LumoraCoreRuntime::create(
        _clock, connectors, *_events, [this](const CoreRuntimeError &error) { errors.append(error); }, *_sessions,
        *_overrides, stateRepositories));
    _runtime->eventBus().subscribe(&_subscriber, [this](const UnifiedEvent &event) { published.append(event); });
}

void ConnectorRoad::stop()
{
    // Null before start() and after an earlier stop(), so the destructor can call this again after
    // a test has stopped the road itself.
    if (!_runtime)
        return;
    awaitTask(_runtime->dispose(), 60000);
    _runtime.reset();
}

void ConnectorRoad::settle()
{
    awaitTask(_runtime->eventProcessor().idle(), 60000);
    awaitTask(_runtime->sessionManager().pendingWrites());
}

QList<UnifiedEvent> ConnectorRoad::storedEvents(std::optional<StreamPlatform> platform) const
{
    // Only the ids are selected here; the repository turns them into events. Without a platform
    // the WHERE clause is left out and every platform's events count.
    QString sql = QStringLiteral("SELECT event_id FROM unified_events");
    if (platform)
        sql += QStringLiteral(" WHERE platform = '%1'").arg(toName(*platform));
    sql += QStringLiteral(" ORDER BY sequence");
    const SqliteRows rows = awaitTask(_database->select(sql));
    QStringList ids;
    for (const auto &row : rows)
        ids.append(row.text(u"event_id"));
    return awaitTask(_events->findByIds(ids));
}

QStringList ConnectorRoad::storedPlatformEventIds(StreamPlatform platform) const
{
    // Nothing is grouped or made distinct: an id stored in two rows comes back twice, which is how
    // a test can notice a duplicate.
    const SqliteRows rows = awaitTask(_database->select(
        QStringLiteral("SELECT platform_event_id FROM unified_events WHERE platform = '%1' ORDER BY sequence")
            .arg(toName(platform))));
    QStringList ids;
    for (const auto &row : rows)
        ids.append(row.text(u"platform_event_id"));
    return ids;
}
