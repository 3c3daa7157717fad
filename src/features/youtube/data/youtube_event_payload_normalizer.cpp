/*
 * Maps each YouTube message type to a unified event type and a payload. Chat messages go to the
 * chat normalizer and bans become moderation payloads; the other types get a generic payload with
 * a readable summary and, for most, their details object as data. The branches are tried in turn
 * and each returns, so whatever reaches the end is treated as a general platform event.
 */
#include "features/youtube/data/youtube_event_payload_normalizer.h"

#include "core/common/json_number.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "features/youtube/data/youtube_chat_message_normalizer.h"
#include "features/youtube/data/youtube_platform_user_normalizer.h"
#include "features/youtube/domain/youtube_json_reading.h"

using namespace youtube_json;

namespace {

const QString separator = QStringLiteral(" \u00B7 ");

// A number as a whole number, or a text as is; absent for anything else
// (a number no integer can hold included).
std::optional<QString> countText(const Json &object, std::string_view key)
{
    const Json &value = field(object, key);
    if (value.is_number()) {
        // Refusing instead of clamping keeps a wrong count out of the summary: a number beyond 64
        // bits leaves the count out altogether.
        const std::optional<qint64> count = jsonIntegerAs<qint64>(value, OutOfRange::refuse);
        return count ? std::optional<QString>(QString::number(*count)) : std::nullopt;
    }
    if (value.is_string())
        return fromJsonString(value.get_ref<const std::string &>());
    return std::nullopt;
}

} // namespace

