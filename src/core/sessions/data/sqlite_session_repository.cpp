#include "core/sessions/data/sqlite_session_repository.h"

#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "core/storage/database/lumora_database.h"

#include <QHash>

#include <algorithm>

namespace {

constexpr int idsPerStatement = 400;

SqliteValue micros(const std::optional<UtcTime> &time)
{
    return time ? SqliteValue(time->micros()) : SqliteValue();
}

std::optional<UtcTime> timeOrNull(const SqliteRow &row, QStringView column)
{
    const std::optional<qint64> value = row.integerOrNull(column);
    return value ? std::optional<UtcTime>(UtcTime::fromMicros(*value)) : std::nullopt;
}

std::optional<PlatformStream> streamFromRowOrNull(const SqliteRow &row)
{
    const std::optional<StreamPlatform> platform = fromName<StreamPlatform>(row.text(u"platform"));
    if (!platform)
        return std::nullopt;
    return PlatformStream(row.text(u"stream_id"), *platform, row.textOrNull(u"live_session_id"),
                          timeOrNull(row, u"media_started_at_us"), UtcTime::fromMicros(row.integer(u"started_at_us")),
                          timeOrNull(row, u"ended_at_us"));
}

// The sessions of the rows, in row order, each with its streams (oldest
// start first): two statements in all.
QList<LumoraSession> hydrate(SqliteConnection &connection, const SqliteRows &sessionRows)
{
    if (sessionRows.isEmpty())
        return {};
    SqliteParams ids;
    ids.reserve(sessionRows.size());
    for (const SqliteRow &row : sessionRows)
        ids.append(row.text(u"session_id"));
    const SqliteRows streamRows = connection.select(
        QStringLiteral("SELECT * FROM platform_streams WHERE session_id IN (") + sqlPlaceholders(ids.size())
            + QStringLiteral(") AND platform IN ('youtube', 'twitch', 'tiktok', 'kick') ORDER BY started_at_us ASC"),
        ids);
    QHash<QString, QList<PlatformStream>> streamsBySession;
    for (const SqliteRow &row : streamRows) {
        if (std::optional<PlatformStream> stream = streamFromRowOrNull(row))
            streamsBySession[row.text(u"session_id")].append(std::move(*stream));
    }
    QList<LumoraSession> sessions;
    sessions.reserve(sessionRows.size());
    for (const SqliteRow &row : sessionRows) {
        const QString id = row.text(u"session_id");
        sessions.append(LumoraSession(id, UtcTime::fromMicros(row.integer(u"started_at_us")),
                                      timeOrNull(row, u"ended_at_us"), row.integer(u"auto_resume_allowed") == 1,
                                      streamsBySession.value(id)));
    }
    return sessions;
}

QCoro::Task<QList<LumoraSession>> readSessions(LumoraDatabase &database, QString sql, SqliteParams params)
{
    return database.readTransaction([sql = std::move(sql), params = std::move(params)](SqliteConnection &connection) {
        return hydrate(connection, connection.select(sql, params));
    });
}

// Deletes the sessions and every row that points at them or at their
// events, dependents first (foreign keys are not enforced; see the header).
void deleteSessions(SqliteTransaction &transaction, const QStringList &sessionIds)
{
    static const QStringList statements = {
        QStringLiteral("DELETE FROM message_moderation_states WHERE event_id IN "
                       "(SELECT event_id FROM unified_events WHERE session_id IN (%1))"),
        QStringLiteral("DELETE FROM important_message_states WHERE event_id IN "
                       "(SELECT event_id FROM unified_events WHERE session_id IN (%1))"),
        QStringLiteral("DELETE FROM unified_events WHERE session_id IN (%1)"),
        QStringLiteral("DELETE FROM stream_marker_platform_offsets WHERE marker_id IN "
                       "(SELECT marker_id FROM stream_markers WHERE session_id IN (%1))"),
        QStringLiteral("DELETE FROM stream_markers WHERE session_id IN (%1)"),
        QStringLiteral("DELETE FROM platform_streams WHERE session_id IN (%1)"),
        QStringLiteral("DELETE FROM widget_state_resets WHERE session_id IN (%1)"),
        QStringLiteral("DELETE FROM workspace_recovery WHERE session_id IN (%1)"),
        QStringLiteral("DELETE FROM lumora_sessions WHERE session_id IN (%1)"),
    };
    for (qsizetype start = 0; start < sessionIds.size(); start += idsPerStatement) {
        const QStringList chunk = sessionIds.mid(start, idsPerStatement);
        SqliteParams params;
        params.reserve(chunk.size());
        for (const QString &id : chunk)
            params.append(id);
        const QString marks = sqlPlaceholders(chunk.size());
        for (const QString &statement : statements)
            transaction.execute(statement.arg(marks), params);
    }
}

void trimHistoryIn(SqliteTransaction &transaction)
{
    const SqliteRows beyond = transaction.select(
        QStringLiteral("SELECT session_id FROM lumora_sessions "
                       "ORDER BY (ended_at_us IS NULL) DESC, started_at_us DESC, session_id DESC "
                       "LIMIT -1 OFFSET %1")
            .arg(SessionRepository::keptSessions));
    if (beyond.isEmpty())
        return;
    QStringList ids;
    ids.reserve(beyond.size());
    for (const SqliteRow &row : beyond)
        ids.append(row.text(u"session_id"));
    deleteSessions(transaction, ids);
}

SqliteParams sessionParams(const LumoraSession &session, UtcTime now)
{
    return {session.sessionId(), session.startedAt().micros(), micros(session.endedAt()), now.micros(),
            session.autoResumeAllowed() ? 1 : 0};
}

QList<SqliteParams> streamParams(const LumoraSession &session)
{
    QList<SqliteParams> rows;
    rows.reserve(session.platformStreams().size());
    for (const PlatformStream &stream : session.platformStreams()) {
        rows.append({stream.streamId(), session.sessionId(), toName(stream.platform()), stream.liveSessionId(),
                     micros(stream.mediaStartedAt()), stream.startedAt().micros(), micros(stream.endedAt())});
    }
    return rows;
}

QCoro::Task<void> runMerge(LumoraDatabase &database, QString sourceId, QString targetId, qint64 startedAtUs,
                           qint64 endedAtUs, int autoResumeAllowed, qint64 nowUs)
{
    return database.writeTransaction([=](SqliteTransaction &transaction) {
        const SqliteParams move{targetId, sourceId};
        transaction.execute(QStringLiteral("UPDATE unified_events SET session_id = ? WHERE session_id = ?"), move);
        transaction.execute(QStringLiteral("UPDATE platform_streams SET session_id = ? WHERE session_id = ?"), move);
        transaction.execute(QStringLiteral("UPDATE stream_markers SET session_id = ? WHERE session_id = ?"), move);
        transaction.execute(QStringLiteral("UPDATE lumora_sessions SET started_at_us = ?, ended_at_us = ?, "
                                           "updated_at_us = ?, auto_resume_allowed = ? WHERE session_id = ?"),
                            {startedAtUs, endedAtUs, nowUs, autoResumeAllowed, targetId});
        // What is left of the source (widget reset points, recovery rows) goes with it.
        deleteSessions(transaction, {sourceId});
    });
}

} // namespace

