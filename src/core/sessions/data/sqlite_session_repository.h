#pragma once

#include "core/sessions/data/session_repository.h"

class Clock;
class LumoraDatabase;

// Sessions in lumora_sessions with their streams in platform_streams.
//
// Foreign-key enforcement is off on every connection, so the cascades the
// schema declares never run by themselves. Deleting a session (delete, merge,
// history trim) therefore deletes, in the same transaction, everything that
// points at it: its events with their moderation and importance states, its
// stream markers with their platform offsets, its streams, widget reset
// points and workspace recovery rows. No row is left pointing at a session
// or an event that is gone.
class SqliteSessionRepository final : public SessionRepository {
public:
    SqliteSessionRepository(LumoraDatabase &database, Clock &clock);

    QCoro::Task<void> upsert(LumoraSession session) override;
    QCoro::Task<std::optional<LumoraSession>> findById(QString sessionId) override;
    QCoro::Task<QList<LumoraSession>> page(int limit, std::optional<qint64> beforeStartedAtUs = std::nullopt) override;
    QCoro::Task<void> closeUnfinishedSessions(UtcTime now) override;
    QCoro::Task<void> merge(QString sourceId, QString targetId) override;
    QCoro::Task<void> deleteById(QString sessionId) override;
    QCoro::Task<void> trimHistory() override;

private:
    LumoraDatabase &_database;
    Clock &_clock;
};
