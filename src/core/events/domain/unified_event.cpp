#include "core/events/domain/unified_event.h"

#include <utility>

UnifiedEvent::UnifiedEvent() : _payload(emptyEventPayload()) {}

UnifiedEvent::UnifiedEvent(QString eventId, int schemaVersion, UnifiedEventType type, StreamPlatform platform,
                           std::optional<QString> platformEventId, std::optional<QString> platformLiveSessionId,
                           std::optional<QString> sessionId, UtcTime occurredAt, UtcTime receivedAt, qint64 sequence,
                           PlatformUser user, EventPayloadPtr payload, EventPolicyDecision policy,
                           SharedJson metadata, std::optional<SharedJson> rawData)
    : _eventId(std::move(eventId)),
      _schemaVersion(schemaVersion),
      _type(type),
      _platform(platform),
      _platformEventId(std::move(platformEventId)),
      _platformLiveSessionId(std::move(platformLiveSessionId)),
      _sessionId(std::move(sessionId)),
      _occurredAt(occurredAt),
      _receivedAt(receivedAt),
      _sequence(sequence),
      _user(std::move(user)),
      _payload(payload ? std::move(payload) : emptyEventPayload()),
      _policy(policy),
      _metadata(std::move(metadata)),
      _rawData(std::move(rawData))
{
}
