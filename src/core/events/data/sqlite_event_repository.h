#pragma once

#include "core/events/data/event_repository.h"

class LumoraDatabase;

// The event store on the table unified_events, one row per event. Rows are
// turned into events on the database's reader threads. A stored row of a
// platform that is not one of the four is skipped by every read; any other
// malformed value (a NULL where a value belongs, JSON that does not parse, a
// payload field of the wrong type) fails the read that met it.
class SqliteEventRepository final : public EventRepository {
public:
    // Identifiers per statement of findByIds.
    static constexpr int idsPerQuery = 400;
    // Events of latest().
    static constexpr int latestLimit = 100;

    explicit SqliteEventRepository(LumoraDatabase &database);

    QCoro::Task<void> append(UnifiedEvent event) override;
    QCoro::Task<std::optional<UnifiedEvent>> findMatchingPlatformDelivery(NormalizedPlatformEvent event) override;
    // One job on the write connection for the whole group: lookups and
    // inserts in one transaction, each delivery in its own savepoint.
    QCoro::Task<QList<EventWriteOutcome>> storeDeliveries(QList<EventWrite> writes, qint64 lastSequence) override;
    QCoro::Task<qint64> maxSequence() override;
    QCoro::Task<std::optional<UnifiedEvent>> findById(QString eventId) override;
    QCoro::Task<QList<UnifiedEvent>> findByIds(QStringList eventIds) override;
    QCoro::Task<QList<UnifiedEvent>> latest() override;
    QCoro::Task<QList<UnifiedEvent>> pageForSession(QString sessionId, int limit,
                                                    std::optional<qint64> beforeSequence = std::nullopt,
                                                    std::optional<QList<UnifiedEventType>> eventTypes =
                                                        std::nullopt) override;
    QCoro::Task<SessionEventStatistics> statisticsForSession(QString sessionId) override;

private:
    LumoraDatabase &_database;
};
