/*
 * Builds the event a connector emits and makes copies of it with another user. Both constructors
 * leave the payload pointer non-null, so code that reads a constructed event can use payload()
 * without a null check.
 */
#include "core/events/domain/normalized_platform_event.h"

#include <utility>

NormalizedPlatformEvent::NormalizedPlatformEvent() : _payload(emptyEventPayload()) {}

// The conditional tests the `payload` parameter before moving from it: a given payload is kept, a
// null one gives way to the shared empty one.
NormalizedPlatformEvent::NormalizedPlatformEvent(UnifiedEventType type, StreamPlatform platform,
                                                 std::optional<QString> platformEventId,
                                                 std::optional<QString> platformLiveSessionId, UtcTime occurredAt,
                                                 PlatformUser user, EventPayloadPtr payload, SharedJson metadata,
                                                 std::optional<SharedJson> rawData)
    : _type(type),
      _platform(platform),
      _platformEventId(std::move(platformEventId)),
      _platformLiveSessionId(std::move(platformLiveSessionId)),
      _occurredAt(occurredAt),
      _user(std::move(user)),
      _payload(payload ? std::move(payload) : emptyEventPayload()),
      _metadata(std::move(metadata)),
      _rawData(std::move(rawData))
{
}

NormalizedPlatformEvent NormalizedPlatformEvent::copyWith(PlatformUser user) const
{
    // The copy shares the payload instead of duplicating it. The new user's platform is not
    // compared with the event's, so the caller must keep the two equal.
    NormalizedPlatformEvent copy = *this;
    copy._user = std::move(user);
    return copy;
}
