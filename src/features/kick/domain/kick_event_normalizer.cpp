/*
 * Maps one Kick event object to the unified event model. normalize() picks the event type, the
 * payload and the key of the acting user by the Kick type, then builds the user, metadata and
 * event id in one common tail. The small readers at the top turn missing or mistyped fields into
 * null, empty text, an empty object or 0, so the mapping code reads nested fields without checks.
 * No state is kept between calls; the statics are constants.
 */
#include "features/kick/domain/kick_event_normalizer.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace {

// Returns a reference into the object, or to one shared null when the key is missing or the value
// is no object. The object must outlive the reference: callers keep it in a local, or use the
// result within the same expression.
const Json &member(const Json &object, const char *key)
{
    static const Json none;
    if (!object.is_object())
        return none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

// Empty for none; a text as it is; numbers and other values in their JSON text.
QString textForm(const Json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return fromJsonString(value.get_ref<const std::string &>());
    return dumpJsonText(value);
}

QString textOf(const Json &object, const char *key) { return textForm(member(object, key)); }

// A copy, so the result may be kept after the source is gone. Missing, null and mistyped values
// all become an empty object, on which further reads give null.
Json objectOf(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    return value.is_object() ? value : Json::object();
}

// A JSON number truncated to an integer, else the text form as a decimal
// integer, else 0. A number no integer can hold (1e300) is 0 as well.
qint64 numberOf(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    if (value.is_number())
        return jsonIntegerAs<qint64>(value, OutOfRange::refuse).value_or(0);
    bool ok = false;
    // Reached by texts and other non-numbers: "12" gives 12, while "12.5", true and a missing key
    // give 0.
    const qint64 parsed = textForm(value).toLongLong(&ok);
    return ok ? parsed : 0;
}

// Empty text is how textOf() reports a missing field; here it becomes an absent value.
std::optional<QString> nonEmpty(QString text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Compares in lower case only, so viewerOf() lowers the id first. A badge without a matching role
// is still kept as a badge.
std::optional<PlatformUserRole> roleOfBadge(const QString &id)
{
    if (id == u"moderator")
        return PlatformUserRole::moderator;
    if (id == u"subscriber")
        return PlatformUserRole::subscriber;
    if (id == u"broadcaster")
        return PlatformUserRole::broadcaster;
    if (id == u"vip")
        return PlatformUserRole::vip;
    return std::nullopt;
}

// An empty actor object is valid input and gives the anonymous viewer without badges.
PlatformUser viewerOf(const Json &actor)
{
    QString id = textOf(actor, "user_id");
    if (id.isEmpty())
        id = QStringLiteral("anonymous");
    QString name = textOf(actor, "username");
    if (name.isEmpty())
        name = QStringLiteral("Anonymous");

    // The viewer role comes first for everybody; badge roles are added in list order.
    QList<PlatformUserRole> roles{PlatformUserRole::viewer};
    QList<PlatformUserBadge> badges;
    const Json identity = objectOf(actor, "identity");
    const Json &listed = member(identity, "badges");
    // Null stands for a missing list as well as an explicit null, and both mean no badges.
    if (!listed.is_null() && !listed.is_array())
        throw TypeError(QStringLiteral("Kick identity badges must be a list."));
    if (listed.is_array()) {
        for (const Json &entry : listed) {
            const QString badgeId = textOf(entry, "type").toLower();
            Json metadata = Json::object();
            if (!member(entry, "count").is_null())
                metadata["count"] = member(entry, "count");
            badges.append(PlatformUserBadge(badgeId, textOf(entry, "text"), std::nullopt, std::move(metadata)));
            if (const auto role = roleOfBadge(badgeId))
                roles.append(*role);
        }
    }
    // Only the JSON value true counts, not the text "true".
    if (member(actor, "is_verified") == true)
        badges.append(PlatformUserBadge(QStringLiteral("verified"), QStringLiteral("Verified")));
    return PlatformUser(StreamPlatform::kick, id, name, nonEmpty(textOf(actor, "profile_picture")), roles, badges);
}

QString emoteImageUrl(const QString &emoteId)
{
    return QString::fromLatin1(KickEventNormalizer::emoteFileServiceBase) + QStringLiteral("/emotes/")
         + QString::fromLatin1(QUrl::toPercentEncoding(emoteId)) + QStringLiteral("/fullsize");
}

// Splits the text at its emote marks. "hi [emote:12:Wave]!" gives the fragments "hi ", emote 12
// and "!", and the plain text "hi Wave!", where the name stands in for the mark.
EventPayloadPtr chatMessageOf(const QString &content)
{
    static const QRegularExpression emotePattern(QStringLiteral("\\[emote:(\\d+):([^\\]]+)\\]"));
    ChatFragmentList fragments;
    QString plainText;
    qsizetype position = 0;
    auto appendText = [&](const QString &text) {
        // Skips the empty pieces before a leading mark, between adjacent marks and after a
        // trailing one. Empty content therefore gives no fragments.
        if (text.isEmpty())
            return;
        fragments.append(std::make_shared<ChatTextFragment>(text));
        plainText += text;
    };
    for (auto matches = emotePattern.globalMatch(content); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        appendText(content.mid(position, match.capturedStart() - position));
        const QString emoteId = match.captured(1);
        const QString name = match.captured(2);
        fragments.append(std::make_shared<ChatEmoteFragment>(emoteId, name, emoteImageUrl(emoteId)));
        plainText += name;
        position = match.capturedEnd();
    }
    // The text after the last mark, or the whole content when nothing matched.
    appendText(content.mid(position));
    return std::make_shared<ChatMessagePayload>(plainText, fragments);
}

EventPayloadPtr generic(QString summary, Json data = Json::object())
{
    return std::make_shared<GenericEventPayload>(std::move(summary), SharedJson(std::move(data)), 1);
}

// The payload's own time goes first. The event's "timestamp" is read only when that is empty, and
// a chosen text that does not parse gives `now`.
UtcTime occurrenceOf(const Json &event, const Json &payload, UtcTime now)
{
    QString text = textOf(payload, "created_at");
    if (text.isEmpty())
        text = textOf(event, "timestamp");
    return UtcTime::parseIso8601(text.trimmed()).value_or(now);
}

// A ban with an expiry is a time-out that runs from the ban's own creation
// time (the event's time only when the ban carries none), so a ban delivered
// late or replayed keeps its full length; a ban without expiry is permanent.
EventPayloadPtr banOf(const Json &payload, UtcTime occurredAt)
{
    const Json metadata = objectOf(payload, "metadata");
    const UtcTime bannedAt = UtcTime::parseIso8601(textOf(metadata, "created_at").trimmed()).value_or(occurredAt);
    const PlatformUser target = viewerOf(objectOf(payload, "banned_user"));
    const QString reason = textOf(metadata, "reason");
    const Json &expiresAt = member(metadata, "expires_at");
    if (expiresAt.is_null())
        return std::make_shared<ModerationPayload>(QStringLiteral("Banned"), target, std::nullopt, true, reason);
    // Stays absent when the expiry cannot be read; the ban is then still passed on as not
    // permanent.
    std::optional<qint64> durationSeconds;
    if (const auto expires = UtcTime::parseIso8601(textForm(expiresAt).trimmed())) {
        // A ban at 12:00:00 that expires at 12:10:00 gives 600. Fractions are rounded to the
        // nearest second, and an expiry before the ban gives 0.
        const double seconds = std::chrono::duration<double>(*expires - bannedAt).count();
        durationSeconds = std::max<qint64>(0, std::llround(seconds));
    }
    return std::make_shared<ModerationPayload>(QStringLiteral("Banned"), target, durationSeconds, false, reason);
}

} // namespace

std::optional<NormalizedPlatformEvent> KickEventNormalizer::normalize(const Json &event, UtcTime now)
{
    const QString type = textOf(event, "type");
    const Json payload = objectOf(event, "payload");
    // objectOf() has already turned a missing or mistyped payload into an empty object, so this
    // test covers those and a literal {} alike.
    if (type.isEmpty() || payload.empty())
        return std::nullopt;

    const UtcTime occurredAt = occurrenceOf(event, payload, now);
    // These defaults serve the branches that name no actor: livestream events and unknown types
    // are credited to the broadcaster.
    const char *actorKey = "broadcaster";
    UnifiedEventType unifiedType = UnifiedEventType::platformEvent;
    EventPayloadPtr content;
    Json metadata{{"kickEventType", type}};

    if (type == u"chat.message.sent") {
        actorKey = "sender";
        unifiedType = UnifiedEventType::chatMessage;
        content = chatMessageOf(textOf(payload, "content"));
    } else if (type == u"channel.followed") {
        actorKey = "follower";
        unifiedType = UnifiedEventType::follow;
        content = FollowPayload::instance();
    } else if (type == u"channel.subscription.new") {
        actorKey = "subscriber";
        unifiedType = UnifiedEventType::subscription;
        content = std::make_shared<SubscriptionPayload>(QStringLiteral("Kick"));
    } else if (type == u"channel.subscription.renewal") {
        actorKey = "subscriber";
        unifiedType = UnifiedEventType::subscription;
        // A missing or unreadable duration shows as 0 months.
        content = generic(QStringLiteral("Subscription renewed · %1 months").arg(numberOf(payload, "duration")));
    } else if (type == u"channel.subscription.gifts") {
        actorKey = "gifter";
        unifiedType = UnifiedEventType::giftSubscription;
        const Json &giftees = member(payload, "giftees");
        // One gift is assumed when the list is missing or no array; an empty list gives 0.
        const qint64 count = giftees.is_array() ? static_cast<qint64>(giftees.size()) : 1;
        content = std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Kick gift subscription"), count,
                                                std::nullopt, std::nullopt, std::nullopt, false, true);
    } else if (type == u"kicks.gifted") {
        actorKey = "sender";
        unifiedType = UnifiedEventType::gift;
        const Json gift = objectOf(payload, "gift");
        const qint64 amount = numberOf(gift, "amount");
        QString name = textOf(gift, "name");
        if (name.isEmpty())
            name = QStringLiteral("Gift");
        // A gift "Rose" with amount 50 reads "Rose · 50 KICKs". The amount is also passed as a
        // number and put in the metadata, so nobody has to parse it back out of the name.
        const QString giftName = (name + QStringLiteral(" · ") + QString::number(amount) + QStringLiteral(" KICKs")).trimmed();
        content = std::make_shared<GiftPayload>(textOf(gift, "type"), giftName, 1, amount, std::nullopt, std::nullopt,
                                                false, true);
        metadata["kicksAmount"] = amount;
    } else if (type == u"channel.reward.redemption.updated") {
        actorKey = "redeemer";
        unifiedType = UnifiedEventType::channelReward;
        content = generic(textOf(objectOf(payload, "reward"), "title") + QStringLiteral(" · ")
                              + textOf(payload, "user_input"),
                          payload);
    } else if (type == u"moderation.banned") {
        actorKey = "moderator";
        unifiedType = UnifiedEventType::userBan;
        content = banOf(payload, occurredAt);
    } else if (type == u"livestream.status.updated") {
        // Anything but the JSON value true, also a missing key, is reported as offline.
        const bool live = member(payload, "is_live") == true;
        unifiedType = live ? UnifiedEventType::streamOnline : UnifiedEventType::streamOffline;
        content = generic(live ? QStringLiteral("Kick stream is online") : QStringLiteral("Kick stream went offline"));
    } else if (type == u"livestream.metadata.updated") {
        unifiedType = UnifiedEventType::channelUpdate;
        QString title = textOf(objectOf(payload, "metadata"), "title");
        if (title.isEmpty())
            title = QStringLiteral("Kick channel updated");
        // The metadata tells a stream titled "Kick channel updated" from the
        // connector's own words for an update without a title.
        content = generic(title, payload);
    } else {
        // An unknown type is kept as a general platform event: "channel.some.change" is summarized
        // as "channel some change", with the whole payload attached.
        content = generic(QString(type).replace(QLatin1Char('.'), QLatin1Char(' ')), payload);
    }

    // Read after the branches, because they choose the key. A payload without that object gives
    // the anonymous viewer.
    const Json actor = objectOf(payload, actorKey);
    const PlatformUser user = viewerOf(actor);
    if (unifiedType == UnifiedEventType::chatMessage)
        metadata["usernameColor"] = member(objectOf(actor, "identity"), "username_color");

    QString platformEventId;
    if (unifiedType == UnifiedEventType::chatMessage)
        platformEventId = textOf(payload, "message_id");
    // Other event types, and chat messages without an id of their own, use the id of the enclosing
    // event. It may be empty too.
    if (platformEventId.isEmpty())
        platformEventId = textOf(event, "id");

    return NormalizedPlatformEvent(unifiedType, StreamPlatform::kick, platformEventId, std::nullopt, occurredAt, user,
                                   std::move(content), SharedJson(std::move(metadata)), SharedJson(event));
}
