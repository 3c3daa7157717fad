/*
 * Remembers, per widget and session, the event sequence after which the widget's state starts
 * anew. saveReset writes the mark with the clock's current time, resetAfterSequence reads it back,
 * and the two delete methods clear marks by widget or by lost owner. Nothing is held in memory, so
 * each read asks the table. The database and the clock are references and must outlive the
 * repository.
 */
#include "features/widgets/data/sqlite_widget_state_reset_repository.h"

#include "core/common/clock.h"
#include "core/storage/database/lumora_database.h"

SqliteWidgetStateResetRepository::SqliteWidgetStateResetRepository(LumoraDatabase &database, Clock &clock)
    : _database(database), _clock(clock)
{
}

QCoro::Task<std::optional<qint64>> SqliteWidgetStateResetRepository::resetAfterSequence(QString widgetId,
                                                                                      QString sessionId)
{
    const QString sql =
        QStringLiteral("SELECT reset_after_sequence FROM widget_state_resets WHERE widget_id = ? AND session_id = ? LIMIT 1");
    const SqliteParams params{std::move(widgetId), std::move(sessionId)};
    const SqliteRows rows = co_await _database.select(sql, params);
    // Stays empty when the pair was never reset, which differs from a stored sequence of 0.
    std::optional<qint64> sequence;
    if (!rows.isEmpty())
        sequence = rows.first().integer(u"reset_after_sequence");
    co_return sequence;
}

QCoro::Task<void> SqliteWidgetStateResetRepository::saveReset(QString widgetId, QString sessionId, qint64 afterSequence)
{
    // One row is kept per widget and session. Saving 40 and then 55 leaves a single row with 55;
    // saving 10 after that leaves 10, since the last call wins and not the highest sequence. The
    // conflict clause needs a unique key over exactly these two columns.
    const QString sql =
        QStringLiteral("INSERT INTO widget_state_resets (widget_id, session_id, reset_after_sequence, updated_at_us) "
                       "VALUES (?, ?, ?, ?) ON CONFLICT(widget_id, session_id) DO UPDATE SET "
                       "reset_after_sequence = excluded.reset_after_sequence, updated_at_us = excluded.updated_at_us");
    const SqliteParams params{std::move(widgetId), std::move(sessionId), afterSequence, _clock.now().micros()};
    co_await _database.execute(sql, params);
}

QCoro::Task<void> SqliteWidgetStateResetRepository::deleteOrphans()
{
    // One missing owner is enough: a row goes when its widget is gone even if its session still
    // exists, and the other way round.
    const QString sql = QStringLiteral("DELETE FROM widget_state_resets\n"
                                       "WHERE widget_id NOT IN (SELECT widget_id FROM widget_instances)\n"
                                       "OR session_id NOT IN (SELECT session_id FROM lumora_sessions)");
    co_await _database.execute(sql);
}

QCoro::Task<void> SqliteWidgetStateResetRepository::deleteForInstance(QString widgetId)
{
    // Clears the widget's marks for all sessions at once; a widget without marks simply matches no
    // row.
    const QString sql = QStringLiteral("DELETE FROM widget_state_resets WHERE widget_id = ?");
    const SqliteParams params{std::move(widgetId)};
    co_await _database.execute(sql, params);
}