std::pair<UnifiedEventType, EventPayloadPtr> YouTubeEventPayloadNormalizer::normalize(const QString &type,
                                                                                     const Json &item) const
{
    const Json &snippet = object(item, "snippet");
    // Builds the result of every branch except chat messages and bans, with the given JSON as the
    // payload's data.
    const auto generic = [](UnifiedEventType unified, QString summary, Json data) {
        return std::pair<UnifiedEventType, EventPayloadPtr>(
            unified, std::make_shared<GenericEventPayload>(std::move(summary), SharedJson(std::move(data)), 1));
    };
    if (type == QStringLiteral("textMessageEvent"))
        return {UnifiedEventType::chatMessage, _chat.normalize(item)};
    if (type == QStringLiteral("newSponsorEvent")) {
        const Json &details = object(snippet, "newSponsorDetails");
        const bool upgrade = flag(details, "isUpgrade");
        QString summary = upgrade ? QStringLiteral("Membership upgraded") : QStringLiteral("New member");
        if (const auto level = optionalText(details, "memberLevelName"))
            summary += separator + *level;
        // An upgrade comes from someone who is already a member, so it is not reported as a new
        // membership.
        return generic(upgrade ? UnifiedEventType::platformEvent : UnifiedEventType::membership, summary, details);
    }
    if (type == QStringLiteral("memberMilestoneChatEvent")) {
        const Json &details = object(snippet, "memberMilestoneChatDetails");
        QString summary = QStringLiteral("Member milestone");
        // Two spellings of the field are accepted, the singular one first. A value of 12 gives
        // "Member milestone · 12 months"; with neither present the months are left out.
        std::optional<QString> months = countText(details, "memberMonth");
        if (!months)
            months = countText(details, "memberMonths");
        if (months)
            summary += separator + *months + QStringLiteral(" months");
        // A comment of nothing but whitespace is dropped, so the summary never ends in a bare
        // separator.
        if (const auto comment = nonBlankText(optionalText(details, "userComment")))
            summary += separator + comment->trimmed();
        return generic(UnifiedEventType::platformEvent, summary, details);
    }
    if (type == QStringLiteral("membershipGiftingEvent")) {
        const Json &details = object(snippet, "membershipGiftingDetails");
        QString summary = QStringLiteral("Gifted %1 memberships").arg(integer(details, "giftMembershipsCount"));
        if (const auto level = optionalText(details, "giftMembershipsLevelName"))
            summary += separator + *level;
        // The giver's event is a gift subscription, while each recipient's event below is a
        // membership, which keeps the two sides of one gift apart.
        return generic(UnifiedEventType::giftSubscription, summary, details);
    }
    if (type == QStringLiteral("giftMembershipReceivedEvent")) {
        const Json &details = object(snippet, "giftMembershipReceivedDetails");
        QString summary = QStringLiteral("Received a gifted membership");
        if (const auto level = optionalText(details, "memberLevelName"))
            summary += separator + *level;
        return generic(UnifiedEventType::membership, summary, details);
    }
    if (type == QStringLiteral("superChatEvent")) {
        const Json &details = object(snippet, "superChatDetails");
        // The amount is shown as YouTube formatted it. "$5.00" with the comment " hi " gives
        // "$5.00 · hi"; without an amount the summary starts with "Super Chat".
        QString summary = text(details, "amountDisplayString", QStringLiteral("Super Chat"));
        if (const auto comment = nonBlankText(optionalText(details, "userComment")))
            summary += separator + comment->trimmed();
        return generic(UnifiedEventType::superChat, summary, details);
    }
    if (type == QStringLiteral("superStickerEvent")) {
        const Json &details = object(snippet, "superStickerDetails");
        QString summary = text(details, "amountDisplayString", QStringLiteral("Super Sticker"));
        // The sticker has no user comment here; its alternative text takes that place in the
        // summary.
        if (const auto alt = nonBlankText(optionalText(object(details, "superStickerMetadata"), "altText")))
            summary += separator + *alt;
        return generic(UnifiedEventType::superSticker, summary, details);
    }
    if (type == QStringLiteral("giftEvent")) {
        const Json &details = object(snippet, "giftEventDetails");
        const Json &gift = object(details, "giftMetadata");
        QString summary = text(gift, "giftName", QStringLiteral("YouTube gift"));
        const Json &combo = field(gift, "comboCount");
        // A multiplier appears only above one: a combo of 5 adds " ×5", while 1 or a missing count
        // adds nothing. The comparison uses a double so that it works for any JSON number; the
        // conversion that follows still refuses one that does not fit.
        if (combo.is_number() && combo.get<double>() > 1) {
            if (const auto count = jsonIntegerAs<qint64>(combo, OutOfRange::refuse))
                summary += QStringLiteral(" \u00D7") + QString::number(*count);
        }
        return generic(UnifiedEventType::gift, summary, details);
    }
    if (type == QStringLiteral("userBannedEvent")) {
        const Json &details = object(snippet, "userBannedDetails");
        const Json &banned = object(details, "bannedUserDetails");
        // Stays empty when the item names no channel id, since a user cannot be identified without
        // one. The moderation event is still produced.
        std::optional<PlatformUser> target;
        const std::optional<QString> channelId = optionalText(banned, "channelId");
        if (channelId && !channelId->isEmpty()) {
            std::optional<QString> avatar = nonBlankText(optionalText(banned, "profileImageUrl"));
            // Goes through the shared user normalizer, so a banned user's avatar is resolved by
            // the same object that handles message authors.
            if (avatar)
                avatar = _users.resolve(*avatar);
            target = PlatformUser(StreamPlatform::youtube, *channelId,
                                  text(banned, "displayName", QStringLiteral("YouTube user")), avatar,
                                  {PlatformUserRole::viewer});
        }
        // Only the exact text "temporary" makes a timeout; a missing or unknown ban type counts as
        // a ban.
        const bool temporary = optionalText(details, "banType") == QStringLiteral("temporary");
        if (!temporary)
            return {UnifiedEventType::userBan,
                    std::make_shared<ModerationPayload>(QStringLiteral("Banned"), target, std::nullopt, true)};
        // The duration may come as a number or as text, so 300 and " 300 " both give 300. Text
        // such as "5m" does not parse and leaves it empty, but the event remains a timeout.
        std::optional<qint64> duration;
        const Json &seconds = field(details, "banDurationSeconds");
        if (seconds.is_number()) {
            duration = jsonIntegerAs<qint64>(seconds, OutOfRange::refuse);
        } else if (seconds.is_string()) {
            bool ok = false;
            const qint64 parsed = fromJsonString(seconds.get_ref<const std::string &>()).trimmed().toLongLong(&ok);
            if (ok)
                duration = parsed;
        }
        return {UnifiedEventType::userTimeout,
                std::make_shared<ModerationPayload>(QStringLiteral("Timed out"), target, duration, false)};
    }
    // This event and the next have fixed summaries and an empty data object; the original item is
    // still attached to the event by the event normalizer.
    if (type == QStringLiteral("tombstone"))
        return generic(UnifiedEventType::moderatorAction, QStringLiteral("A YouTube chat message was deleted"),
                       Json::object());
    if (type == QStringLiteral("chatEndedEvent"))
        return generic(UnifiedEventType::streamOffline, QStringLiteral("YouTube live chat ended"), Json::object());

    // The display message from YouTube wins over the fixed texts. An unknown type without one, say
    // "fooEvent", gives "YouTube event · fooEvent", so new types still show up.
    QString summary;
    if (const auto display = nonBlankText(optionalText(snippet, "displayMessage")))
        summary = display->trimmed();
    else if (type == QStringLiteral("sponsorOnlyModeStartedEvent"))
        summary = QStringLiteral("Members-only chat enabled");
    else if (type == QStringLiteral("sponsorOnlyModeEndedEvent"))
        summary = QStringLiteral("Members-only chat disabled");
    else if (type == QStringLiteral("pollEvent"))
        summary = QStringLiteral("Live poll updated");
    else
        summary = QStringLiteral("YouTube event") + separator + type;
    // No particular details object is known at this point, so the whole snippet is kept as data.
    return generic(UnifiedEventType::platformEvent, summary, snippet);
}
