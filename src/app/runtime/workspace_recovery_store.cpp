/*
 * Keeps one workspace row in the database under a fixed key. Writing inserts or updates that row,
 * reading maps it through the snapshot's own validation, and clearing deletes it. Writing and
 * clearing hand back the database's task directly, while reading is a coroutine because it must
 * convert the rows after the query.
 */
#include "app/runtime/workspace_recovery_store.h"

#include "core/common/clock.h"
#include "core/storage/database/lumora_database.h"

namespace {

// The placeholders are filled by position in write, so the column order here and the value order
// there must change together. The conflict clause needs a unique recovery_key; a second write then
// updates the row in place.
const QString workspaceRecoveryWriteSql = QStringLiteral(
    "INSERT INTO workspace_recovery (recovery_key, session_id, platforms_json, resume_on_reconnect, updated_at_us) "
    "VALUES (?, ?, ?, ?, ?) ON CONFLICT(recovery_key) DO UPDATE SET session_id = excluded.session_id, "
    "platforms_json = excluded.platforms_json, resume_on_reconnect = excluded.resume_on_reconnect, "
    "updated_at_us = excluded.updated_at_us");
const QString workspaceRecoveryReadSql = QStringLiteral(
    "SELECT session_id, platforms_json, resume_on_reconnect FROM workspace_recovery WHERE recovery_key = ?");

// Kept out of the coroutine: g++ 12 miscompiles string literals and
// initializer lists in coroutine bodies.
QCoro::Task<SqliteRows> selectWorkspaceRecoveryRow(LumoraDatabase &database)
{
    return database.select(workspaceRecoveryReadSql, {WorkspaceRecoveryStore::recoveryKey});
}

std::optional<WorkspaceRecoverySnapshot> workspaceRecoveryFromRows(const SqliteRows &rows)
{
    // No row is a normal result, as on a first start or after clear, and not an error.
    if (rows.isEmpty())
        return std::nullopt;
    const SqliteRow &row = rows.first();
    // Columns are looked up by name, so these must match the SELECT. A null flag reads as 0, which
    // means not resumable.
    return WorkspaceRecoverySnapshot::fromStored(row.textOrNull(u"session_id"), row.textOrNull(u"platforms_json"),
                                                 row.integerOrNull(u"resume_on_reconnect").value_or(0));
}

} // namespace

WorkspaceRecoveryStore::WorkspaceRecoveryStore(LumoraDatabase &database, Clock &clock)
    : _database(database), _clock(clock)
{
}

QCoro::Task<void> WorkspaceRecoveryStore::write(const WorkspaceRecoverySnapshot &snapshot)
{
    // Everything is read from the snapshot and the clock before the task is
    // returned: a write queued by an owner that goes away still runs.
    return discardExecResult(_database.execute(workspaceRecoveryWriteSql,
                                               {recoveryKey, snapshot.sessionId(), snapshot.platformsJson(),
                                                snapshot.resumeOnReconnect(), _clock.now().micros()}));
}

QCoro::Task<std::optional<WorkspaceRecoverySnapshot>> WorkspaceRecoveryStore::read()
{
    const SqliteRows rows = co_await selectWorkspaceRecoveryRow(_database);
    co_return workspaceRecoveryFromRows(rows);
}

QCoro::Task<void> WorkspaceRecoveryStore::clear()
{
    // Deleting when no row exists removes nothing and still succeeds, so clearing twice is
    // harmless.
    return discardExecResult(
        _database.execute(QStringLiteral("DELETE FROM workspace_recovery WHERE recovery_key = ?"), {recoveryKey}));
}
