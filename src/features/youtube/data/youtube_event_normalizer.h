#pragma once

#include "core/common/clock.h"
#include "core/common/json.h"
#include "core/events/domain/normalized_platform_event.h"
#include "core/events/domain/payloads/chat_message_payload.h"

#include <QHash>
#include <QString>

#include <deque>
#include <optional>
#include <QSet>
#include <utility>

class PlatformMediaUrlResolver;

// YouTube's built-in emoji shortcodes ("…" with colons) and the image asset
// of each on YouTube's emoji image host. Only the assets we know for certain
// are listed; any other shortcode stays plain text.
class YouTubeBuiltInEmoteCatalog {
public:
    static inline const QString imageHost = QStringLiteral("yt3.ggpht.com");
    // Exact, case-sensitive, colons included.
    static std::optional<QString> assetIdFor(const QString &shortcode);
    // "https://<host>/<asset>=s48-c".
    static QString imageUrlFor(const QString &assetId);
};

// The author of a chat item as a PlatformUser of YouTube.
class YouTubePlatformUserNormalizer {
public:
    explicit YouTubePlatformUserNormalizer(const PlatformMediaUrlResolver *resolver = nullptr) : _resolver(resolver) {}
    PlatformUser normalize(const Json &item) const;
    // An image address through the resolver when one is held.
    QString resolve(const QString &address) const;

private:
    const PlatformMediaUrlResolver *_resolver;
};

// Text messages into text, link and emote fragments.
class YouTubeChatMessageNormalizer {
public:
    explicit YouTubeChatMessageNormalizer(const PlatformMediaUrlResolver *resolver = nullptr) : _resolver(resolver) {}
    std::shared_ptr<const ChatMessagePayload> normalize(const Json &item) const;
    ChatFragmentList fragments(const QString &text) const;

private:
    const PlatformMediaUrlResolver *_resolver;
};

// The unified type and payload of each YouTube message type.
class YouTubeEventPayloadNormalizer {
public:
    YouTubeEventPayloadNormalizer(const YouTubeChatMessageNormalizer &chat, const YouTubePlatformUserNormalizer &users)
        : _chat(chat), _users(users)
    {
    }
    std::pair<UnifiedEventType, EventPayloadPtr> normalize(const QString &type, const Json &item) const;

private:
    const YouTubeChatMessageNormalizer &_chat;
    const YouTubePlatformUserNormalizer &_users;
};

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

// The chat items already delivered, keyed by type and id (gifts also by combo
// count). Holds at most 5000 keys; beyond that only the newest 3000 stay.
class YouTubeEventDeduplicator {
public:
    static constexpr std::size_t maxKeys = 5000;
    static constexpr std::size_t keptKeys = 3000;

    // True when the item is new or has no id. Throws TypeError like the normalizer.
    bool remember(const Json &item);
    void reset();
    std::size_t size() const { return _order.size(); }

private:
    std::deque<QString> _order;
    QSet<QString> _keys;
};
