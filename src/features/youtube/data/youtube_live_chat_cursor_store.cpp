/*
 * Keeps page tokens in a database table, with changes going through one write queue. write(),
 * clear() and clearAll() only queue a statement and return, while read() waits for the queue and
 * then selects directly, so it sees the outcome of what was queued before it.
 */
#include "features/youtube/data/youtube_live_chat_cursor_store.h"

#include "core/storage/database/lumora_database.h"

namespace {
const QString platformName = QStringLiteral("youtube");

QString cursorValue(const SqliteRow &row) { return row.text(u"cursor_value"); }
}

YouTubeLiveChatCursorStore::YouTubeLiveChatCursorStore(LumoraDatabase &database, Clock &clock,
                                                       std::function<void(const std::exception_ptr &)> onError)
    : _database(database), _clock(clock), _onError(std::move(onError)),
      _queue([this](const std::exception_ptr &error) {
          // The handler is looked up when a statement fails, so one set later through
          // setErrorHandler() also hears of statements already queued.
          if (_onError)
              _onError(error);
      })
{
}

QCoro::Task<std::optional<QString>> YouTubeLiveChatCursorStore::read(QString broadcastId, QString liveChatId)
{
    // Without this wait the select could overtake a queued write and return the older token.
    co_await _queue.idle();
    QString sql = QStringLiteral("SELECT cursor_value FROM connector_cursors WHERE platform = ? AND "
                                 "live_session_id = ? AND cursor_name = ? LIMIT 1");
    SqliteParams params{platformName, broadcastId, cursorPrefix + liveChatId};
    const SqliteRows rows = co_await _database.select(std::move(sql), std::move(params));
    std::optional<QString> token;
    if (!rows.isEmpty())
        token = cursorValue(rows.first());
    co_return token;
}

void YouTubeLiveChatCursorStore::write(const QString &broadcastId, const QString &liveChatId, const QString &token)
{
    // Storing an empty token would overwrite one that can still be resumed from.
    if (token.isEmpty())
        return;
    const SqliteParams params{platformName, broadcastId, cursorPrefix + liveChatId, token, _clock.now().micros()};
    // The statement may run after this call has returned, so the lambda holds its own SQL and
    // parameters; the database must outlive the queue's work.
    LumoraDatabase *database = &_database;
    // The upsert needs a unique key over these three columns. A second token for chat "c1"
    // replaces the value in the row named "live_chat_next_page:c1".
    const QString sql = QStringLiteral(
        "INSERT INTO connector_cursors (platform, live_session_id, cursor_name, cursor_value, updated_at_us) "
        "VALUES (?, ?, ?, ?, ?) ON CONFLICT (platform, live_session_id, cursor_name) "
        "DO UPDATE SET cursor_value = excluded.cursor_value, updated_at_us = excluded.updated_at_us");
    _queue.add([database, sql, params]() -> QCoro::Task<void> { co_await database->execute(sql, params); });
}

void YouTubeLiveChatCursorStore::clear(const QString &broadcastId, const QString &liveChatId)
{
    const SqliteParams params{platformName, broadcastId, cursorPrefix + liveChatId};
    LumoraDatabase *database = &_database;
    const QString sql = QStringLiteral(
        "DELETE FROM connector_cursors WHERE platform = ? AND live_session_id = ? AND cursor_name = ?");
    // Queued behind earlier writes, so a pending write for this chat cannot bring the row back.
    _queue.add([database, sql, params]() -> QCoro::Task<void> { co_await database->execute(sql, params); });
}

void YouTubeLiveChatCursorStore::clearAll()
{
    LumoraDatabase *database = &_database;
    const QString sql = QStringLiteral("DELETE FROM connector_cursors WHERE platform = ?");
    const SqliteParams params{platformName};
    _queue.add([database, sql, params]() -> QCoro::Task<void> { co_await database->execute(sql, params); });
}
