/*
 * Declares the mapping from a YouTube message type to a unified type and payload, with chat text
 * and users left to two helpers.
 */
#pragma once

#include "core/common/json.h"
#include "core/events/domain/payloads/lumora_event_payload.h"
#include "core/events/domain/unified_event_type.h"

#include <QString>

#include <utility>

class YouTubeChatMessageNormalizer;
class YouTubePlatformUserNormalizer;

// The unified type and payload of each YouTube message type.
class YouTubeEventPayloadNormalizer {
public:
    YouTubeEventPayloadNormalizer(const YouTubeChatMessageNormalizer &chat, const YouTubePlatformUserNormalizer &users)
        : _chat(chat), _users(users)
    {
    }
    std::pair<UnifiedEventType, EventPayloadPtr> normalize(const QString &type, const Json &item) const;

private:
    // Both helpers are borrowed, not copied, and must outlive this object.
    const YouTubeChatMessageNormalizer &_chat;
    const YouTubePlatformUserNormalizer &_users;
};
