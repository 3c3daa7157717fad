/*
 * Builds the immutable record that copies of an event share through one pointer, and derives a
 * renumbered event from a copy of that record.
 */
#include "core/events/domain/unified_event.h"

#include <utility>

UnifiedEvent::UnifiedEvent()
{
    // The record is filled while it is still mutable and becomes const on its way into `_d`; after
    // that no holder can change it.
    auto data = std::make_shared<Data>();
    data->payload = emptyEventPayload();
    _d = std::move(data);
}

// The designated initializers must keep the order in which Data declares its fields. The payload
// is tested before it is moved from.
UnifiedEvent::UnifiedEvent(QString eventId, int schemaVersion, UnifiedEventType type, StreamPlatform platform,
                           std::optional<QString> platformEventId, std::optional<QString> platformLiveSessionId,
                           std::optional<QString> sessionId, UtcTime occurredAt, UtcTime receivedAt, qint64 sequence,
                           PlatformUser user, EventPayloadPtr payload, EventPolicyDecision policy,
                           SharedJson metadata, std::optional<SharedJson> rawData)
    : _d(std::make_shared<const Data>(Data{
          .eventId = std::move(eventId),
          .schemaVersion = schemaVersion,
          .type = type,
          .platform = platform,
          .platformEventId = std::move(platformEventId),
          .platformLiveSessionId = std::move(platformLiveSessionId),
          .sessionId = std::move(sessionId),
          .occurredAt = occurredAt,
          .receivedAt = receivedAt,
          .sequence = sequence,
          .user = std::move(user),
          .payload = payload ? std::move(payload) : emptyEventPayload(),
          .policy = policy,
          .metadata = std::move(metadata),
          .rawData = std::move(rawData),
      }))
{
}

UnifiedEvent UnifiedEvent::withSequence(qint64 sequence) const
{
    // Others may hold the current record, so the number is changed in a copy. The result does not
    // share its record with this event, even when the number is the same.
    auto copy = std::make_shared<Data>(*_d);
    copy->sequence = sequence;
    return UnifiedEvent(std::shared_ptr<const Data>(std::move(copy)));
}
