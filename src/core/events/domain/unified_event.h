#pragma once

#include "core/common/shared_json.h"
#include "core/common/utc_time.h"
#include "core/events/domain/event_policy_decision.h"
#include "core/events/domain/payloads/lumora_event_payload.h"
#include "core/events/domain/platform_user.h"
#include "core/events/domain/unified_event_type.h"

#include <QMetaType>

#include <optional>

// A stored (or, from the developer tools, ephemeral) event: what the event
// processor publishes on the bus and what the event store reads back.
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
    const QString &eventId() const { return _eventId; }
    int schemaVersion() const { return _schemaVersion; }
    UnifiedEventType type() const { return _type; }
    StreamPlatform platform() const { return _platform; }
    const std::optional<QString> &platformEventId() const { return _platformEventId; }
    const std::optional<QString> &platformLiveSessionId() const { return _platformLiveSessionId; }
    // The workspace session the event was routed to; absent for events that
    // were not stored or arrived while no session was open.
    const std::optional<QString> &sessionId() const { return _sessionId; }
    UtcTime occurredAt() const { return _occurredAt; }
    // When the processor accepted the event.
    UtcTime receivedAt() const { return _receivedAt; }
    // Unique across the event table, one more than the previous accepted event.
    qint64 sequence() const { return _sequence; }
    // The viewer exactly as the connector delivered it (not the resolved viewer).
    const PlatformUser &user() const { return _user; }
    const EventPayloadPtr &payload() const { return _payload; }
    const EventPolicyDecision &policy() const { return _policy; }
    // A JSON object, possibly empty.
    const Json &metadata() const { return _metadata.get(); }
    const SharedJson &sharedMetadata() const { return _metadata; }
    // A JSON object, or absent.
    const std::optional<SharedJson> &rawData() const { return _rawData; }

    // The same event with another sequence: the store numbers the events of
    // a group write as it stores them.
    UnifiedEvent withSequence(qint64 sequence) const
    {
        UnifiedEvent copy(*this);
        copy._sequence = sequence;
        return copy;
    }

private:
    QString _eventId;
    int _schemaVersion = 1;
    UnifiedEventType _type = UnifiedEventType::unknown;
    StreamPlatform _platform = StreamPlatform::youtube;
    std::optional<QString> _platformEventId;
    std::optional<QString> _platformLiveSessionId;
    std::optional<QString> _sessionId;
    UtcTime _occurredAt;
    UtcTime _receivedAt;
    qint64 _sequence = 0;
    PlatformUser _user;
    EventPayloadPtr _payload;
    EventPolicyDecision _policy;
    SharedJson _metadata;
    std::optional<SharedJson> _rawData;
};

Q_DECLARE_METATYPE(UnifiedEvent)