SqliteSessionRepository::SqliteSessionRepository(LumoraDatabase &database, Clock &clock)
    : _database(database), _clock(clock)
{
}

QCoro::Task<void> SqliteSessionRepository::upsert(LumoraSession session)
{
    return _database.writeTransaction([row = sessionParams(session, _clock.now()), sessionId = session.sessionId(),
                                       streams = streamParams(session)](SqliteTransaction &transaction) {
        transaction.execute(
            QStringLiteral("INSERT INTO lumora_sessions (session_id, started_at_us, ended_at_us, updated_at_us, "
                           "auto_resume_allowed) VALUES (?, ?, ?, ?, ?) "
                           "ON CONFLICT(session_id) DO UPDATE SET started_at_us = excluded.started_at_us, "
                           "ended_at_us = excluded.ended_at_us, updated_at_us = excluded.updated_at_us, "
                           "auto_resume_allowed = excluded.auto_resume_allowed"),
            row);
        transaction.execute(QStringLiteral("DELETE FROM platform_streams WHERE session_id = ?"), {sessionId});
        transaction.executeBatch(QStringLiteral("INSERT INTO platform_streams (stream_id, session_id, platform, "
                                                "live_session_id, media_started_at_us, started_at_us, ended_at_us) "
                                                "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                 streams);
        trimHistoryIn(transaction);
    });
}

QCoro::Task<std::optional<LumoraSession>> SqliteSessionRepository::findById(QString sessionId)
{
    SqliteParams params{std::move(sessionId)};
    const QList<LumoraSession> sessions = co_await readSessions(
        _database, QStringLiteral("SELECT * FROM lumora_sessions WHERE session_id = ? LIMIT 1"), std::move(params));
    if (sessions.isEmpty())
        co_return std::nullopt;
    co_return sessions.first();
}

QCoro::Task<QList<LumoraSession>> SqliteSessionRepository::page(int limit, std::optional<qint64> beforeStartedAtUs)
{
    if (!beforeStartedAtUs) {
        return readSessions(_database,
                            QStringLiteral("SELECT * FROM lumora_sessions ORDER BY started_at_us DESC LIMIT ?"),
                            {limit});
    }
    return readSessions(
        _database,
        QStringLiteral("SELECT * FROM lumora_sessions WHERE started_at_us < ? ORDER BY started_at_us DESC LIMIT ?"),
        {*beforeStartedAtUs, limit});
}

QCoro::Task<void> SqliteSessionRepository::closeUnfinishedSessions(UtcTime now)
{
    return _database.writeTransaction([nowUs = now.micros()](SqliteTransaction &transaction) {
        transaction.execute(QStringLiteral("UPDATE platform_streams SET ended_at_us = ? WHERE ended_at_us IS NULL "
                                           "AND session_id IN (SELECT session_id FROM lumora_sessions "
                                           "WHERE ended_at_us IS NULL)"),
                            {nowUs});
        transaction.execute(
            QStringLiteral("UPDATE lumora_sessions SET ended_at_us = ?, updated_at_us = ? WHERE ended_at_us IS NULL"),
            {nowUs, nowUs});
    });
}

QCoro::Task<void> SqliteSessionRepository::merge(QString sourceId, QString targetId)
{
    if (sourceId == targetId)
        throw ArgumentError(QStringLiteral("Cannot merge a session into itself."));
    SqliteParams ids{targetId, sourceId};
    const SqliteRows rows = co_await _database.select(
        QStringLiteral("SELECT session_id, started_at_us, ended_at_us, auto_resume_allowed FROM lumora_sessions "
                       "WHERE session_id IN (?, ?)"),
        std::move(ids));
    if (rows.size() != 2)
        throw StateError(QStringLiteral("Both sessions must exist before merge."));
    if (rows.at(0).isNull(QStringLiteral("ended_at_us")) || rows.at(1).isNull(QStringLiteral("ended_at_us")))
        throw StateError(QStringLiteral("Only completed sessions can be merged."));
    const QString startColumn = QStringLiteral("started_at_us");
    const QString endColumn = QStringLiteral("ended_at_us");
    const QString resumeColumn = QStringLiteral("auto_resume_allowed");
    const qint64 startedAtUs = std::min(rows.at(0).integer(startColumn), rows.at(1).integer(startColumn));
    const qint64 endedAtUs = std::max(rows.at(0).integer(endColumn), rows.at(1).integer(endColumn));
    const int autoResumeAllowed =
        rows.at(0).integer(resumeColumn) == 1 && rows.at(1).integer(resumeColumn) == 1 ? 1 : 0;
    co_await runMerge(_database, std::move(sourceId), std::move(targetId), startedAtUs, endedAtUs, autoResumeAllowed,
                      _clock.now().micros());
}

QCoro::Task<void> SqliteSessionRepository::deleteById(QString sessionId)
{
    return _database.writeTransaction([sessionId = std::move(sessionId)](SqliteTransaction &transaction) {
        const SqliteRows rows = transaction.select(
            QStringLiteral("SELECT ended_at_us FROM lumora_sessions WHERE session_id = ? LIMIT 1"), {sessionId});
        if (rows.isEmpty())
            throw StateError(QStringLiteral("Session not found."));
        if (rows.first().isNull(u"ended_at_us"))
            throw StateError(QStringLiteral("An active session cannot be deleted."));
        deleteSessions(transaction, {sessionId});
    });
}

QCoro::Task<void> SqliteSessionRepository::trimHistory()
{
    return _database.writeTransaction([](SqliteTransaction &transaction) { trimHistoryIn(transaction); });
}
