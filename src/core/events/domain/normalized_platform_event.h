#pragma once

#include "core/common/shared_json.h"
#include "core/common/utc_time.h"
#include "core/events/domain/payloads/lumora_event_payload.h"
#include "core/events/domain/platform_user.h"
#include "core/events/domain/unified_event_type.h"

#include <QMetaType>

#include <optional>

// What a connector emits: one platform message or event, normalized. The
// event processor turns it into a stored UnifiedEvent.
class NormalizedPlatformEvent {
public:
    // An empty placeholder (type unknown, an empty generic payload), for
    // containers and meta-types only.
    NormalizedPlatformEvent();
    // `user` must be of `platform` (the processor rejects the event
    // otherwise). A null payload is replaced by an empty generic payload.
    // `rawData` is the platform message as received; its presence enables
    // de-duplication of repeated deliveries.
    NormalizedPlatformEvent(UnifiedEventType type, StreamPlatform platform, std::optional<QString> platformEventId,
                            std::optional<QString> platformLiveSessionId, UtcTime occurredAt, PlatformUser user,
                            EventPayloadPtr payload, SharedJson metadata = {},
                            std::optional<SharedJson> rawData = std::nullopt);

    UnifiedEventType type() const { return _type; }
    StreamPlatform platform() const { return _platform; }
    const std::optional<QString> &platformEventId() const { return _platformEventId; }
    const std::optional<QString> &platformLiveSessionId() const { return _platformLiveSessionId; }
    UtcTime occurredAt() const { return _occurredAt; }
    const PlatformUser &user() const { return _user; }
    const EventPayloadPtr &payload() const { return _payload; }
    // A JSON object, possibly empty.
    const Json &metadata() const { return _metadata.get(); }
    const SharedJson &sharedMetadata() const { return _metadata; }
    // A JSON object, or absent.
    const std::optional<SharedJson> &rawData() const { return _rawData; }

    // The only change the event offers: swapping in an enriched viewer.
    NormalizedPlatformEvent copyWith(PlatformUser user) const;

private:
    UnifiedEventType _type = UnifiedEventType::unknown;
    StreamPlatform _platform = StreamPlatform::youtube;
    std::optional<QString> _platformEventId;
    std::optional<QString> _platformLiveSessionId;
    UtcTime _occurredAt;
    PlatformUser _user;
    EventPayloadPtr _payload;
    SharedJson _metadata;
    std::optional<SharedJson> _rawData;
};

Q_DECLARE_METATYPE(NormalizedPlatformEvent)
