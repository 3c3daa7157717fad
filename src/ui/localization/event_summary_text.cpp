/*
 * Words an event's summary in the streamer's language while leaving viewers' and platforms' own
 * text as it came. eventSummaryText picks a wording by the payload's class: follows,
 * subscriptions, likes, gifts and moderations are built from their fields, while a generic payload
 * goes on to connectorSummaryText, which picks by event type and swaps only exact English phrases
 * for table texts. Text that matches no known phrase comes back unchanged, so new connector
 * wording shows in English rather than vanishing. The helpers hold no state; language and number
 * format both come from the Translator passed down.
 */
#include "ui/localization/event_summary_text.h"

#include "core/common/json.h"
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
#include "ui/localization/viewer_name_text.h"

#include <QRegularExpression>

namespace {

// Both matched and written: fixedHeadText looks for it in the connectors' English and puts it back
// between translated parts. raidText's pattern spells out the same space, middle dot, space, so
// the two have to change together.
const QString eventSummarySeparator = QStringLiteral(" \u00B7 ");

// Groups digits as the language does: 1500 becomes "1,500" in British English.
QString number(const Translator &translator, qint64 value) { return translator.locale().toString(value); }

QString summaryKeyText(const Translator &translator, const char *key) { return translator.text(QString::fromLatin1(key)); }

// A text member of a JSON object, or none.
std::optional<QString> summaryDataText(const Json &object, const char *key)
{
    // A value that is no object, a missing member and a member of another type all give none, so
    // callers need no checks of their own. The is_string test has to come before get_ref, which
    // throws on a type mismatch.
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return fromJsonString(found->get_ref<const std::string &>());
}

bool summaryDataHasText(const Json &object, const char *key)
{
    // Blank text counts as no text: a title of "  " gives false, just as a missing one does.
    const std::optional<QString> text = summaryDataText(object, key);
    return text && !text->trimmed().isEmpty();
}

// "<fixed head>" or "<fixed head> · <tail>": the head in the streamer's
// language, the tail through `tailText`; anything else as it is.
template <typename TailText>
QString fixedHeadText(const Translator &translator, const QString &summary, QLatin1String head, const char *key,
                      TailText tailText)
{
    // The bare head has no tail to word, so tailText is not called.
    if (summary == head)
        return summaryKeyText(translator, key);
    // Requiring the separator right after the head keeps longer texts out: "Subscription ended
    // early" is returned as it is. "Subscription ended · Tier 1" matches the 21-character prefix,
    // so tailText gets "Tier 1" and the translated head and separator go before its result.
    const QString prefix = QString(head) + eventSummarySeparator;
    if (!summary.startsWith(prefix))
        return summary;
    return summaryKeyText(translator, key) + eventSummarySeparator + tailText(summary.mid(prefix.size()));
}

QString tierTailText(const Translator &translator, const QString &tail) { return eventSummaryTierText(translator, tail); }

// Translates a stream's state only when the event type and the whole English sentence both match
// one row. A "Twitch stream is online" carried by a streamOffline event therefore stays as
// written.
QString streamStateText(const Translator &translator, UnifiedEventType type, const QString &summary)
{
    struct StateRow {
        UnifiedEventType type;
        const char *summary;
        const char *key;
    };
    static constexpr StateRow rows[] = {
        {UnifiedEventType::streamOnline, "YouTube stream online", "ui.eventSummaryYouTubeOnline"},
        {UnifiedEventType::streamOffline, "YouTube stream offline", "ui.eventSummaryYouTubeOffline"},
        {UnifiedEventType::streamOnline, "Twitch stream is online", "ui.eventSummaryTwitchOnline"},
        {UnifiedEventType::streamOffline, "Twitch stream went offline", "ui.eventSummaryTwitchOffline"},
        {UnifiedEventType::streamOnline, "Kick stream is online", "ui.eventSummaryKickOnline"},
        {UnifiedEventType::streamOffline, "Kick stream went offline", "ui.eventSummaryKickOffline"},
    };
    for (const StateRow &row : rows)
        if (row.type == type && summary == QLatin1String(row.summary))
            return summaryKeyText(translator, row.key);
    return summary;
}

// A raid's summary is all the connector's: "Raid" or "Raid · 12 viewers".
QString raidText(const Translator &translator, const QString &summary)
{
    // Anchored, so the whole summary must have this form; built once and reused for later raids.
    static const QRegularExpression withViewers(
        QRegularExpression::anchoredPattern(QStringLiteral("Raid \u00B7 (\\d+) viewers")));
    if (summary == u"Raid")
        return summaryKeyText(translator, "ui.eventSummaryRaid");
    const QRegularExpressionMatch match = withViewers.match(summary);
    if (!match.hasMatch())
        return summary;
    // The count is read as a number and formatted again, so "Raid · 1200 viewers" shows 1,200 in
    // British English.
    return summaryKeyText(translator, "ui.eventSummaryRaid") + eventSummarySeparator
           + translator.text(QStringLiteral("ui.eventSummaryViewers"),
                             {{QStringLiteral("count"), translator.locale().toString(match.captured(1).toLongLong())}});
}

// A channel update names the channel by its new title or category when it
// has one (Twitch's "title" and "category_name", Kick's "metadata.title");
// only without them is the summary the connector's "Channel updated".
QString channelUpdateText(const Translator &translator, const GenericEventPayload &payload)
{
    // The payload's data is checked before its words. A channel titled "Channel updated" would
    // otherwise have its own title translated, since the summary alone cannot tell the two apart.
    const Json &data = payload.data();
    if (summaryDataHasText(data, "title") || summaryDataHasText(data, "category_name"))
        return payload.summary();
    if (data.is_object()) {
        // Here the title sits one level deeper, inside the "metadata" object. summaryDataHasText
        // also copes with a "metadata" that is not an object.
        if (const auto metadata = data.find("metadata"); metadata != data.end() && summaryDataHasText(*metadata, "title"))
            return payload.summary();
    }
    // Reached only when the data holds no title or category text, so these words can be taken as
    // the connector's.
    if (payload.summary() == u"Channel updated")
        return summaryKeyText(translator, "ui.eventSummaryChannelUpdated");
    if (payload.summary() == u"Kick channel updated")
        return summaryKeyText(translator, "ui.eventSummaryKickChannelUpdated");
    return payload.summary();
}

// The summary a connector wrote as text, by the type of its event.
QString connectorSummaryText(const Translator &translator, const UnifiedEvent &event, const GenericEventPayload &payload)
{
    const QString summary = payload.summary();
    // Two ways to treat what follows a fixed head: keepTail passes free text through untouched,
    // tier has it worded as a subscription tier.
    const auto keepTail = [](const QString &tail) { return tail; };
    const auto tier = [&translator](const QString &tail) { return tierTailText(translator, tail); };
    switch (event.type()) {
    case UnifiedEventType::streamOnline:
    case UnifiedEventType::streamOffline:
        return streamStateText(translator, event.type(), summary);
    case UnifiedEventType::raid:
        return raidText(translator, summary);
    case UnifiedEventType::subscription:
        // What follows is the viewer's own message, whatever it says.
        return fixedHeadText(translator, summary, QLatin1String("Resubscribed"), "ui.eventSummaryResubscribed", keepTail);
    case UnifiedEventType::subscriptionEnd:
        return fixedHeadText(translator, summary, QLatin1String("Subscription ended"), "ui.eventSummarySubscriptionEnded",
                             tier);
    case UnifiedEventType::channelUpdate:
        return channelUpdateText(translator, payload);
    case UnifiedEventType::platformEvent:
        // The words alone are not enough for so general a type: the event's metadata must also
        // name the ad break subscription. A missing or non-text member compares unequal, and the
        // summary then stays as it came.
        if (summary == u"Ad break started" && summaryDataText(event.metadata(), "twitchEventSubType")
                                                  == QStringLiteral("channel.ad_break.begin"))
            return summaryKeyText(translator, "ui.eventSummaryAdBreakStarted");
        return summary;
    default:
        return summary;
    }
}

QString subscriptionText(const Translator &translator, const SubscriptionPayload &subscription)
{
    // The tier is placed inside a sentence of its own key rather than appended, so each language
    // can put it where its grammar wants it.
    if (!subscription.tier())
        return translator.text(QStringLiteral("ui.eventSummarySubscribed"));
    return translator.text(QStringLiteral("ui.eventSummarySubscribedTier"),
                           {{QStringLiteral("tier"), eventSummaryTierText(translator, *subscription.tier())}});
}

// "Rose ×3 · 15 coins": the gift's name is the platform's; only the fixed
// words of a gifted subscription ("Gift subscription · Tier 1") are the
// connector's.
QString giftText(const Translator &translator, UnifiedEventType type, const GiftPayload &gift)
{
    // Starts as the platform's name for the gift and is replaced only for a giftSubscription
    // event. An ordinary gift that happens to be called "Gift subscription" keeps its name.
    QString name = gift.giftName();
    if (type == UnifiedEventType::giftSubscription) {
        name = fixedHeadText(translator, name, QLatin1String("Gift subscription"), "ui.eventSummaryGiftSubscription",
                             [&translator](const QString &tail) { return tierTailText(translator, tail); });
    }
    // The count is written even when it is 1. Five gifted subscriptions of "Gift subscription ·
    // Tier 1" read as the translated head, the separator, the worded tier and then " ×5".
    QString text = name + QStringLiteral(" \u00D7") + number(translator, gift.count());
    // Tests whether an amount is present, not its size: a given amount of 0 is still written,
    // while none leaves the part out.
    if (const std::optional<qint64> coins = gift.coins())
        text += eventSummarySeparator + eventCoinsText(translator, *coins);
    return text;
}

QString moderationActionText(const Translator &translator, const QString &action)
{
    // Compares whole, case-sensitive words; an action outside these three is shown as the payload
    // has it.
    if (action == u"Banned")
        return translator.text(QStringLiteral("ui.eventSummaryBanned"));
    if (action == u"Timed out")
        return translator.text(QStringLiteral("ui.eventSummaryTimedOut"));
    if (action == u"Unbanned")
        return translator.text(QStringLiteral("ui.eventSummaryUnbanned"));
    return action;
}

QString moderationText(const Translator &translator, const ModerationPayload &moderation,
                       const std::optional<QString> &targetName)
{
    // Built from the inside out: action, then target, then permanence, then the duration and
    // reason at the end. Each step wraps or extends the text so far, so changing the order changes
    // what a sentence encloses.
    const QString action = moderationActionText(translator, moderation.action());
    QString target;
    // A moderation without a target user names nobody, even when the caller passed a targetName.
    if (const std::optional<PlatformUser> &user = moderation.targetUser()) {
        const QString platformName = user->displayName().trimmed();
        // The caller's name takes the place of the platform's, and viewerNameText gets both so
        // that it can show the platform's name beside a differing one.
        const QString name = targetName ? targetName->trimmed() : platformName;
        if (!name.isEmpty())
            target = viewerNameText(name, platformName);
    }
    QString text = target.isEmpty() ? action
                                    : translator.text(QStringLiteral("ui.eventSummaryModerationTarget"),
                                                      {{QStringLiteral("action"), action}, {QStringLiteral("target"), target}});
    // The finished phrase goes in as the value of "{summary}". Values are not scanned again, so
    // braces in the target's name survive this second filling.
    if (moderation.permanent())
        text = translator.text(QStringLiteral("ui.eventSummaryPermanently"), {{QStringLiteral("summary"), text}});
    // One second has a key of its own; other durations, 0 included, take the plural key. For 600
    // the part added is the separator and the "ui.eventSummarySeconds" text with 600 filled in.
    if (const std::optional<qint64> seconds = moderation.durationSeconds()) {
        text += eventSummarySeparator
                + translator.text(*seconds == 1 ? QStringLiteral("ui.eventSummaryOneSecond")
                                                : QStringLiteral("ui.eventSummarySeconds"),
                                  {{QStringLiteral("seconds"), number(translator, *seconds)}});
    }
    // The moderator's words are outside text too: one line, kept apart.
    const QString reason = moderation.reason().value_or(QString()).trimmed();
    // A missing reason and a blank one both end up empty here, so no separator is left dangling at
    // the end.
    if (!reason.isEmpty())
        text += eventSummarySeparator + viewerNameText(reason);
    return text;
}

} // namespace

