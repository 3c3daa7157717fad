/*
 * Turns an event kind into its label with one switch: each known kind returns from its own case,
 * and what is left reaches the common return at the end.
 */
#include "core/events/domain/unified_event_type_label.h"

QString unifiedEventTypeLabel(UnifiedEventType type)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point at
    // a kind added without a label.
    switch (type) {
    case UnifiedEventType::chatMessage: return QStringLiteral("Message");
    case UnifiedEventType::follow: return QStringLiteral("Follow");
    case UnifiedEventType::subscription: return QStringLiteral("Subscription");
    case UnifiedEventType::subscriptionEnd: return QStringLiteral("Subscription ended");
    case UnifiedEventType::giftSubscription: return QStringLiteral("Gift subscription");
    case UnifiedEventType::membership: return QStringLiteral("Membership");
    case UnifiedEventType::gift: return QStringLiteral("Gift");
    case UnifiedEventType::superChat: return QStringLiteral("Super Chat");
    case UnifiedEventType::superSticker: return QStringLiteral("Super Sticker");
    // A label need not resemble the enumerator: `cheer` reads "Bits" here while its name in
    // EnumNames is "cheer". Labels are for display and cannot replace the names.
    case UnifiedEventType::cheer: return QStringLiteral("Bits");
    case UnifiedEventType::raid: return QStringLiteral("Raid");
    case UnifiedEventType::likeBatch: return QStringLiteral("Likes");
    case UnifiedEventType::channelReward: return QStringLiteral("Channel reward");
    case UnifiedEventType::userTimeout: return QStringLiteral("Timeout");
    case UnifiedEventType::userBan: return QStringLiteral("Ban");
    case UnifiedEventType::moderatorAction: return QStringLiteral("Moderator action");
    case UnifiedEventType::pinnedMessage: return QStringLiteral("Pinned message");
    case UnifiedEventType::streamOnline: return QStringLiteral("Stream online");
    case UnifiedEventType::streamOffline: return QStringLiteral("Stream offline");
    case UnifiedEventType::channelUpdate: return QStringLiteral("Channel update");
    case UnifiedEventType::platformEvent: return QStringLiteral("Platform event");
    // Leaves the switch to share the return below with values outside the enumerators, such as a
    // cast from 22.
    case UnifiedEventType::unknown: break;
    }
    return QStringLiteral("Unknown event");
}
