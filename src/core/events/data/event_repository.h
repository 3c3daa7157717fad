#pragma once

#include "core/events/domain/normalized_platform_event.h"
#include "core/events/domain/session_event_statistics.h"
#include "core/events/domain/unified_event.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

// One event of a group write: the delivery as the connector handed it over
// (for the repeat lookup) and the event to store, whose sequence the store
// gives.
struct EventWrite {
    NormalizedPlatformEvent delivery;
    UnifiedEvent event;
};

// What became of one event of a group write; at most one of `repeatOf` and
// `error` is set.
struct EventWriteOutcome {
    // The stored event this delivery repeats: nothing was written and no
    // sequence was used.
    std::optional<UnifiedEvent> repeatOf;
    // The sequence the event was given, 0 when none was used. A number once
    // given stays used, also when the event then failed.
    qint64 sequence = 0;
    // The failure of this event: its lookup, its insert, or the commit that
    // should have held it.
    std::exception_ptr error;
};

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
    // Stores a group of deliveries in the order given, as the event road
    // does under load: each is first looked up as a repeat (the lookup sees
    // the earlier events of the group), then, when it repeats nothing, given
    // the next sequence after `lastSequence` and stored. One outcome per
    // write, in order; one event's failure fails only that event, and an
    // event counts as stored only once the write that holds it is durable.
    // The default runs findMatchingPlatformDelivery() and append() one by one.
    virtual QCoro::Task<QList<EventWriteOutcome>> storeDeliveries(QList<EventWrite> writes, qint64 lastSequence);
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