QString eventSummaryText(const Translator &translator, const UnifiedEvent &event,
                         const std::optional<QString> &moderationTargetName)
{
    // An event without a payload gives an empty text. Below, the payload's class decides the
    // wording; the event type matters only inside the gift and generic branches. A payload class
    // without a branch falls through to its own summary, so a new one shows untranslated until it
    // gets a branch here.
    const EventPayloadPtr &payload = event.payload();
    if (!payload)
        return QString();
    // A viewer's message is their own words, whatever they look like.
    if (dynamic_cast<const ChatMessagePayload *>(payload.get()))
        return payload->summary();
    if (dynamic_cast<const FollowPayload *>(payload.get()))
        return translator.text(QStringLiteral("ui.eventSummaryFollowed"));
    if (const auto *subscription = dynamic_cast<const SubscriptionPayload *>(payload.get()))
        return subscriptionText(translator, *subscription);
    if (const auto *likes = dynamic_cast<const LikeBatchPayload *>(payload.get()))
        return translator.text(QStringLiteral("ui.eventSummaryLikes"),
                               {{QStringLiteral("count"), number(translator, likes->count())}});
    if (const auto *gift = dynamic_cast<const GiftPayload *>(payload.get()))
        return giftText(translator, event.type(), *gift);
    if (const auto *moderation = dynamic_cast<const ModerationPayload *>(payload.get()))
        return moderationText(translator, *moderation, moderationTargetName);
    if (const auto *generic = dynamic_cast<const GenericEventPayload *>(payload.get()))
        return connectorSummaryText(translator, event, *generic);
    return payload->summary();
}

QString eventCoinsText(const Translator &translator, qint64 coins)
{
    // Only exactly 1 takes the singular key; 0 goes with the plural. The number is formatted for
    // the language before it is placed.
    return translator.text(coins == 1 ? QStringLiteral("ui.eventSummaryOneCoin") : QStringLiteral("ui.eventSummaryCoins"),
                           {{QStringLiteral("coins"), number(translator, coins)}});
}

QString subscriberLineText(const Translator &translator, const std::optional<QString> &tier)
{
    // Trimmed and made well-formed before the emptiness test, so a tier of only spaces gives the
    // plain line rather than one with a hole where the tier belongs.
    const QString shown = tier ? ensureWellFormedUnicode(tier->trimmed()) : QString();
    if (shown.isEmpty())
        return translator.text(QStringLiteral("ui.becameASubscriber"));
    return translator.text(QStringLiteral("ui.becameASubscriberTier"),
                           {{QStringLiteral("tier"), eventSummaryTierText(translator, shown)}});
}
