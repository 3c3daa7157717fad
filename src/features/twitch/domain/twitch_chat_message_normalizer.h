#pragma once

#include "core/common/json.h"
#include "core/events/domain/payloads/chat_message_payload.h"

class PlatformMediaUrlResolver;

// "channel.chat.message" events into a chat message: text, emote and
// animated image fragments and the shared-chat source.
class TwitchChatMessageNormalizer {
public:
    // Without a resolver, image addresses stay as Twitch gives them.
    explicit TwitchChatMessageNormalizer(const PlatformMediaUrlResolver *mediaUrlResolver = nullptr);

    // Throws TypeError for a non-text value where text is read.
    std::shared_ptr<const ChatMessagePayload> normalize(const Json &event) const;

    // Twitch's public emote image (dark theme, scale 2), the id encoded as
    // one path segment.
    static QString emoteImageUrl(const QString &emoteId, const QString &format);

private:
    QString resolve(const QString &url) const;

    const PlatformMediaUrlResolver *_mediaUrlResolver = nullptr;
};
