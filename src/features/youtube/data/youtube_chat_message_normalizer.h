/*
 * Declares the step from a chat item to a message payload; fragments() also works alone on bare
 * text.
 */
#pragma once

#include "core/common/json.h"
#include "core/events/domain/payloads/chat_message_payload.h"

#include <memory>

class PlatformMediaUrlResolver;

// Text messages into text, link and emote fragments.
class YouTubeChatMessageNormalizer {
public:
    explicit YouTubeChatMessageNormalizer(const PlatformMediaUrlResolver *resolver = nullptr) : _resolver(resolver) {}
    std::shared_ptr<const ChatMessagePayload> normalize(const Json &item) const;
    ChatFragmentList fragments(const QString &text) const;

private:
    // Not owned. When null, emote image URLs are passed on as built.
    const PlatformMediaUrlResolver *_resolver;
};
