/*
 * Builds one normalized event from a whole EventSub message, joining what the payload and user
 * normalizers make of the event object with the identifiers, session and time read here. A message
 * without a type or event is dropped before either normalizer runs. Event id and time are looked
 * for in the event first and in the delivery metadata next, with the clock as the last source of
 * time. The clock is held by reference and must outlive this object.
 */
#include "features/twitch/domain/twitch_event_normalizer.h"

#include "core/common/clock.h"
#include "features/twitch/domain/twitch_json.h"

using namespace twitch_json;

namespace {

// Unlike textAt, a value that is not text reads as absent here, so the search for a time goes on
// to the next field.
std::optional<UtcTime> isoTimeAt(const Json &object, std::string_view key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return UtcTime::parseIso8601(fromJsonString(found->get_ref<const std::string &>()));
}

} // namespace

TwitchEventNormalizer::TwitchEventNormalizer(const Clock &clock, TwitchEventPayloadNormalizer payloads,
                                             TwitchPlatformUserNormalizer users)
    : _clock(clock), _payloads(std::move(payloads)), _users(users)
{
}

std::optional<NormalizedPlatformEvent> TwitchEventNormalizer::normalize(const Json &message,
                                                                       const std::optional<QString> &liveSessionId) const
{
    const Json &metadata = objectAt(message, "metadata");
    const Json &payload = objectAt(message, "payload");
    const Json &subscription = objectAt(payload, "subscription");
    const Json &event = objectAt(payload, "event");

    std::optional<QString> type = nonEmptyTextAt(subscription, "type");
    if (!type)
        type = nonEmptyTextAt(metadata, "subscription_type");
    // objectAt turns an absent, null or non-object event into an empty object, so this one test
    // covers those cases too.
    if (!type || event.empty())
        return std::nullopt;

    auto [unifiedType, eventPayload] = _payloads.normalize(*type, event);

    const std::optional<QString> deliveryId = nonEmptyTextAt(metadata, "message_id");
    // Chat events carry their own id under "message_id", other types under "id". An event without
    // one takes the delivery's id, and the id stays absent if that is missing as well.
    std::optional<QString> platformEventId =
        nonEmptyTextAt(event, *type == QLatin1String("channel.chat.message") ? "message_id" : "id");
    if (!platformEventId)
        platformEventId = deliveryId;

    std::optional<QString> platformLiveSessionId = liveSessionId;
    // The event's "id" names the stream that has just started, so it takes precedence over the
    // session id the caller passed in.
    if (*type == QLatin1String("stream.online")) {
        if (auto streamId = nonEmptyTextAt(event, "id"))
            platformLiveSessionId = std::move(streamId);
    }

    std::optional<UtcTime> occurredAt;
    // The first readable field wins, so the order matters: an event with both "started_at" and
    // "ended_at" is dated by "started_at".
    for (const char *key : {"sent_at", "followed_at", "redeemed_at", "banned_at", "started_at", "created_at", "ended_at"}) {
        if ((occurredAt = isoTimeAt(event, key)))
            break;
    }
    if (!occurredAt)
        occurredAt = isoTimeAt(metadata, "message_timestamp");

    Json eventMetadata = Json::object();
    eventMetadata["twitchEventSubType"] = *type;
    if (const auto version = subscription.find("version"); version != subscription.end())
        eventMetadata["twitchSubscriptionVersion"] = *version;
    if (const auto id = metadata.find("message_id"); id != metadata.end())
        eventMetadata["twitchDeliveryMessageId"] = *id;

    return NormalizedPlatformEvent(unifiedType, StreamPlatform::twitch, platformEventId, platformLiveSessionId,
                                   occurredAt.value_or(_clock.now()), _users.normalize(*type, event), eventPayload,
                                   SharedJson(std::move(eventMetadata)), SharedJson(message));
}
