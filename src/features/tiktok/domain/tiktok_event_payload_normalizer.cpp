/*
 * Maps the type name and JSON body of one LIVE event to a unified event type with its payload, or
 * to nothing when the event should be dropped. normalize is a chain of exact type tests: comments
 * and emotes go to the chat normalizer, gifts, likes, follows and subscriptions get payloads of
 * their own, and the remaining events carry their whole JSON beside a short summary. The same fact
 * can sit under several field names, so the helpers try them in a fixed order and take the first
 * usable one.
 */
#include "features/tiktok/domain/tiktok_event_payload_normalizer.h"

#include "core/common/json_number.h"
#include "core/common/saturating_arithmetic.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"
#include "features/tiktok/domain/tiktok_chat_message_normalizer.h"
#include "features/tiktok/domain/tiktok_json_reads.h"

#include <QRegularExpression>
#include <QUrl>

using namespace tiktok_json;

namespace {

// What a "social" event turns out to be; that one type covers several actions, which socialKind
// tells apart.
enum class SocialKind { follow, subscription, share, other };

// Keeps the complete payload next to the summary, so details without a field of their own are not
// lost.
EventPayloadPtr generic(const QString &summary, const Json &payload)
{
    return std::make_shared<GenericEventPayload>(summary, SharedJson(payload), 1);
}

// Finds the first http or https address in a value that may be a text, a list or an object,
// calling itself for nested values. A text with another scheme gives nothing, and the search goes
// on with the next entry: a list of a bare path followed by an https address yields the second.
std::optional<QString> httpImage(const Json &value)
{
    if (const std::optional<QString> text = textValue(value)) {
        const QUrl url(*text);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == u"http" || scheme == u"https"))
            return text;
        return std::nullopt;
    }
    if (value.is_array()) {
        for (const Json &item : value) {
            if (std::optional<QString> address = httpImage(item))
                return address;
        }
        return std::nullopt;
    }
    const Json &map = mapValue(value);
    if (map.empty())
        return std::nullopt;
    // The order sets the preference when an object holds several of these keys; each may in turn
    // hold a text, a list or another object.
    for (const char *key : {"urlList", "url", "urls", "imageUrl", "uri"}) {
        if (std::optional<QString> address = httpImage(at(map, key)))
            return address;
    }
    return std::nullopt;
}

// Reads a gift from three places: the payload itself, its "gift" map and its "giftDetails" map.
// Which place comes first differs from field to field, so keep each order when adding a source.
EventPayloadPtr gift(const Json &payload)
{
    const Json &giftMap = mapAt(payload, "gift");
    const Json &details = mapAt(payload, "giftDetails");
    std::optional<qint64> giftType = integerAt(giftMap, "type");
    if (!giftType)
        giftType = integerAt(details, "giftType");
    if (!giftType)
        giftType = integerAt(payload, "giftType");
    const Json &combo = at(giftMap, "combo");
    // An explicit combo flag or gift type 1 marks a gift that can be sent in a streak. An absent
    // type compares unequal to 1 and so does not count.
    const bool isCombo = (combo.is_boolean() && combo.get<bool>()) || giftType == 1;
    const Json &repeatEnd = at(payload, "repeatEnd");
    // The end mark is accepted as true, 1 or "1"; anything else, including a missing field, means
    // the streak is still running.
    const bool repeatEnded = (repeatEnd.is_boolean() && repeatEnd.get<bool>())
                             || (repeatEnd.is_number_integer() && repeatEnd == 1)
                             || (repeatEnd.is_string() && repeatEnd.get_ref<const std::string &>() == "1");
    // A gift outside a combo is complete at once. With gift type 1, "repeatEnd" 0 gives an
    // unfinished combo and "repeatEnd" 1 a finished one.
    const bool comboEnded = isCombo ? repeatEnded : true;

    std::optional<QString> giftId = idText(at(payload, "giftId"));
    if (!giftId)
        giftId = idText(at(giftMap, "id"));
    if (!giftId)
        giftId = idText(at(giftMap, "giftId"));
    if (!giftId)
        giftId = idText(at(details, "giftId"));

    std::optional<QString> name = textAt(giftMap, "name");
    if (!name)
        name = textAt(details, "giftName");
    if (!name)
        name = textAt(payload, "giftName");

    // "groupCount" is read only when "repeatCount" gives no integer, not when it is zero.
    std::optional<qint64> count = integerAt(payload, "repeatCount");
    if (!count)
        count = integerAt(payload, "groupCount");
    // An event stands for at least one gift, so a missing, zero or negative count becomes 1.
    const qint64 giftCount = std::max<qint64>(count.value_or(1), 1);

    std::optional<qint64> unitCoins = integerAt(giftMap, "diamondCount");
    if (!unitCoins)
        unitCoins = integerAt(details, "diamondCount");
    if (!unitCoins)
        unitCoins = integerAt(payload, "diamondCount");
    // Total value of the event: 5 gifts of 10 coins give 50. The multiplication stops at the
    // integer limit instead of overflowing, and an unknown unit price leaves the total unknown
    // rather than zero.
    const std::optional<qint64> coins = unitCoins ? std::optional<qint64>(saturatingMultiply(giftCount, *unitCoins)) : std::nullopt;

    std::optional<QString> image;
    const std::initializer_list<const Json *> candidates{
        &at(payload, "giftPictureUrl"), &at(payload, "giftImageUrl"), &at(giftMap, "image"), &at(giftMap, "icon"),
        &at(giftMap, "giftImage"),      &at(details, "giftImage"),    &at(details, "image"), &at(details, "icon")};
    for (const Json *candidate : candidates) {
        image = httpImage(*candidate);
        if (image)
            break;
    }
    return std::make_shared<GiftPayload>(giftId, name.value_or(QStringLiteral("TikTok gift")), giftCount, coins,
                                         unitCoins, image, isCombo, comboEnded);
}

