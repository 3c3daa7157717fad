#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"
#include "core/events/domain/normalized_platform_event.h"

#include <QString>

#include <optional>

// Turns one event object of the product service's Kick feed (a relayed Kick
// webhook: "type", "payload", "id", "timestamp") into a normalized event.
// Stateless. Missing or mistyped fields fall back to defaults; the one
// failure is a viewer whose identity "badges" is present and not a list
// (TypeError), which the connector reports and drops.
class KickEventNormalizer {
public:
    // Kick's public emote file service; "/emotes/<id>/fullsize" is appended.
    static constexpr const char *emoteFileServiceBase = "https://files.kick.com";

    // Nothing when the object has no type or no payload object. `now` is the
    // occurrence time when the event's own time cannot be read.
    static std::optional<NormalizedPlatformEvent> normalize(const Json &event, UtcTime now);
};
