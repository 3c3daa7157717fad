#pragma once

#include "core/common/json.h"
#include "core/events/domain/payloads/lumora_event_payload.h"
#include "core/events/domain/unified_event_type.h"

#include <QString>

#include <optional>
#include <utility>

class TikTokChatMessageNormalizer;

// Maps a connector event type ("chat", "gift", "like", "social"…) to a
// unified event type and builds its payload with every summary text.
// Stateless; never throws on odd input.
class TikTokEventPayloadNormalizer {
public:
    using Result = std::pair<UnifiedEventType, EventPayloadPtr>;

    explicit TikTokEventPayloadNormalizer(const TikTokChatMessageNormalizer &chat);

    // Nothing when the type yields no event (room-user messages, a chat
    // without text or emotes, a like count below 1).
    std::optional<Result> normalize(const QString &type, const Json &payload) const;

    // "Room Message" for "roomMessage", "Link mic battle" for "link_mic_battle".
    static QString humanize(const QString &type);

private:
    const TikTokChatMessageNormalizer &_chat;
};
