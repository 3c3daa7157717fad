/*
 * Stores the hidden and spoiler states of messages as rows of message_moderation_states, with the
 * disposition as its name and the time in microseconds. Writing a visible state is turned into a
 * delete, and reading filters out whatever comes back as visible. Together they keep visible
 * states from reaching the callers of all().
 */
#include "core/live/data/sqlite_message_moderation_repository.h"

#include "core/storage/database/lumora_database.h"

namespace {

const QString selectAllSql =
    QStringLiteral("SELECT event_id, disposition, updated_at_us FROM message_moderation_states");
// One row per event: a second state for the same id overwrites both the disposition and the time.
const QString moderationUpsertSql =
    QStringLiteral("INSERT INTO message_moderation_states (event_id, disposition, updated_at_us) VALUES (?, ?, ?) "
                   "ON CONFLICT(event_id) DO UPDATE SET disposition = excluded.disposition, "
                   "updated_at_us = excluded.updated_at_us");
const QString moderationDeleteSql = QStringLiteral("DELETE FROM message_moderation_states WHERE event_id = ?");

} // namespace

QCoro::Task<QList<MessageModerationState>> SqliteMessageModerationRepository::all()
{
    const SqliteRows rows = co_await _database.select(selectAllSql);
    QList<MessageModerationState> states;
    for (const auto &row : rows) {
        // A name no disposition carries reads as visible, and visible is never kept.
        const auto disposition =
            fromName<MessageModerationDisposition>(row.textOrNull(u"disposition").value_or(QString()))
                .value_or(MessageModerationDisposition::visible);
        // The row is just left out of the result; it stays in the table until an upsert or remove
        // for its id.
        if (disposition == MessageModerationDisposition::visible)
            continue;
        states.append(MessageModerationState(row.text(u"event_id"), disposition,
                                             UtcTime::fromMicros(row.integer(u"updated_at_us"))));
    }
    co_return states;
}

QCoro::Task<> SqliteMessageModerationRepository::upsert(MessageModerationState state)
{
    if (state.disposition() == MessageModerationDisposition::visible) {
        co_await remove(state.eventId());
        co_return;
    }
    // The name is stored, not the enum's number, so reordering the enum together with its names
    // leaves old rows readable, while renaming a value would make them read as visible.
    SqliteParams params{state.eventId(), toName(state.disposition()), state.updatedAt().micros()};
    co_await _database.execute(moderationUpsertSql, std::move(params));
}

QCoro::Task<> SqliteMessageModerationRepository::remove(QString eventId)
{
    SqliteParams params{eventId};
    co_await _database.execute(moderationDeleteSql, std::move(params));
}
