#pragma once

#include "core/common/json.h"
#include "core/events/domain/payloads/chat_message_payload.h"

#include <QString>

#include <functional>
#include <memory>

class PlatformMediaUrlResolver;

// The fixed set of TikTok's bracket emote names ("[smile]") that are shown
// as images.
bool isTikTokBracketEmote(const QString &lowerCaseName);

// Builds the chat payload of a TikTok comment ("chat") and of a standalone
// emote ("emote"): inline emotes placed at their positions, bracket codes
// such as [smile] turned into emote images served by the product API.
// Stateless; never throws on odd input.
class TikTokChatMessageNormalizer {
public:
    // Name → image address (TikTokApi::bracketEmoteUrl); without it bracket
    // codes stay text.
    using BracketEmoteUrl = std::function<QString(const QString &name)>;

    explicit TikTokChatMessageNormalizer(BracketEmoteUrl bracketEmoteUrl = {},
                                         const PlatformMediaUrlResolver *mediaUrlResolver = nullptr);

    // Null when the comment has neither text nor inline emotes.
    std::shared_ptr<const ChatMessagePayload> normalizeChat(const Json &payload) const;
    // Null when no emote is found.
    std::shared_ptr<const ChatMessagePayload> normalizeStandaloneEmote(const Json &payload) const;

private:
    struct Emote;
    Emote normalizeEmote(const Json &map, qsizetype index, std::optional<qint64> position) const;
    QList<Emote> inlineEmotes(const Json &payload) const;
    QList<Emote> standaloneEmotes(const Json &payload) const;
    ChatFragmentList expandBracketEmotes(const ChatFragmentList &fragments) const;
    void appendBracketFragments(const QString &text, ChatFragmentList &into) const;

    BracketEmoteUrl _bracketEmoteUrl;
    const PlatformMediaUrlResolver *_mediaUrlResolver = nullptr;
};
