/*
 * Turns an event and its resolved viewer into the JSON that a renderer receives. The output is
 * built field by field, so something new on an event stays out until a line here writes it. The
 * viewer part comes from the resolved user and not from the user inside the event, and the payload
 * part is chosen by the payload's class. Media addresses in both parts pass through the same URL
 * check, and the sanitizer member supplies the link placeholder.
 */
#include "features/widgets/domain/widget_public_event_serializer.h"

#include "core/common/well_formed_unicode.h"
#include "core/events/domain/chat/chat_message_fragment.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"
#include "core/events/domain/resolved_platform_user.h"
#include "core/events/domain/unified_event.h"

#include <QUrl>

#include <algorithm>

namespace {

// Keeps the key in the output with a null value when the address is missing or refused, so the
// object has the same keys either way.
Json publicMediaJson(const std::optional<QString> &text)
{
    const std::optional<QString> url = WidgetPublicEventSerializer::publicMediaUrl(text);
    return url ? Json(*url) : Json(nullptr);
}

// Limits the size a fragment can ask for: 0.2 becomes 0.5, 7 becomes 3, and 1 stays as it is.
double publicFragmentScale(double scale) { return std::clamp(scale, 0.5, 3.0); }

} // namespace

std::optional<QString> WidgetPublicEventSerializer::publicMediaUrl(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Strict mode refuses malformed text instead of repairing it. The host and scheme tests are
    // still needed, because a data: or file: address can be a valid URL. The fully encoded form
    // written back is plain ASCII.
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")))
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

Json WidgetPublicEventSerializer::serialize(const UnifiedEvent &event, const ResolvedPlatformUser &user) const
{
    Json json = Json::object();
    json["eventId"] = event.eventId();
    json["eventType"] = toName(event.type());
    json["platform"] = toName(event.platform());
    json["sequence"] = event.sequence();
    json["receivedAt"] = event.receivedAt().toIso8601();
    json["user"] = userJson(user);
    json["payload"] = payloadJson(event);
    return json;
}

Json WidgetPublicEventSerializer::userJson(const ResolvedPlatformUser &user) const
{
    // Unpaired surrogates have no UTF-8 form, so the name is repaired before it is used. Trimming
    // comes before the empty test below, which makes a name of only spaces come out as "Viewer".
    const QString name = ensureWellFormedUnicode(user.displayName()).trimmed();
    Json roles = Json::array();
    for (const PlatformUserRole role : user.roles())
        roles.push_back(toName(role));
    Json badges = Json::array();
    for (const PlatformUserBadge &badge : user.badges()) {
        Json entry = Json::object();
        entry["id"] = badge.id();
        entry["label"] = badge.label() ? Json(*badge.label()) : Json(nullptr);
        entry["imageUrl"] = publicMediaJson(badge.imageUrl());
        badges.push_back(std::move(entry));
    }
    Json json = Json::object();
    json["displayName"] = name.isEmpty() ? QStringLiteral("Viewer") : name;
    json["avatarUrl"] = publicMediaJson(user.avatarUrl());
    json["roles"] = std::move(roles);
    json["badges"] = std::move(badges);
    return json;
}

// The class of the payload decides the branch, not event.type(). An event whose payload is none of
// these classes, such as a generic one, still gives a valid object, with the kind "unsupported"
// and no other field.
Json WidgetPublicEventSerializer::payloadJson(const UnifiedEvent &event) const
{
    const EventPayloadPtr &payload = event.payload();
    Json json = Json::object();
    if (const auto *chat = payloadAs<ChatMessagePayload>(payload)) {
        Json fragments = Json::array();
        for (const ChatFragmentPtr &fragment : chat->effectiveFragments()) {
            Json entry = Json::object();
            if (const auto *text = fragmentAs<ChatTextFragment>(fragment)) {
                entry["kind"] = "text";
                entry["text"] = _sanitizer.sanitize(text->text());
            } else if (fragmentAs<ChatLinkFragment>(fragment)) {
                // A link fragment goes out as ordinary text holding the placeholder. Its address
                // is not read at all, and a renderer needs no separate kind for links.
                entry["kind"] = "text";
                entry["text"] = _sanitizer.placeholder();
            } else if (const auto *emote = fragmentAs<ChatEmoteFragment>(fragment)) {
                entry["kind"] = "emote";
                entry["text"] = emote->code();
                entry["imageUrl"] = publicMediaJson(emote->imageUrl());
                entry["animated"] = emote->isAnimated();
                entry["scale"] = publicFragmentScale(emote->displayScale());
            } else if (const auto *image = fragmentAs<ChatImageFragment>(fragment)) {
                entry["kind"] = "image";
                entry["text"] = image->altText();
                entry["imageUrl"] = publicMediaJson(image->imageUrl());
                entry["animated"] = image->isAnimated();
                entry["scale"] = publicFragmentScale(image->displayScale());
            } else {
                // A fragment of another class is left out of the array, and the rest of the
                // message is still sent.
                continue;
            }
            fragments.push_back(std::move(entry));
        }
        json["kind"] = "chatMessage";
        // The plain text is a second copy of the message, so it needs its own pass through the
        // sanitizer; cleaning the fragments does not change it.
        json["plainText"] = _sanitizer.sanitize(chat->plainText());
        json["fragments"] = std::move(fragments);
    } else if (const auto *gift = payloadAs<GiftPayload>(payload)) {
        json["kind"] = "gift";
        json["giftName"] = gift->giftName();
        json["count"] = gift->count();
        // A missing coin count is sent as null, which keeps it distinct from a gift of 0 coins.
        json["coins"] = gift->coins() ? Json(*gift->coins()) : Json(nullptr);
        json["imageUrl"] = publicMediaJson(gift->imageUrl());
        json["isCombo"] = gift->isCombo();
        json["comboEnded"] = gift->comboEnded();
    } else if (const auto *subscription = payloadAs<SubscriptionPayload>(payload)) {
        json["kind"] = "subscription";
        json["tier"] = subscription->tier() ? Json(*subscription->tier()) : Json(nullptr);
    } else if (payloadAs<FollowPayload>(payload)) {
        json["kind"] = "follow";
    } else if (const auto *likes = payloadAs<LikeBatchPayload>(payload)) {
        json["kind"] = "likeBatch";
        json["count"] = likes->count();
    } else if (const auto *moderation = payloadAs<ModerationPayload>(payload)) {
        json["kind"] = "moderation";
        json["action"] = moderation->action();
        json["durationSeconds"] = moderation->durationSeconds() ? Json(*moderation->durationSeconds()) : Json(nullptr);
        json["permanent"] = moderation->permanent();
    } else {
        json["kind"] = "unsupported";
    }
    return json;
}
