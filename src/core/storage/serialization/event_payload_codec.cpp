/*
 * Converts event payloads to JSON and back, with "kind" choosing the type. Writing tests the
 * payload's concrete class and throws UnsupportedError for one it does not know. Reading picks the
 * branch by the kind text: fields a payload cannot do without throw FormatException, others fall
 * back to a default or stay empty, and an unknown kind becomes a generic payload. The text
 * functions only add JSON encoding or parsing around the two object functions, so a new payload
 * type needs a branch in both of those.
 */
#include "core/storage/serialization/event_payload_codec.h"

#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"
#include "core/storage/serialization/chat_message_fragment_codec.h"
#include "core/storage/serialization/json_field_reads.h"
#include "core/storage/serialization/json_value_codec.h"
#include "core/storage/serialization/platform_user_codec.h"

#include <limits>

using namespace json_fields;

namespace {

Json sharedSourceToJson(const std::optional<ChatMessageSharedSource> &source)
{
    // Written as JSON null, which sharedSourceFromJson reads back as no source because it is not
    // an object.
    if (!source)
        return nullptr;
    return Json{{"channelId", source->channelId()},
                {"channelLogin", textOrNull(source->channelLogin())},
                {"channelName", textOrNull(source->channelName())},
                {"messageId", textOrNull(source->messageId())}};
}

std::optional<ChatMessageSharedSource> sharedSourceFromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    // The channel id is the one field a source needs: without it the whole source is dropped, even
    // if the login and name are there. Those and the message id may each be missing.
    const auto channelId = nonBlankText(value, "channelId");
    if (!channelId)
        return std::nullopt;
    return ChatMessageSharedSource(*channelId, nonBlankText(value, "channelLogin"),
                                   nonBlankText(value, "channelName"), nonBlankText(value, "messageId"));
}

QString requiredPayloadText(const Json &object, const char *key)
{
    const Json &value = field(object, key);
    // Only the JSON type is tested: an empty string passes, while null or a number throws.
    if (!value.is_string())
        throw FormatException(QStringLiteral("Expected string payload field \"%1\".").arg(QLatin1String(key)));
    return jsonStringValue(value);
}

// Used for gifts and like batches. A count that cannot be read stops the decoding instead of
// turning into 0.
qint64 requiredCount(const Json &object)
{
    const auto count = optionalInteger(object, "count");
    if (!count)
        throw FormatException(QStringLiteral("Expected integer payload field \"count\"."));
    return *count;
}

