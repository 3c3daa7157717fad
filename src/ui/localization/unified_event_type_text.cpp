/*
 * Turns event types and subscription tiers into text in the reader's language. An event type is
 * first mapped to a localization key, and the translator passed in then looks that key up, so the
 * mapping itself needs no translator. Tier wording takes its own path: a pattern picks out the
 * number, and text that does not fit is returned untouched.
 */
#include "ui/localization/unified_event_type_text.h"

#include "ui/localization/translator.h"

#include <QRegularExpression>

QString unifiedEventTypeLabelKey(UnifiedEventType type)
{
    switch (type) {
    case UnifiedEventType::chatMessage: return QStringLiteral("ui.eventTypeMessage");
    case UnifiedEventType::follow: return QStringLiteral("ui.eventTypeFollow");
    case UnifiedEventType::subscription: return QStringLiteral("ui.eventTypeSubscription");
    case UnifiedEventType::subscriptionEnd: return QStringLiteral("ui.eventTypeSubscriptionEnded");
    case UnifiedEventType::giftSubscription: return QStringLiteral("ui.eventTypeGiftSubscription");
    case UnifiedEventType::membership: return QStringLiteral("ui.eventTypeMembership");
    case UnifiedEventType::gift: return QStringLiteral("ui.eventTypeGift");
    case UnifiedEventType::superChat: return QStringLiteral("ui.eventTypeSuperChat");
    case UnifiedEventType::superSticker: return QStringLiteral("ui.eventTypeSuperSticker");
    // Some keys are worded differently from their enumerator, as here, so a key cannot be built
    // from the enumerator's name.
    case UnifiedEventType::cheer: return QStringLiteral("ui.eventTypeBits");
    case UnifiedEventType::raid: return QStringLiteral("ui.eventTypeRaid");
    case UnifiedEventType::likeBatch: return QStringLiteral("ui.eventTypeLikes");
    case UnifiedEventType::channelReward: return QStringLiteral("ui.eventTypeChannelReward");
    case UnifiedEventType::userTimeout: return QStringLiteral("ui.eventTypeTimeout");
    case UnifiedEventType::userBan: return QStringLiteral("ui.eventTypeBan");
    case UnifiedEventType::moderatorAction: return QStringLiteral("ui.eventTypeModeratorAction");
    case UnifiedEventType::pinnedMessage: return QStringLiteral("ui.eventTypePinnedMessage");
    case UnifiedEventType::streamOnline: return QStringLiteral("ui.eventTypeStreamOnline");
    case UnifiedEventType::streamOffline: return QStringLiteral("ui.eventTypeStreamOffline");
    case UnifiedEventType::channelUpdate: return QStringLiteral("ui.eventTypeChannelUpdate");
    case UnifiedEventType::platformEvent: return QStringLiteral("ui.eventTypePlatformEvent");
    case UnifiedEventType::unknown: break;
    }
    // Reached by unknown and by a value that matches no case, so the caller gets a key either way.
    return QStringLiteral("ui.eventTypeUnknown");
}

QString unifiedEventTypeText(const Translator &translator, UnifiedEventType type)
{
    return translator.text(unifiedEventTypeLabelKey(type));
}

QString eventSummaryTierText(const Translator &translator, const QString &tier)
{
    // Compiled once, on the first call. Anchored, so the whole text must fit: "Tier 2" captures
    // "2", while "1000" or "Tier 2 gift" does not match.
    static const QRegularExpression numbered(QRegularExpression::anchoredPattern(QStringLiteral("Tier (\\d+)")));
    const QRegularExpressionMatch match = numbered.match(tier);
    if (!match.hasMatch())
        return tier;
    // The digits go in as a named argument, so the translation decides where they stand: "Tier 3"
    // passes "3" as tier.
    return translator.text(QStringLiteral("ui.eventSummaryTier"), {{QStringLiteral("tier"), match.captured(1)}});
}
