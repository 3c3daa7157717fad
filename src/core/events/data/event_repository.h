#pragma once

#include "core/events/domain/normalized_platform_event.h"
#include "core/events/domain/session_event_statistics.h"
#include "core/events/domain/unified_event.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The event store: writes stored unified events and reads them back.
// Implemented by SqliteEventRepository; every operation is asynchronous and
// fails with the store's error (nothing is retried). append() and
// findMatchingPlatformDelivery() take effect in the order they are called,
// even when the caller awaits neither yet: a lookup called after an append
// sees the appended event.
class EventRepository {
public:
    virtual ~EventRepository() = default;

    // Stores the event; a repeated event id or sequence fails.
    virtual QCoro::Task<void> append(UnifiedEvent event) = 0;
    // The stored event that this delivery repeats, or nothing: same platform,
    // platform event id, live session id (both absent counts as equal) and
    // type, and, except for TikTok chat messages, byte-equal raw data.
    // Deliveries without a platform event id, and deliveries without raw data
    // (other than TikTok chat), are never looked up.
    virtual QCoro::Task<std::optional<UnifiedEvent>> findMatchingPlatformDelivery(NormalizedPlatformEvent event) = 0;
    // The highest stored sequence, 0 for an empty store.
    virtual QCoro::Task<qint64> maxSequence() = 0;
    virtual QCoro::Task<std::optional<UnifiedEvent>> findById(QString eventId) = 0;
    // The stored events of the ids, in the order of the list (an id given
    // twice appears twice; ids without an event are left out).
    virtual QCoro::Task<QList<UnifiedEvent>> findByIds(QStringList eventIds) = 0;
    // The newest 100 events, oldest first.
    virtual QCoro::Task<QList<UnifiedEvent>> latest() = 0;
    // One page of a session, oldest first: the newest `limit` events below
    // `beforeSequence` (when given) of the given types (when given; an empty
    // list gives an empty page). Page backwards by passing the first
    // sequence of the previous page as the next `beforeSequence`.
    virtual QCoro::Task<QList<UnifiedEvent>> pageForSession(
        QString sessionId, int limit, std::optional<qint64> beforeSequence = std::nullopt,
        std::optional<QList<UnifiedEventType>> eventTypes = std::nullopt) = 0;
    virtual QCoro::Task<SessionEventStatistics> statisticsForSession(QString sessionId) = 0;
};