// A text is used as it stands, while a positive number becomes a label, 3 giving "Month 3". Zero
// and negative numbers are passed over, so "subMonth" 0 with "subscriptionMonth" 3 also gives
// "Month 3".
std::optional<QString> subscriptionTier(const Json &payload)
{
    for (const char *key : {"subMonth", "subscriptionMonth", "tier"}) {
        const Json &value = at(payload, key);
        if (const std::optional<QString> text = textValue(value))
            return text;
        // A positive number names its month by its integer part; one too
        // large for an integer is no month at all.
        if (value.is_number() && value.get<double>() > 0) {
            if (const auto month = jsonIntegerAs<qint64>(value, OutOfRange::refuse))
                return QStringLiteral("Month %1").arg(*month);
        }
    }
    return std::nullopt;
}

// Serves twice: socialKind searches it for key words, and an event of kind other shows it as its
// summary.
std::optional<QString> socialLabel(const Json &payload)
{
    const Json &displayText = mapAt(mapAt(payload, "common"), "displayText");
    if (std::optional<QString> label = textAt(payload, "label"))
        return label;
    if (std::optional<QString> label = textAt(displayText, "defaultPattern"))
        return label;
    return textAt(displayText, "key");
}

// Decides by several weak signals, any one of which is enough. The tests run from follow over
// subscription to share, so an event with action 1 and a "shareType" is a follow.
SocialKind socialKind(const Json &payload)
{
    const Json &common = mapAt(payload, "common");
    const Json &displayText = mapAt(common, "displayText");
    std::optional<QString> displayType = textAt(payload, "displayType");
    if (!displayType)
        displayType = textAt(displayText, "displayType");
    if (!displayType)
        displayType = textAt(common, "displayType");
    // Missing texts become empty ones, which contain none of the key words, so the tests below
    // need no further checks. Lower case is required because those tests are case-sensitive.
    const QString type = displayType.value_or(QString()).toLower();
    const QString label = socialLabel(payload).value_or(QString()).toLower();
    const Json &action = at(payload, "action");
    const std::optional<qint64> actionNumber = integerValue(action);
    const QString actionText =
        action.is_string() ? fromJsonString(action.get_ref<const std::string &>()).trimmed().toLower() : QString();
    if (actionNumber == 1 || actionText == u"follow" || type.contains(u"follow") || label.contains(u"follow"))
        return SocialKind::follow;
    if (type.contains(u"subscribe") || type.contains(u"subscription") || type.contains(u"subinfo")
        || label.contains(u"subscribe") || label.contains(u"subscription"))
        return SocialKind::subscription;
    // For the two share fields presence alone counts, whatever value they hold.
    if (!at(payload, "shareType").is_null() || !at(payload, "shareTarget").is_null() || actionText == u"share"
        || type.contains(u"share") || label.contains(u"share"))
        return SocialKind::share;
    return SocialKind::other;
}

QString goalSummary(const Json &payload)
{
    std::optional<QString> description = textAt(mapAt(payload, "goal"), "description");
    if (!description)
        description = textAt(payload, "goalDescription");
    const std::optional<qint64> contribution = integerAt(payload, "contributeCount");
    // Both values go into one arg call, so a "%2" inside the description is not taken for a
    // placeholder. "New mic" with 25 gives "Goal update · New mic · 25".
    if (description && contribution)
        return QStringLiteral("Goal update · %1 · %2").arg(*description, QString::number(*contribution));
    if (description)
        return QStringLiteral("Goal update · ") + *description;
    // A contribution without a description is left out of the summary; it remains in the payload.
    return QStringLiteral("Goal updated");
}

// Tries the top-level fields before the nested detail maps; with no text at all the caller falls
// back to a fixed phrase.
std::optional<QString> questionText(const Json &payload)
{
    if (auto text = textAt(payload, "questionText"))
        return text;
    if (auto text = textAt(payload, "question"))
        return text;
    if (auto text = textAt(mapAt(payload, "details"), "questionText"))
        return text;
    return textAt(mapAt(payload, "questionDetails"), "questionText");
}

} // namespace

