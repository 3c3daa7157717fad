#pragma once

#include "core/common/clock.h"
#include "core/common/json.h"
#include "core/events/domain/normalized_platform_event.h"
#include "features/youtube/data/youtube_chat_message_normalizer.h"
#include "features/youtube/data/youtube_event_payload_normalizer.h"
#include "features/youtube/data/youtube_platform_user_normalizer.h"

#include <optional>

class PlatformMediaUrlResolver;

// One streamed live chat item ("id", "snippet", "authorDetails") into a
// NormalizedPlatformEvent. Missing fields fall back; a text field holding
// another kind of value throws TypeError (the caller drops that item).
class YouTubeEventNormalizer {
public:
    YouTubeEventNormalizer(Clock &clock, const PlatformMediaUrlResolver *resolver = nullptr);

    std::optional<NormalizedPlatformEvent> normalize(const Json &item, const QString &broadcastId) const;

private:
    Clock &_clock;
    YouTubePlatformUserNormalizer _users;
    YouTubeChatMessageNormalizer _chat;
    YouTubeEventPayloadNormalizer _payloads;
};
