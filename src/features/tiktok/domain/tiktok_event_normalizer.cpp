/*
 * Wraps the payload of one connector event in the platform-neutral event: identifier, room, time,
 * viewer, metadata and raw data. normalize lets the payload normalizer decide first whether there
 * is an event at all, and only then gathers the rest. Each of those facts has an ordered list of
 * sources, and the first usable one wins. The static helpers read only the payload and can be
 * called on their own.
 */
#include "features/tiktok/domain/tiktok_event_normalizer.h"

#include "core/common/clock.h"
#include "features/tiktok/domain/tiktok_event_payload_normalizer.h"
#include "features/tiktok/domain/tiktok_json_reads.h"
#include "features/tiktok/domain/tiktok_platform_user_normalizer.h"

using namespace tiktok_json;

namespace {

// Values that stand for "no id" once turned into text. Accepting one would give unrelated messages
// the same identifier. The caller trims first, as the comparison is exact.
bool isPlaceholderId(const QString &text)
{
    return text.isEmpty() || text == u"0" || text == u"null" || text == u"undefined";
}

} // namespace

// Only references are kept, so the three collaborators must outlive this object.
TikTokEventNormalizer::TikTokEventNormalizer(const TikTokEventPayloadNormalizer &payloads,
                                             const TikTokPlatformUserNormalizer &users, const Clock &clock)
    : _payloads(payloads), _users(users), _clock(clock)
{
}

std::optional<QString> TikTokEventNormalizer::providerMessageId(const Json &payload)
{
    const Json &rawData = mapAt(payload, "rawData");
    const std::initializer_list<const Json *> maps{&mapAt(payload, "common"), &mapValue(payload),
                                                   &mapAt(rawData, "common"), &rawData};
    // The map order outranks the key order: a "message_id" in "common" is taken before a "msgId"
    // at the top level of the payload, and the raw provider data comes last.
    for (const Json *map : maps) {
        for (const char *key : {"msgId", "msg_id", "msgIdStr", "messageId", "message_id"}) {
            const std::optional<QString> text = anyText(at(*map, key));
            if (text && !isPlaceholderId(text->trimmed()))
                return text->trimmed();
        }
    }
    return std::nullopt;
}

// Unlike payloadTime, this also searches "rawData" and returns the trimmed text without checking
// that it is a time. An empty text or "0" counts as unset and the search goes on.
std::optional<QString> TikTokEventNormalizer::providerMessageTimestamp(const Json &payload)
{
    const Json &rawData = mapAt(payload, "rawData");
    const std::initializer_list<const Json *> candidates{
        &at(mapAt(payload, "common"), "createTime"), &at(payload, "createTime"), &at(payload, "timestamp"),
        &at(mapAt(rawData, "common"), "createTime"), &at(rawData, "createTime"), &at(rawData, "timestamp")};
    for (const Json *candidate : candidates) {
        const std::optional<QString> text = anyText(*candidate);
        if (!text)
            continue;
        const QString trimmed = text->trimmed();
        if (!trimmed.isEmpty() && trimmed != u"0")
            return trimmed;
    }
    return std::nullopt;
}

std::optional<UtcTime> TikTokEventNormalizer::payloadTime(const Json &payload)
{
    const std::initializer_list<const Json *> candidates{&at(mapAt(payload, "common"), "createTime"),
                                                         &at(payload, "createTime"), &at(payload, "timestamp")};
    // A candidate that cannot be read as an epoch time is skipped, so a bad "createTime" does not
    // hide a usable "timestamp".
    for (const Json *candidate : candidates) {
        if (const std::optional<UtcTime> time = epochTime(*candidate))
            return time;
    }
    return std::nullopt;
}

std::optional<NormalizedPlatformEvent>
TikTokEventNormalizer::normalize(const Json &envelope, const std::optional<QString> &fallbackLiveSessionId,
                                 const PlatformUser &fallbackUser) const
{
    const std::optional<QString> type = textAt(envelope, "type");
    if (!type)
        return std::nullopt;
    const Json &payload = mapAt(envelope, "payload");
    // No payload means no event: dropped types and empty comments end here, before the clock or
    // the viewer is touched.
    std::optional<TikTokEventPayloadNormalizer::Result> result = _payloads.normalize(*type, payload);
    if (!result)
        return std::nullopt;

    std::optional<QString> liveSessionId = textAt(envelope, "roomId");
    if (!liveSessionId)
        liveSessionId = fallbackLiveSessionId;

    // The running total of the LIVE is separate from the size of this batch, which the payload
    // carries, so it travels in the metadata.
    std::optional<qint64> totalLikes;
    if (*type == u"like") {
        totalLikes = integerAt(payload, "total");
        if (!totalLikes)
            totalLikes = integerAt(payload, "totalLikeCount");
    }
    const bool isChat = *type == u"chat" || *type == u"emote";
    const std::optional<QString> messageId = isChat ? providerMessageId(payload) : std::nullopt;
    // Only chat and emote events look for a provider message id; for other types the connector's
    // own event id identifies the event.
    std::optional<QString> sourceEventId = idText(at(envelope, "sourceEventId"));
    if (isChat && sourceEventId && isPlaceholderId(*sourceEventId))
        sourceEventId.reset();
    // The provider's id wins. Without either id the event is still built, with no platform event
    // id.
    const std::optional<QString> platformEventId = messageId ? messageId : sourceEventId;

    // The clock is the starting value and stays when the payload has no time and "receivedAt" is
    // missing or does not parse.
    UtcTime occurredAt = _clock.now();
    if (const std::optional<UtcTime> time = payloadTime(payload)) {
        occurredAt = *time;
    } else if (const std::optional<QString> receivedAt = textAt(envelope, "receivedAt")) {
        if (const std::optional<UtcTime> parsed = UtcTime::parseIso8601(*receivedAt))
            occurredAt = *parsed;
    }

    Json metadata = Json::object();
    metadata["tiktokEventType"] = *type;
    if (messageId)
        metadata["tiktokHasNativeMessageId"] = true;
    // The check is needed because indexing a const Json object with an absent key is undefined.
    // The value is copied as received, whatever its kind.
    if (envelope.contains("receivedAt"))
        metadata["connectorReceivedAt"] = envelope["receivedAt"];
    if (envelope.contains("transportPath"))
        metadata["tiktokTransportPath"] = envelope["transportPath"];
    if (envelope.contains("providerEventName"))
        metadata["tiktokProviderEventName"] = envelope["providerEventName"];
    if (totalLikes)
        metadata["tiktokTotalLikeCount"] = *totalLikes;

    // Keeps the event close to its incoming form, except that "roomId" is the resolved one and may
    // therefore come from the fallback.
    Json rawData = Json::object();
    rawData["type"] = *type;
    if (liveSessionId)
        rawData["roomId"] = *liveSessionId;
    if (envelope.contains("sourceEventId"))
        rawData["sourceEventId"] = envelope["sourceEventId"];
    if (envelope.contains("receivedAt"))
        rawData["receivedAt"] = envelope["receivedAt"];
    rawData["payload"] = payload;

    return NormalizedPlatformEvent(result->first, StreamPlatform::tiktok, platformEventId, liveSessionId, occurredAt,
                                   _users.normalize(payload, fallbackUser), result->second,
                                   SharedJson(std::move(metadata)), SharedJson(std::move(rawData)));
}