int schemaVersionOf(const Json &object)
{
    const qint64 version = optionalInteger(object, "schemaVersion").value_or(1);
    // A plain cast could wrap a large stored number into an unrelated version; clamping turns
    // 3000000000 into 2147483647.
    return static_cast<int>(std::clamp<qint64>(version, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

} // namespace

// Each branch writes a fixed schemaVersion, except the generic one, which writes the version the
// payload carries. On reading, only the generic branch looks at the version; the others rely on
// which fields are present.
Json eventPayloadToJson(const LumoraEventPayload &payload)
{
    if (const auto *chat = dynamic_cast<const ChatMessagePayload *>(&payload)) {
        return Json{{"kind", "chatMessage"},
                    {"schemaVersion", 3},
                    {"plainText", chat->plainText()},
                    {"fragments", encodeChatMessageFragments(chat->fragments())},
                    {"sharedSource", sharedSourceToJson(chat->sharedSource())}};
    }
    if (const auto *gift = dynamic_cast<const GiftPayload *>(&payload)) {
        return Json{{"kind", "gift"},
                    {"schemaVersion", 3},
                    {"platformGiftId", textOrNull(gift->platformGiftId())},
                    {"giftName", gift->giftName()},
                    {"count", gift->count()},
                    {"coins", integerOrNull(gift->coins())},
                    {"unitCoins", integerOrNull(gift->unitCoins())},
                    {"imageUrl", textOrNull(gift->imageUrl())},
                    {"isCombo", gift->isCombo()},
                    {"comboEnded", gift->comboEnded()}};
    }
    // A follow has no fields to write, so the cast serves only as a type test.
    if (dynamic_cast<const FollowPayload *>(&payload))
        return Json{{"kind", "follow"}, {"schemaVersion", 1}};
    if (const auto *subscription = dynamic_cast<const SubscriptionPayload *>(&payload))
        return Json{{"kind", "subscription"}, {"schemaVersion", 1}, {"tier", textOrNull(subscription->tier())}};
    if (const auto *likes = dynamic_cast<const LikeBatchPayload *>(&payload))
        return Json{{"kind", "likeBatch"}, {"schemaVersion", 1}, {"count", likes->count()}};
    if (const auto *moderation = dynamic_cast<const ModerationPayload *>(&payload)) {
        // All keys are written even when there is no value: without a target user, "targetUser" is
        // null rather than absent.
        return Json{{"kind", "moderation"},
                    {"schemaVersion", 2},
                    {"action", moderation->action()},
                    {"targetUser", moderation->targetUser() ? encodePlatformUser(*moderation->targetUser()) : Json()},
                    {"durationSeconds", integerOrNull(moderation->durationSeconds())},
                    {"permanent", moderation->permanent()},
                    {"reason", textOrNull(moderation->reason())}};
    }
    if (const auto *generic = dynamic_cast<const GenericEventPayload *>(&payload)) {
        // "data" is always written as an object; a payload holding anything else there, such as a
        // list, is stored with {}.
        return Json{{"kind", "generic"},
                    {"schemaVersion", generic->schemaVersion()},
                    {"summary", generic->summary()},
                    {"data", generic->data().is_object() ? generic->data() : Json::object()}};
    }
    throw UnsupportedError(QStringLiteral("Unsupported event payload type: ") + typeNameOf(typeid(payload)));
}

QString encodeEventPayload(const LumoraEventPayload &payload) { return encodeJsonValue(eventPayloadToJson(payload)); }

EventPayloadPtr decodeEventPayload(const QString &text) { return eventPayloadFromJson(decodeJsonMap(text)); }

EventPayloadPtr eventPayloadFromJson(const Json &object)
{
    // Null is let through, but a number, list or object as the kind throws TypeError before any
    // branch is tried.
    const Json &kindValue = field(object, "kind");
    if (!kindValue.is_string() && !kindValue.is_null()) {
        throw TypeError(QStringLiteral("Expected string or null payload field \"kind\", found %1.")
                            .arg(QLatin1String(kindValue.type_name())));
    }
    const QString kind = jsonStringValue(kindValue);

    if (kind == QLatin1String("chatMessage")) {
        // Falls back from "plainText" to "text", then to an empty string: {"kind": "chatMessage",
        // "text": "hi"} gives "hi". A value that is not a string counts as missing.
        const QString plainText =
            textIfString(object, "plainText").value_or(textIfString(object, "text").value_or(QString()));
        return std::make_shared<const ChatMessagePayload>(plainText,
                                                          decodeChatMessageFragments(field(object, "fragments")),
                                                          sharedSourceFromJson(field(object, "sharedSource")));
    }
    if (kind == QLatin1String("gift")) {
        // The default is the reverse of isCombo's: only an explicit JSON false means the combo is
        // still running, while a missing, null or non-boolean value reads as ended. The type is
        // tested first because get<bool>() throws on other types.
        const Json &comboEnded = field(object, "comboEnded");
        return std::make_shared<const GiftPayload>(
            optionalText(object, "platformGiftId", "payload"), requiredPayloadText(object, "giftName"),
            requiredCount(object), optionalInteger(object, "coins"), optionalInteger(object, "unitCoins"),
            optionalText(object, "imageUrl", "payload"), isTrue(object, "isCombo"),
            !(comboEnded.is_boolean() && !comboEnded.get<bool>()));
    }
    // With no fields to read, the shared instance serves instead of a new object.
    if (kind == QLatin1String("follow"))
        return FollowPayload::instance();
    if (kind == QLatin1String("subscription"))
        return std::make_shared<const SubscriptionPayload>(optionalText(object, "tier", "payload"));
    if (kind == QLatin1String("likeBatch"))
        return std::make_shared<const LikeBatchPayload>(requiredCount(object));
    if (kind == QLatin1String("moderation")) {
        // The action is required. The target user, duration and reason may be missing, and
        // "permanent" has to be stored as true to count.
        return std::make_shared<const ModerationPayload>(
            requiredPayloadText(object, "action"), decodePlatformUser(field(object, "targetUser")),
            optionalInteger(object, "durationSeconds"), isTrue(object, "permanent"),
            optionalText(object, "reason", "payload"));
    }
    if (kind == QLatin1String("generic")) {
        // The summary is required, whereas the version falls back to 1 when it cannot be read.
        return std::make_shared<const GenericEventPayload>(requiredPayloadText(object, "summary"),
                                                           objectOrEmpty(object, "data"), schemaVersionOf(object));
    }
    // An unknown kind does not throw, so an event with such a payload can still be loaded. The
    // whole object, its own "kind" included, is passed on as the data: {"kind": "raid", "viewers":
    // 5} keeps both fields. The version is set to 1 and not taken from the object.
    return std::make_shared<const GenericEventPayload>(QStringLiteral("Unsupported stored event payload"), object, 1);
}
