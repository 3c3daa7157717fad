/*
 * Maps an EventSub subscription type and its event object to a unified type and a payload.
 * normalize tests exact types first, then the moderation group, and turns whatever is left into a
 * platform event, so an unknown type still gives a result. Some types fill a payload class of
 * their own; the others go through generic, which pairs a summary line with the event JSON. The
 * helpers above normalize write those summaries and, where a field is absent, use a substitute
 * wording or leave that part out. Nothing is remembered between calls.
 */
#include "features/twitch/domain/twitch_event_payload_normalizer.h"

#include "core/common/utc_time.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"
#include "features/twitch/domain/twitch_json.h"

#include <array>

using namespace twitch_json;

namespace {

const QString separator = QStringLiteral(" · ");

std::pair<UnifiedEventType, EventPayloadPtr> generic(UnifiedEventType type, const QString &summary, const Json &event)
{
    return {type, std::make_shared<GenericEventPayload>(summary, SharedJson(event), 1)};
}

// The separator is part of the result, so callers append it directly: tier "1000" gives " · Tier
// 1000", and no tier gives an empty string. The tier is shown as received.
QString tierSuffix(const Json &event)
{
    const auto tier = nonEmptyTextAt(event, "tier");
    return tier ? separator + QStringLiteral("Tier ") + *tier : QString();
}

bool isModerationType(const QString &type)
{
    static const QStringList exact{QStringLiteral("channel.chat.clear"),
                                   QStringLiteral("channel.chat.clear_user_messages"),
                                   QStringLiteral("channel.chat.message_delete"),
                                   QStringLiteral("channel.moderate"),
                                   QStringLiteral("channel.moderator.add"),
                                   QStringLiteral("channel.moderator.remove"),
                                   QStringLiteral("channel.vip.add"),
                                   QStringLiteral("channel.vip.remove")};
    if (exact.contains(type))
        return true;
    // Each prefix ends with a dot, so it matches only the types below that group, such as
    // "channel.warning.send".
    for (const char *prefix : {"channel.unban_request.", "channel.warning.", "channel.shield_mode.",
                               "channel.suspicious_user."}) {
        if (type.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

// The user a moderation event acts upon, or none when neither id field is filled.
std::optional<PlatformUser> moderationTarget(const Json &event)
{
    // "target_user" is tried first, so an event filling both sets of fields yields its target.
    // Name and login are read under the same prefix as the id, so the parts of two users are never
    // mixed.
    for (const std::string prefix : {"target_user", "user"}) {
        if (const auto id = nonEmptyTextAt(event, prefix + "_id")) {
            std::optional<QString> name = nonEmptyTextAt(event, prefix + "_name");
            if (!name)
                name = nonEmptyTextAt(event, prefix + "_login");
            // The display name is preferred, then the login, then a fixed text. The role is set to
            // viewer without looking at the event.
            return PlatformUser(StreamPlatform::twitch, *id, name.value_or(QStringLiteral("Twitch user")),
                                std::nullopt, {PlatformUserRole::viewer});
        }
    }
    return std::nullopt;
}

// An absent or empty type gives the general label, a listed one its fixed label. Any other is made
// readable by humanize, so "new_reward_kind" would show as "New reward kind".
QString automaticRewardLabel(const std::optional<QString> &rewardType)
{
    if (!rewardType || rewardType->isEmpty())
        return QStringLiteral("Channel Points reward");
    static const QList<std::pair<QString, QString>> labels{
        {QStringLiteral("single_message_bypass_sub_mode"), QStringLiteral("Bypass subscriber-only mode")},
        {QStringLiteral("send_highlighted_message"), QStringLiteral("Highlighted message")},
        {QStringLiteral("random_sub_emote_unlock"), QStringLiteral("Random sub emote unlock")},
        {QStringLiteral("chosen_sub_emote_unlock"), QStringLiteral("Chosen sub emote unlock")},
        {QStringLiteral("chosen_modified_sub_emote_unlock"), QStringLiteral("Modified sub emote unlock")},
        {QStringLiteral("message_effect"), QStringLiteral("Message effect")},
        {QStringLiteral("gigantify_an_emote"), QStringLiteral("Gigantify an emote")},
        {QStringLiteral("celebration"), QStringLiteral("Celebration")},
    };
    for (const auto &[type, label] : labels) {
        if (type == *rewardType)
            return label;
    }
    return TwitchEventPayloadNormalizer::humanize(*rewardType);
}

QString bitsSummary(const Json &event)
{
    const qint64 bits = integerAt(event, "bits").value_or(0);
    // An absent type takes the value "bits", which matches none of the named kinds below and so
    // ends as "Bits used".
    const QString kind = textAt(event, "type").value_or(QStringLiteral("bits"));
    QString label;
    if (kind == QLatin1String("cheer"))
        label = QStringLiteral("Cheer");
    else if (kind == QLatin1String("power_up"))
        label = textAt(objectAt(event, "power_up"), "type").value_or(QStringLiteral("Power-up"));
    else if (kind == QLatin1String("custom_power_up"))
        label = textAt(objectAt(event, "custom_power_up"), "title").value_or(QStringLiteral("Custom Power-up"));
    else
        label = QStringLiteral("Bits used");
    // A cheer of 100 gives "Cheer · 100 Bits". A missing, zero or negative amount leaves the label
    // alone.
    return bits > 0 ? label + separator + QString::number(bits) + QStringLiteral(" Bits") : label;
}

// Combines the reward's label with what the viewer typed: title "Hydrate" and input "now" give
// "Hydrate · now".
QString channelPointsSummary(const QString &type, const Json &event)
{
    const Json &reward = objectAt(event, "reward");
    const QString label = type == QLatin1String("channel.channel_points_automatic_reward_redemption.add")
                              ? automaticRewardLabel(textAt(reward, "type"))
                              : textAt(reward, "title").value_or(QStringLiteral("Channel Points reward"));
    std::optional<QString> input = textAt(event, "user_input");
    // The message text is read only when "user_input" is absent or null; a blank "user_input" does
    // not lead here and leaves the label alone.
    if (!input)
        input = textAt(objectAt(event, "message"), "text");
    // Trimming serves only the test; the input is appended with its spaces intact.
    if (input && !input->trimmed().isEmpty())
        return label + separator + *input;
    return label;
}

// Summary for the types that normalize has no case for. Poll, prediction and goal take one field
// from the event and fall back to the readable type, so a poll without a title reads "Poll ·
// Channel poll begin".
QString platformSummary(const QString &type, const Json &event)
{
    const QString humanized = TwitchEventPayloadNormalizer::humanize(type);
    if (type.startsWith(QLatin1String("channel.poll.")))
        return QStringLiteral("Poll · ") + textAt(event, "title").value_or(humanized);
    if (type.startsWith(QLatin1String("channel.prediction.")))
        return QStringLiteral("Prediction · ") + textAt(event, "title").value_or(humanized);
    if (type.startsWith(QLatin1String("channel.goal.")))
        return QStringLiteral("Goal · ") + textAt(event, "type").value_or(humanized);
    // Only the last part of the type is kept: "channel.hype_train.begin" gives "Hype Train ·
    // Begin".
    if (type.startsWith(QLatin1String("channel.hype_train.")))
        return QStringLiteral("Hype Train · ") + TwitchEventPayloadNormalizer::humanize(type.section(QLatin1Char('.'), -1));
    if (type.startsWith(QLatin1String("channel.charity_campaign."))) {
        const auto charity = textAt(event, "charity_name");
        return charity ? humanized + separator + *charity : humanized;
    }
    if (type == QLatin1String("channel.ad_break.begin")) {
        const auto seconds = integerAt(event, "duration_seconds");
        // A length of 90 gives "Ad break · 90s"; without a readable number the text only says that
        // the break started.
        return seconds ? QStringLiteral("Ad break · %1s").arg(*seconds) : QStringLiteral("Ad break started");
    }
    return humanized;
}

} // namespace

TwitchEventPayloadNormalizer::TwitchEventPayloadNormalizer(TwitchChatMessageNormalizer chatMessages)
    : _chatMessages(chatMessages)
{
}

QString TwitchEventPayloadNormalizer::humanize(const QString &type)
{
    QString spaced = type;
    spaced.replace(QLatin1Char('.'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
    // Skipping empty parts collapses repeated, leading and trailing separators into single spaces.
    QString joined = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    // A type that is empty or made only of separators leaves nothing here; returning now also
    // keeps the access to the first character below within bounds.
    if (joined.isEmpty())
        return QStringLiteral("Twitch event");
    joined[0] = joined[0].toUpper();
    return joined;
}

std::pair<UnifiedEventType, EventPayloadPtr> TwitchEventPayloadNormalizer::normalize(const QString &type,
                                                                                    const Json &event) const
{
    if (type == QLatin1String("channel.chat.message"))
        return {UnifiedEventType::chatMessage, _chatMessages.normalize(event)};
    // The payload holds nothing from the event, so one shared instance serves every follow.
    if (type == QLatin1String("channel.follow"))
        return {UnifiedEventType::follow, FollowPayload::instance()};
    if (type == QLatin1String("channel.subscribe"))
        return {UnifiedEventType::subscription, std::make_shared<SubscriptionPayload>(textAt(event, "tier"))};
    if (type == QLatin1String("channel.subscription.message")) {
        // A blank message counts as none, so the summary does not end in a dangling separator.
        const auto text = nonBlankTextAt(objectAt(event, "message"), "text");
        return generic(UnifiedEventType::subscription,
                       text ? QStringLiteral("Resubscribed") + separator + *text : QStringLiteral("Resubscribed"), event);
    }
    if (type == QLatin1String("channel.subscription.end"))
        return generic(UnifiedEventType::subscriptionEnd, QStringLiteral("Subscription ended") + tierSuffix(event), event);
    // A missing "total" counts as one gift.
    if (type == QLatin1String("channel.subscription.gift")) {
        return {UnifiedEventType::giftSubscription,
                std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Gift subscription") + tierSuffix(event),
                                              integerAt(event, "total").value_or(1), std::nullopt, std::nullopt,
                                              std::nullopt, false, true)};
    }
    if (type == QLatin1String("channel.bits.use"))
        return generic(UnifiedEventType::cheer, bitsSummary(event), event);
    if (type == QLatin1String("channel.raid")) {
        const auto viewers = integerAt(event, "viewers");
        // The number is shown only when above zero: 25 gives "Raid · 25 viewers", while 0 or no
        // number gives "Raid".
        return generic(UnifiedEventType::raid,
                       viewers && *viewers > 0 ? QStringLiteral("Raid · %1 viewers").arg(*viewers) : QStringLiteral("Raid"),
                       event);
    }
    if (type == QLatin1String("channel.channel_points_automatic_reward_redemption.add")
        || type == QLatin1String("channel.channel_points_custom_reward_redemption.add")
        || type == QLatin1String("channel.channel_points_custom_reward_redemption.update"))
        return generic(UnifiedEventType::channelReward, channelPointsSummary(type, event), event);
    if (type == QLatin1String("channel.custom_power_up_redemption.add")) {
        const Json &powerUp = objectAt(event, "custom_power_up");
        QString summary = textAt(powerUp, "title").value_or(QStringLiteral("Power-up"));
        // Any readable number is appended here, zero included, unlike in bitsSummary.
        if (const auto bits = integerAt(powerUp, "bits"))
            summary += separator + QString::number(*bits) + QStringLiteral(" Bits");
        return generic(UnifiedEventType::cheer, summary, event);
    }
    if (type == QLatin1String("channel.ban")) {
        // Only the JSON literal true makes a ban permanent; an absent or different value is
        // reported as a timeout.
        const bool permanent = isTrue(event, "is_permanent");
        std::optional<qint64> duration;
        if (!permanent) {
            const auto bannedAt = textAt(event, "banned_at");
            const auto endsAt = textAt(event, "ends_at");
            const auto from = bannedAt ? UtcTime::parseIso8601(*bannedAt) : std::nullopt;
            const auto to = endsAt ? UtcTime::parseIso8601(*endsAt) : std::nullopt;
            // The length needs two readable times with the end after the start, otherwise it stays
            // absent. From 12:00:00 to 12:10:00 gives 600 seconds; a fraction of a second is cut
            // off.
            if (from && to && *from < *to)
                duration = std::chrono::duration_cast<std::chrono::seconds>(*to - *from).count();
        }
        return {permanent ? UnifiedEventType::userBan : UnifiedEventType::userTimeout,
                std::make_shared<ModerationPayload>(permanent ? QStringLiteral("Banned") : QStringLiteral("Timed out"),
                                                    moderationTarget(event), duration, permanent,
                                                    textAt(event, "reason"))};
    }
    if (type == QLatin1String("channel.unban")) {
        return {UnifiedEventType::moderatorAction,
                std::make_shared<ModerationPayload>(QStringLiteral("Unbanned"), moderationTarget(event), std::nullopt,
                                                    false)};
    }
    if (type == QLatin1String("stream.online"))
        return generic(UnifiedEventType::streamOnline, QStringLiteral("Twitch stream is online"), event);
    if (type == QLatin1String("stream.offline"))
        return generic(UnifiedEventType::streamOffline, QStringLiteral("Twitch stream went offline"), event);
    if (type == QLatin1String("channel.update")) {
        // Title comes before category, and blank ones are left out, so one alone appears without a
        // separator. The fixed text is used when both are missing.
        QStringList parts;
        if (const auto title = nonBlankTextAt(event, "title"))
            parts.append(*title);
        if (const auto category = nonBlankTextAt(event, "category_name"))
            parts.append(*category);
        return generic(UnifiedEventType::channelUpdate,
                       parts.isEmpty() ? QStringLiteral("Channel updated") : parts.join(separator), event);
    }
    // Must follow the exact cases above: a case added below this test would not be reached for a
    // type in the moderation group. The readable type serves as the action text, so
    // "channel.vip.add" becomes "Channel vip add".
    if (isModerationType(type)) {
        return {UnifiedEventType::moderatorAction,
                std::make_shared<ModerationPayload>(humanize(type), moderationTarget(event), std::nullopt, false,
                                                    textAt(event, "reason"))};
    }
    // Catches every remaining type; the summary may be general, but the event JSON goes along with
    // it.
    return generic(UnifiedEventType::platformEvent, platformSummary(type, event), event);
}
