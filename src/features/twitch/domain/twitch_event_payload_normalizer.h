#pragma once

#include "core/common/json.h"
#include "core/events/domain/payloads/lumora_event_payload.h"
#include "core/events/domain/unified_event_type.h"
#include "features/twitch/domain/twitch_chat_message_normalizer.h"

#include <utility>

// The unified type and payload of each EventSub subscription type, with
// every summary text.
class TwitchEventPayloadNormalizer {
public:
    explicit TwitchEventPayloadNormalizer(TwitchChatMessageNormalizer chatMessages = TwitchChatMessageNormalizer());

    // Throws TypeError for a non-text value where text is read.
    std::pair<UnifiedEventType, EventPayloadPtr> normalize(const QString &subscriptionType, const Json &event) const;

    // "channel.chat.clear_user_messages" → "Channel chat clear user messages".
    static QString humanize(const QString &type);

private:
    TwitchChatMessageNormalizer _chatMessages;
};
