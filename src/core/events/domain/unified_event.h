#pragma once

#include "core/common/shared_json.h"
#include "core/common/utc_time.h"
#include "core/events/domain/event_policy_decision.h"
#include "core/events/domain/payloads/lumora_event_payload.h"
#include "core/events/domain/platform_user.h"
#include "core/events/domain/unified_event_type.h"

#include <QMetaType>

#include <memory>
#include <optional>

// A stored (or, from the developer tools, ephemeral) event: what the event
// processor publishes on the bus and what the event store reads back.
//
// Copies share one immutable record: every subscriber, every list that
// holds the newest events and every row of the chat takes its own copy, and
// none of them pays for the event's strings again.
class UnifiedEvent {
public:
    // An empty placeholder (type unknown, an empty generic payload), for
    // containers and meta-types only.
    UnifiedEvent();
    // A null payload is replaced by an empty generic payload.
    UnifiedEvent(QString eventId, int schemaVersion, UnifiedEventType type, StreamPlatform platform,
                 std::optional<QString> platformEventId, std::optional<QString> platformLiveSessionId,
                 std::optional<QString> sessionId, UtcTime occurredAt, UtcTime receivedAt, qint64 sequence,
                 PlatformUser user, EventPayloadPtr payload, EventPolicyDecision policy, SharedJson metadata = {},
                 std::optional<SharedJson> rawData = std::nullopt);

    // "event-<microseconds>-<counter>".
    const QString &eventId() const { return _d->eventId; }
    int schemaVersion() const { return _d->schemaVersion; }
    UnifiedEventType type() const { return _d->type; }
    StreamPlatform platform() const { return _d->platform; }
    const std::optional<QString> &platformEventId() const { return _d->platformEventId; }
    const std::optional<QString> &platformLiveSessionId() const { return _d->platformLiveSessionId; }
    // The workspace session the event was routed to; absent for events that
    // were not stored or arrived while no session was open.
    const std::optional<QString> &sessionId() const { return _d->sessionId; }
    UtcTime occurredAt() const { return _d->occurredAt; }
    // When the processor accepted the event.
    UtcTime receivedAt() const { return _d->receivedAt; }
    // Unique across the event table, one more than the previous accepted event.
    qint64 sequence() const { return _d->sequence; }
    // The viewer exactly as the connector delivered it (not the resolved viewer).
    const PlatformUser &user() const { return _d->user; }
    const EventPayloadPtr &payload() const { return _d->payload; }
    const EventPolicyDecision &policy() const { return _d->policy; }
    // A JSON object, possibly empty.
    const Json &metadata() const { return _d->metadata.get(); }
    const SharedJson &sharedMetadata() const { return _d->metadata; }
    // A JSON object, or absent.
    const std::optional<SharedJson> &rawData() const { return _d->rawData; }

    // The same event with another sequence: the store numbers the events of
    // a group write as it stores them.
    UnifiedEvent withSequence(qint64 sequence) const;

    // Whether both are copies of one record (then every value is the same:
    // a record never changes).
    bool sharesRecordWith(const UnifiedEvent &other) const { return _d == other._d; }

    // A copy shares the record; a moved-from event stays whole (a move is
    // a copy).
    UnifiedEvent(const UnifiedEvent &) = default;
    UnifiedEvent &operator=(const UnifiedEvent &) = default;
    ~UnifiedEvent() = default;

private:
    struct Data {
        QString eventId;
        int schemaVersion = 1;
        UnifiedEventType type = UnifiedEventType::unknown;
        StreamPlatform platform = StreamPlatform::youtube;
        std::optional<QString> platformEventId;
        std::optional<QString> platformLiveSessionId;
        std::optional<QString> sessionId;
        UtcTime occurredAt;
        UtcTime receivedAt;
        qint64 sequence = 0;
        PlatformUser user;
        EventPayloadPtr payload;
        EventPolicyDecision policy;
        SharedJson metadata;
        std::optional<SharedJson> rawData;
    };

    explicit UnifiedEvent(std::shared_ptr<const Data> data) : _d(std::move(data)) {}

    std::shared_ptr<const Data> _d;
};

Q_DECLARE_METATYPE(UnifiedEvent)
