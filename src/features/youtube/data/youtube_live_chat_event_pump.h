#pragma once

#include "core/events/domain/normalized_platform_event.h"
#include "features/youtube/data/youtube_event_deduplicator.h"
#include "features/youtube/data/youtube_event_normalizer.h"
#include "features/youtube/data/youtube_live_chat_transport.h"
#include "features/youtube/domain/youtube_records.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// What the connector hears from one listen of the live chat.
struct YouTubeLiveChatPumpCallbacks {
    // A chat body was opened successfully.
    std::function<void()> onOpened;
    // The batch stream ended normally.
    std::function<void()> onDone;
    // The chat ended: false when an item said so, true when a page carried offlineAt.
    std::function<void(bool fromPage)> onChatEnded;
    // The batch stream failed; it has stopped.
    std::function<void(const std::exception_ptr &)> onError;
    std::function<void(const NormalizedPlatformEvent &)> onEvent;
    // A page token to persist: a page's token is handed on only once the
    // following page has been handled.
    std::function<void(const QString &)> onPageToken;
    // One chat item or page was dropped (a mistyped item, an oversized page);
    // the chat goes on.
    std::function<void(const std::exception_ptr &)> onProblem;
};

// Turns the transport's pages into normalized events: drops items already
// seen, normalizes the rest, and reports page tokens and the end of the
// chat. An item that cannot be read (a mistyped field) is dropped and
// reported once through onProblem; the page's other items and its token are
// kept, so a poison item never halts the chat or makes it read the same page
// again. The seen items are kept across listens until reset().
class YouTubeLiveChatEventPump {
public:
    YouTubeLiveChatEventPump(YouTubeLiveChatTransport &transport, const YouTubeEventNormalizer &normalizer)
        : _transport(transport), _normalizer(normalizer)
    {
    }

    // The returned handle cancels the listen when cancelled or destroyed.
    std::unique_ptr<YouTubeLiveChatSubscription> listen(const YouTubeLiveBroadcast &broadcast, const QString &liveChatId,
                                                        YouTubeLiveChatPumpCallbacks callbacks,
                                                        std::optional<QString> startToken);
    void reset() { _deduplicator.reset(); }

private:
    YouTubeLiveChatTransport &_transport;
    const YouTubeEventNormalizer &_normalizer;
    YouTubeEventDeduplicator _deduplicator;
};
