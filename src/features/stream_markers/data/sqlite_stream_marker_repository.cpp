/*
 * Stores stream markers in SQLite across two tables and reads them back as StreamMarker objects.
 * Writes flatten a marker into parameter lists first and then run their statements in one write
 * transaction. Both finders go through readStreamMarkers, which runs the given marker query and
 * hands the rows to hydrateStreamMarkers to attach the per-platform offsets. The SQL column lists
 * and the functions that build the parameters depend on each other by position, so they must
 * change together.
 */
#include "features/stream_markers/data/sqlite_stream_marker_repository.h"

#include "core/storage/database/lumora_database.h"

#include <QHash>

namespace {

// A conflict on marker_id updates the columns listed here, and created_at_us is not among them. A
// marker first stored at 1000 and saved again with a creation time of 2000 therefore keeps 1000,
// while updated_at_us takes the new value.
const QString streamMarkerUpsertSql = QStringLiteral(
    "INSERT INTO stream_markers (marker_id, session_id, captured_at_us, marked_at_us, description, created_at_us, "
    "updated_at_us, created_by_role, created_by_display_name, created_by_moderator_user_id) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(marker_id) DO UPDATE SET session_id = excluded.session_id, "
    "captured_at_us = excluded.captured_at_us, marked_at_us = excluded.marked_at_us, "
    "description = excluded.description, updated_at_us = excluded.updated_at_us, "
    "created_by_role = excluded.created_by_role, created_by_display_name = excluded.created_by_display_name, "
    "created_by_moderator_user_id = excluded.created_by_moderator_user_id");
const QString streamMarkerOffsetsDeleteSql =
    QStringLiteral("DELETE FROM stream_marker_platform_offsets WHERE marker_id = ?");
const QString streamMarkerOffsetsInsertSql =
    QStringLiteral("INSERT INTO stream_marker_platform_offsets (marker_id, stream_id, platform, live_session_id, "
                   "offset_ms) VALUES (?, ?, ?, ?, ?)");
// The offsets table has no ON DELETE of its own that SQLite enforces while
// foreign keys are off, so the offsets go first, in the same transaction.
const QString streamMarkerDeleteOffsetsOfMarkerSql =
    QStringLiteral("DELETE FROM stream_marker_platform_offsets WHERE marker_id = ?");
const QString streamMarkerDeleteSql = QStringLiteral("DELETE FROM stream_markers WHERE marker_id = ?");
const QString streamMarkerFindSql = QStringLiteral("SELECT * FROM stream_markers WHERE marker_id = ? LIMIT 1");
const QString streamMarkerForSessionSql = QStringLiteral(
    "SELECT * FROM stream_markers WHERE session_id = ? ORDER BY marked_at_us ASC, created_at_us ASC");

// The ten values follow the column order of streamMarkerUpsertSql; swapping two of them would bind
// values to the wrong columns. The author is spread over the last three.
SqliteParams streamMarkerRowParams(const StreamMarker &marker)
{
    const StreamMarkerAuthor &author = marker.createdBy();
    return {marker.markerId(),
            marker.sessionId(),
            marker.capturedAt().micros(),
            marker.markedAt().micros(),
            marker.description(),
            marker.createdAt().micros(),
            marker.updatedAt().micros(),
            toName(author.role()),
            author.displayName(),
            author.moderatorUserId()};
}

QList<SqliteParams> streamMarkerOffsetParams(const StreamMarker &marker)
{
    QList<SqliteParams> rows;
    // An offset of 1,234,567 microseconds is stored as 1234, so it reads back as 1,234,000
    // microseconds. A marker without platform timestamps gives an empty list.
    for (const StreamMarkerPlatformTimestamp &timestamp : marker.platformTimestamps()) {
        // Whole milliseconds, the remainder dropped (offsets are never negative).
        rows.append({marker.markerId(), timestamp.streamId, toName(timestamp.platform), timestamp.liveSessionId,
                     static_cast<qint64>(timestamp.offset.count() / 1000)});
    }
    return rows;
}

// Rebuilds the author without failing on incomplete rows: a null or unknown role becomes streamer,
// and a null or blank name becomes "Streamer". The moderator id stays absent when the column is
// null.
StreamMarkerAuthor streamMarkerAuthorFromRow(const SqliteRow &row)
{
    const StreamMarkerAuthorRole role =
        fromName<StreamMarkerAuthorRole>(row.textOrNull(u"created_by_role").value_or(QString()))
            .value_or(StreamMarkerAuthorRole::streamer);
    QString displayName = row.textOrNull(u"created_by_display_name").value_or(QString()).trimmed();
    if (displayName.isEmpty())
        displayName = QStringLiteral("Streamer");
    return StreamMarkerAuthor(role, displayName, row.textOrNull(u"created_by_moderator_user_id"));
}

// Runs on a reader thread: turns marker rows and their platform rows into markers.
QList<StreamMarker> hydrateStreamMarkers(SqliteConnection &connection, const SqliteRows &rows)
{
    QList<StreamMarker> markers;
    // Without marker rows there are no ids, and the offsets query below would be built with an
    // empty IN list.
    if (rows.isEmpty())
        return markers;
    SqliteParams ids;
    for (const SqliteRow &row : rows)
        ids.append(row.text(u"marker_id"));
    // One query fetches the offsets of all the markers at once, with one placeholder per id. The
    // sort by platform carries over into each marker's list, because the rows are appended in the
    // order they arrive.
    const SqliteRows offsetRows = connection.select(
        QStringLiteral("SELECT * FROM stream_marker_platform_offsets WHERE marker_id IN (%1) ORDER BY platform ASC")
            .arg(sqlPlaceholders(ids.size())),
        ids);
    QHash<QString, QList<StreamMarkerPlatformTimestamp>> offsetsByMarker;
    for (const SqliteRow &row : offsetRows) {
        const std::optional<StreamPlatform> platform = fromName<StreamPlatform>(row.text(u"platform"));
        // A row whose platform name is not known is skipped, so the marker still loads with its
        // remaining offsets.
        if (!platform)
            continue;
        offsetsByMarker[row.text(u"marker_id")].append(
            {*platform, row.text(u"stream_id"), row.textOrNull(u"live_session_id"),
             std::chrono::milliseconds(row.integer(u"offset_ms"))});
    }
    // Walking the marker rows again, not the hash, keeps the order the query asked for. A marker
    // with no entry in the hash gets an empty offset list from value().
    for (const SqliteRow &row : rows) {
        const QString markerId = row.text(u"marker_id");
        markers.append(StreamMarker(markerId, row.text(u"session_id"),
                                    UtcTime::fromMicros(row.integer(u"captured_at_us")),
                                    UtcTime::fromMicros(row.integer(u"marked_at_us")), row.textOrNull(u"description"),
                                    UtcTime::fromMicros(row.integer(u"created_at_us")),
                                    UtcTime::fromMicros(row.integer(u"updated_at_us")), streamMarkerAuthorFromRow(row),
                                    offsetsByMarker.value(markerId)));
    }
    return markers;
}

// The query text and parameters are moved into the callback, which may run after the caller's own
// copies are gone. Selecting the markers and their offsets happens inside the same read
// transaction.
QCoro::Task<QList<StreamMarker>> readStreamMarkers(LumoraDatabase &database, QString sql, SqliteParams params)
{
    return database.readTransaction([sql = std::move(sql), params = std::move(params)](SqliteConnection &connection) {
        return hydrateStreamMarkers(connection, connection.select(sql, params));
    });
}

} // namespace

