#pragma once

#include "core/common/json.h"
#include "core/events/domain/normalized_platform_event.h"

#include <optional>

class Clock;
class TikTokEventPayloadNormalizer;
class TikTokPlatformUserNormalizer;

// Turns one LIVE event object of the connector service into a
// NormalizedPlatformEvent of platform tiktok: identifiers, room, time,
// viewer, metadata and raw data around the payload. Pure apart from the
// clock, read only for the last fallback of the event time.
class TikTokEventNormalizer {
public:
    TikTokEventNormalizer(const TikTokEventPayloadNormalizer &payloads, const TikTokPlatformUserNormalizer &users,
                          const Clock &clock);

    // Nothing when the envelope has no type or its type yields no event.
    std::optional<NormalizedPlatformEvent> normalize(const Json &envelope,
                                                     const std::optional<QString> &fallbackLiveSessionId,
                                                     const PlatformUser &fallbackUser) const;

    // The provider's message id of a payload map, or nothing.
    static std::optional<QString> providerMessageId(const Json &payload);
    // The provider's creation time as text (unparsed), or nothing.
    static std::optional<QString> providerMessageTimestamp(const Json &payload);
    // The payload's own event time: "common" → "createTime", "createTime",
    // "timestamp" (seconds or milliseconds since the epoch).
    static std::optional<UtcTime> payloadTime(const Json &payload);

private:
    const TikTokEventPayloadNormalizer &_payloads;
    const TikTokPlatformUserNormalizer &_users;
    const Clock &_clock;
};