TikTokEventPayloadNormalizer::TikTokEventPayloadNormalizer(const TikTokChatMessageNormalizer &chat) : _chat(chat) {}

// Makes a readable summary from a type name: "linkMicBattle" becomes "Link Mic Battle" and
// "room_pin" becomes "Room pin".
QString TikTokEventPayloadNormalizer::humanize(const QString &type)
{
    // Matches a lower-case letter or digit followed by a capital, the place where a space is put.
    // Being static, the pattern is built once and reused.
    static const QRegularExpression boundary(QStringLiteral("([a-z0-9])([A-Z])"));
    QString text = type;
    text.replace(boundary, QStringLiteral("\\1 \\2"));
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    text = text.trimmed();
    // A name made only of underscores or spaces is empty by now, and the access to its first
    // character below needs at least one.
    if (text.isEmpty())
        return QStringLiteral("TikTok event");
    text[0] = text[0].toUpper();
    return text;
}

// Type names are compared exactly, case included. An empty result tells the caller to drop the
// event.
std::optional<TikTokEventPayloadNormalizer::Result> TikTokEventPayloadNormalizer::normalize(const QString &type,
                                                                                            const Json &payload) const
{
    if (type == u"chat") {
        if (auto chat = _chat.normalizeChat(payload))
            return Result{UnifiedEventType::chatMessage, chat};
        return std::nullopt;
    }
    if (type == u"emote") {
        if (auto emote = _chat.normalizeStandaloneEmote(payload))
            return Result{UnifiedEventType::chatMessage, emote};
        return std::nullopt;
    }
    if (type == u"gift")
        return Result{UnifiedEventType::gift, gift(payload)};
    if (type == u"follow")
        return Result{UnifiedEventType::follow, FollowPayload::instance()};
    if (type == u"like") {
        std::optional<qint64> count = integerAt(payload, "count");
        if (!count)
            count = integerAt(payload, "likeCount");
        // A batch without a positive count is dropped. "likeCount" replaces only an unreadable
        // "count", so a "count" of 0 ends here even if "likeCount" is 4.
        if (!count || *count < 1)
            return std::nullopt;
        return Result{UnifiedEventType::likeBatch, std::make_shared<LikeBatchPayload>(*count)};
    }
    // A subscription with no recognisable tier is still reported, only without the tier.
    if (type == u"subNotify" || type == u"subscribe")
        return Result{UnifiedEventType::subscription, std::make_shared<SubscriptionPayload>(subscriptionTier(payload))};
    // Each kind returns from the switch, so a social event does not reach the tests below. A new
    // kind needs its own case, or it would fall through to the humanized summary.
    if (type == u"social") {
        switch (socialKind(payload)) {
        case SocialKind::follow:
            return Result{UnifiedEventType::follow, FollowPayload::instance()};
        case SocialKind::subscription:
            return Result{UnifiedEventType::subscription,
                          std::make_shared<SubscriptionPayload>(subscriptionTier(payload))};
        case SocialKind::share:
            return Result{UnifiedEventType::platformEvent, generic(QStringLiteral("shared the stream"), payload)};
        case SocialKind::other:
            return Result{UnifiedEventType::platformEvent,
                          generic(socialLabel(payload).value_or(QStringLiteral("TikTok social event")), payload)};
        }
    }
    if (type == u"share")
        return Result{UnifiedEventType::platformEvent, generic(QStringLiteral("shared the stream"), payload)};
    if (type == u"streamEnd")
        return Result{UnifiedEventType::streamOffline, generic(QStringLiteral("TikTok LIVE ended"), payload)};
    if (type == u"questionNew") {
        const std::optional<QString> question = questionText(payload);
        return Result{
            UnifiedEventType::platformEvent,
            generic(question ? QStringLiteral("asked: ") + *question : QStringLiteral("asked a question"), payload)};
    }
    if (type == u"goalUpdate")
        return Result{UnifiedEventType::channelUpdate, generic(goalSummary(payload), payload)};
    if (type == u"superFan")
        return Result{UnifiedEventType::platformEvent, generic(QStringLiteral("Super Fan event"), payload)};
    if (type == u"superFanJoin")
        return Result{UnifiedEventType::platformEvent, generic(QStringLiteral("Super Fan joined the live"), payload)};
    // These types are dropped by name; without this test the catch-all below would turn each of
    // them into a platform event.
    if (type == u"member" || type == u"roomUser" || type == u"roomUserSeq" || type == u"WebcastRoomUserSeqMessage")
        return std::nullopt;
    // Types not named above are kept rather than lost, with a summary made from the type name.
    return Result{UnifiedEventType::platformEvent, generic(humanize(type), payload)};
}