QCoro::Task<void> SqliteStreamMarkerRepository::upsert(StreamMarker marker)
{
    // The rows are built before the transaction starts, so the callback holds its own plain values
    // and does not refer to the marker parameter.
    return _database.writeTransaction([row = streamMarkerRowParams(marker), markerId = marker.markerId(),
                                       offsets = streamMarkerOffsetParams(marker)](SqliteTransaction &transaction) {
        transaction.execute(streamMarkerUpsertSql, row);
        // Old offsets are deleted before the new ones go in. A marker saved with two platforms and
        // later with one ends up with one row, not a stale second.
        transaction.execute(streamMarkerOffsetsDeleteSql, {markerId});
        if (!offsets.isEmpty())
            transaction.executeBatch(streamMarkerOffsetsInsertSql, offsets);
    });
}

QCoro::Task<void> SqliteStreamMarkerRepository::remove(QString markerId)
{
    return _database.writeTransaction([markerId = std::move(markerId)](SqliteTransaction &transaction) {
        transaction.execute(streamMarkerDeleteOffsetsOfMarkerSql, {markerId});
        transaction.execute(streamMarkerDeleteSql, {markerId});
    });
}

QCoro::Task<std::optional<StreamMarker>> SqliteStreamMarkerRepository::findById(QString markerId)
{
    SqliteParams params{std::move(markerId)};
    const QList<StreamMarker> markers = co_await readStreamMarkers(_database, streamMarkerFindSql, std::move(params));
    // The query is limited to one row, so the list holds the marker or is empty, which means the
    // id is unknown.
    if (markers.isEmpty())
        co_return std::nullopt;
    co_return markers.first();
}

QCoro::Task<QList<StreamMarker>> SqliteStreamMarkerRepository::forSession(QString sessionId)
{
    SqliteParams params{std::move(sessionId)};
    co_return co_await readStreamMarkers(_database, streamMarkerForSessionSql, std::move(params));
}
