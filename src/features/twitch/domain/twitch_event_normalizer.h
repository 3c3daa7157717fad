#pragma once

#include "core/common/json.h"
#include "core/events/domain/normalized_platform_event.h"
#include "features/twitch/domain/twitch_event_payload_normalizer.h"
#include "features/twitch/domain/twitch_platform_user_normalizer.h"

#include <optional>

class Clock;

// An EventSub notification message into a normalized event: type and
// payload, identifiers, live session, time, acting user, metadata and the
// raw message.
class TwitchEventNormalizer {
public:
    // `clock` gives the time of a notification that carries none.
    TwitchEventNormalizer(const Clock &clock, TwitchEventPayloadNormalizer payloads = TwitchEventPayloadNormalizer(),
                          TwitchPlatformUserNormalizer users = TwitchPlatformUserNormalizer());

    // Nothing for a notification without a type or without an event.
    // Throws TypeError for a non-text value where text is read.
    std::optional<NormalizedPlatformEvent> normalize(const Json &message,
                                                     const std::optional<QString> &liveSessionId) const;

private:
    const Clock &_clock;
    TwitchEventPayloadNormalizer _payloads;
    TwitchPlatformUserNormalizer _users;
};
