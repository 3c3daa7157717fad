/*
 * Turns one live chat item into the common platform event. The type string selects the unified
 * type and payload, the author is read separately, and the whole item travels along as raw JSON.
 * An item without a type gives no event.
 */
#include "features/youtube/data/youtube_event_normalizer.h"

#include "features/youtube/domain/youtube_json_reading.h"

using namespace youtube_json;

// _payloads keeps references to _users and _chat, so both must be declared before it and must stay
// in place as long as it is used.
YouTubeEventNormalizer::YouTubeEventNormalizer(Clock &clock, const PlatformMediaUrlResolver *resolver)
    : _clock(clock), _users(resolver), _chat(resolver), _payloads(_chat, _users)
{
}

std::optional<NormalizedPlatformEvent> YouTubeEventNormalizer::normalize(const Json &item,
                                                                         const QString &broadcastId) const
{
    const Json &snippet = object(item, "snippet");
    const QString type = text(snippet, "type", {});
    if (type.isEmpty())
        return std::nullopt;
    auto [unified, payload] = _payloads.normalize(type, item);
    const std::optional<QString> eventId = optionalText(item, "id");
    // The clock's time stands in when the item gives no publishing time.
    const UtcTime occurredAt = time(snippet, "publishedAt").value_or(_clock.now());
    PlatformUser user = _users.normalize(item);
    Json metadata = Json::object();
    metadata["youtubeLiveChatType"] = type;
    metadata["youtubeLiveChatId"] = field(snippet, "liveChatId");
    return NormalizedPlatformEvent(unified, StreamPlatform::youtube, eventId, broadcastId, occurredAt, std::move(user),
                                   std::move(payload), SharedJson(std::move(metadata)), SharedJson(item));
}
