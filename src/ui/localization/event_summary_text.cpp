#include "ui/localization/event_summary_text.h"

#include "core/common/well_formed_unicode.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"
#include "ui/localization/translator.h"
#include "ui/localization/unified_event_type_text.h"

namespace {

QString number(const Translator &translator, qint64 value) { return translator.locale().toString(value); }

QString subscriptionText(const Translator &translator, const SubscriptionPayload &subscription)
{
    if (!subscription.tier())
        return translator.text(QStringLiteral("ui.eventSummarySubscribed"));
    return translator.text(QStringLiteral("ui.eventSummarySubscribedTier"),
                           {{QStringLiteral("tier"), eventSummaryTierText(translator, *subscription.tier())}});
}

// "Rose ×3 · 15 coins": the gift's name is the platform's, but for the
// fixed words of a gifted subscription.
QString giftText(const Translator &translator, const GiftPayload &gift)
{
    QString text = unifiedEventSummaryText(translator, gift.giftName()) + QStringLiteral(" \u00D7")
                   + number(translator, gift.count());
    if (const std::optional<qint64> coins = gift.coins())
        text += QStringLiteral(" \u00B7 ") + eventCoinsText(translator, *coins);
    return text;
}

QString moderationActionText(const Translator &translator, const QString &action)
{
    if (action == u"Banned")
        return translator.text(QStringLiteral("ui.eventSummaryBanned"));
    if (action == u"Timed out")
        return translator.text(QStringLiteral("ui.eventSummaryTimedOut"));
    if (action == u"Unbanned")
        return translator.text(QStringLiteral("ui.eventSummaryUnbanned"));
    return action;
}

QString moderationText(const Translator &translator, const ModerationPayload &moderation,
                       const std::optional<QString> &target)
{
    const QString action = moderationActionText(translator, moderation.action());
    const QString name = target.value_or(QString()).trimmed();
    QString text = name.isEmpty() ? action
                                  : translator.text(QStringLiteral("ui.eventSummaryModerationTarget"),
                                                    {{QStringLiteral("action"), action}, {QStringLiteral("target"), name}});
    if (moderation.permanent())
        text = translator.text(QStringLiteral("ui.eventSummaryPermanently"), {{QStringLiteral("summary"), text}});
    if (const std::optional<qint64> seconds = moderation.durationSeconds()) {
        text += QStringLiteral(" \u00B7 ")
                + translator.text(*seconds == 1 ? QStringLiteral("ui.eventSummaryOneSecond")
                                                : QStringLiteral("ui.eventSummarySeconds"),
                                  {{QStringLiteral("seconds"), number(translator, *seconds)}});
    }
    const QString reason = moderation.reason().value_or(QString()).trimmed();
    if (!reason.isEmpty())
        text += QStringLiteral(" \u00B7 ") + reason;
    return text;
}

} // namespace

QString eventSummaryText(const Translator &translator, const LumoraEventPayload &payload,
                         const std::optional<QString> &moderationTarget)
{
    // A viewer's message is their own words, whatever they look like.
    if (dynamic_cast<const ChatMessagePayload *>(&payload))
        return payload.summary();
    if (dynamic_cast<const FollowPayload *>(&payload))
        return translator.text(QStringLiteral("ui.eventSummaryFollowed"));
    if (const auto *subscription = dynamic_cast<const SubscriptionPayload *>(&payload))
        return subscriptionText(translator, *subscription);
    if (const auto *likes = dynamic_cast<const LikeBatchPayload *>(&payload))
        return translator.text(QStringLiteral("ui.eventSummaryLikes"),
                               {{QStringLiteral("count"), number(translator, likes->count())}});
    if (const auto *gift = dynamic_cast<const GiftPayload *>(&payload))
        return giftText(translator, *gift);
    if (const auto *moderation = dynamic_cast<const ModerationPayload *>(&payload)) {
        const std::optional<QString> ownTarget =
            moderation->targetUser() ? std::optional<QString>(moderation->targetUser()->displayName()) : std::nullopt;
        return moderationText(translator, *moderation, moderationTarget ? moderationTarget : ownTarget);
    }
    if (dynamic_cast<const GenericEventPayload *>(&payload))
        return unifiedEventSummaryText(translator, payload.summary());
    return payload.summary();
}

QString eventSummaryText(const Translator &translator, const EventPayloadPtr &payload)
{
    return payload ? eventSummaryText(translator, *payload) : QString();
}

QString eventCoinsText(const Translator &translator, qint64 coins)
{
    return translator.text(coins == 1 ? QStringLiteral("ui.eventSummaryOneCoin") : QStringLiteral("ui.eventSummaryCoins"),
                           {{QStringLiteral("coins"), number(translator, coins)}});
}

QString subscriberLineText(const Translator &translator, const std::optional<QString> &tier)
{
    const QString shown = tier ? ensureWellFormedUnicode(tier->trimmed()) : QString();
    if (shown.isEmpty())
        return translator.text(QStringLiteral("ui.becameASubscriber"));
    return translator.text(QStringLiteral("ui.becameASubscriberTier"),
                           {{QStringLiteral("tier"), eventSummaryTierText(translator, shown)}});
}
