/*
 * Turns each repository call into one SQL statement on important_message_states, with the event id
 * as the conflict key and the marking time as the sort key.
 */
#include "core/live/data/sqlite_message_importance_repository.h"

#include "core/storage/database/lumora_database.h"

namespace {

// Because an upsert renews the time, marking A at 10, B at 20 and A again at 30 gives B, then A.
const QString selectIdsSql = QStringLiteral("SELECT event_id FROM important_message_states ORDER BY updated_at_us ASC");
// `excluded` is the row that could not be inserted, so a repeated mark takes the new time without
// a lookup first.
const QString importanceUpsertSql =
    QStringLiteral("INSERT INTO important_message_states (event_id, updated_at_us) VALUES (?, ?) "
                   "ON CONFLICT(event_id) DO UPDATE SET updated_at_us = excluded.updated_at_us");
const QString importanceDeleteSql = QStringLiteral("DELETE FROM important_message_states WHERE event_id = ?");
const QString clearSql = QStringLiteral("DELETE FROM important_message_states");

} // namespace

QCoro::Task<QStringList> SqliteMessageImportanceRepository::allEventIds()
{
    const SqliteRows rows = co_await _database.select(selectIdsSql);
    QStringList ids;
    ids.reserve(rows.size());
    for (const auto &row : rows)
        ids.append(row.text(u"event_id"));
    co_return ids;
}

QCoro::Task<> SqliteMessageImportanceRepository::upsert(QString eventId, UtcTime markedAt)
{
    // The values are bound by position and must follow the column order of the INSERT.
    SqliteParams params{eventId, markedAt.micros()};
    co_await _database.execute(importanceUpsertSql, std::move(params));
}

QCoro::Task<> SqliteMessageImportanceRepository::remove(QString eventId)
{
    SqliteParams params{eventId};
    co_await _database.execute(importanceDeleteSql, std::move(params));
}

QCoro::Task<> SqliteMessageImportanceRepository::clear() { co_await _database.execute(clearSql); }
