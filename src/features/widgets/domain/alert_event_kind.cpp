/*
 * Maps each alert event kind to the platform and unified event type it stands for, and matches
 * incoming events against that pair. The lookup from event to kind runs the match test over the
 * enum's values, and the match test draws on the two mapping switches, so those switches decide
 * which alert an event can raise. Separate helpers parse a stored name and tell whether a kind has
 * a minimum amount and how to label it. The functions keep no state between calls.
 */
#include "features/widgets/domain/alert_event_kind.h"

#include "core/events/domain/unified_event.h"
#include "core/common/lumora_exception.h"

StreamPlatform alertEventKindPlatform(AlertEventKind kind)
{
    switch (kind) {
    case AlertEventKind::tiktokGift:
    case AlertEventKind::tiktokFollow:
    case AlertEventKind::tiktokSubscription: return StreamPlatform::tiktok;
    case AlertEventKind::twitchFollow:
    case AlertEventKind::twitchSubscription:
    case AlertEventKind::twitchGiftSubscription:
    case AlertEventKind::twitchCheer: return StreamPlatform::twitch;
    case AlertEventKind::youtubeChannelSubscriber:
    case AlertEventKind::youtubeMembership:
    case AlertEventKind::youtubeGiftSubscription:
    case AlertEventKind::youtubeSuperChat:
    case AlertEventKind::youtubeSuperSticker: return StreamPlatform::youtube;
    case AlertEventKind::kickFollow:
    case AlertEventKind::kickSubscription:
    case AlertEventKind::kickGiftSubscription:
    case AlertEventKind::kickKicks: return StreamPlatform::kick;
    }
    // Reached only by a value with no case above. The switch has no default, so compilers can warn
    // about an enumerator left out; a new kind needs a case here and in alertEventKindEventType,
    // or it would pair youtube with unknown.
    return StreamPlatform::youtube;
}

UnifiedEventType alertEventKindEventType(AlertEventKind kind)
{
    switch (kind) {
    case AlertEventKind::tiktokGift:
    // Kicks count as gifts, so (kick, gift) gives kickKicks while (tiktok, gift) gives tiktokGift;
    // the platform keeps them apart.
    case AlertEventKind::kickKicks: return UnifiedEventType::gift;
    case AlertEventKind::tiktokFollow:
    case AlertEventKind::twitchFollow:
    case AlertEventKind::kickFollow:
    case AlertEventKind::youtubeChannelSubscriber: return UnifiedEventType::follow;
    case AlertEventKind::tiktokSubscription:
    case AlertEventKind::twitchSubscription:
    case AlertEventKind::kickSubscription: return UnifiedEventType::subscription;
    case AlertEventKind::twitchGiftSubscription:
    case AlertEventKind::youtubeGiftSubscription:
    case AlertEventKind::kickGiftSubscription: return UnifiedEventType::giftSubscription;
    case AlertEventKind::twitchCheer: return UnifiedEventType::cheer;
    case AlertEventKind::youtubeMembership: return UnifiedEventType::membership;
    case AlertEventKind::youtubeSuperChat: return UnifiedEventType::superChat;
    case AlertEventKind::youtubeSuperSticker: return UnifiedEventType::superSticker;
    }
    return UnifiedEventType::unknown;
}

bool alertEventKindMatches(AlertEventKind kind, const UnifiedEvent &event)
{
    if (event.platform() != alertEventKindPlatform(kind) || event.type() != alertEventKindEventType(kind))
        return false;
    // For the other kinds platform and type are enough, as no two listed kinds share the same
    // pair.
    if (kind != AlertEventKind::youtubeMembership)
        return true;
    const Json &metadata = event.metadata();
    // Metadata that is not an object takes the same path as a missing key and ends in false. The
    // is_string check must stay ahead of get_ref, which throws on a type mismatch.
    const auto chatType = metadata.is_object() ? metadata.find("youtubeLiveChatType") : metadata.end();
    return chatType != metadata.end() && chatType->is_string()
           && chatType->get_ref<const std::string &>() == "newSponsorEvent";
}

// Returns the first match, or nullopt when none fits, as for a YouTube membership event whose chat
// type is not newSponsorEvent.
std::optional<AlertEventKind> alertEventKindFor(const UnifiedEvent &event)
{
    for (const AlertEventKind kind : enumValues<AlertEventKind>()) {
        if (alertEventKindMatches(kind, event))
            return kind;
    }
    return std::nullopt;
}

AlertEventKind parseAlertEventKind(const QString &name)
{
    const std::optional<AlertEventKind> kind = fromName<AlertEventKind>(name);
    if (!kind)
        throw FormatException(QStringLiteral("Unknown alert event kind \"%1\".").arg(name));
    return *kind;
}

bool alertEventKindSupportsMinimumAmount(AlertEventKind kind)
{
    switch (kind) {
    case AlertEventKind::tiktokGift:
    case AlertEventKind::twitchGiftSubscription:
    case AlertEventKind::twitchCheer:
    case AlertEventKind::youtubeGiftSubscription:
    case AlertEventKind::youtubeSuperChat:
    case AlertEventKind::youtubeSuperSticker:
    case AlertEventKind::kickGiftSubscription:
    case AlertEventKind::kickKicks: return true;
    // A new kind lands here without a compiler warning; one with an amount needs a case here and
    // in alertEventKindMinimumAmountLabel.
    default: return false;
    }
}

QString alertEventKindMinimumAmountLabel(AlertEventKind kind)
{
    switch (kind) {
    case AlertEventKind::tiktokGift: return QStringLiteral("Minimum coins");
    case AlertEventKind::twitchGiftSubscription:
    case AlertEventKind::youtubeGiftSubscription:
    case AlertEventKind::kickGiftSubscription: return QStringLiteral("Minimum gifted subscriptions");
    case AlertEventKind::twitchCheer: return QStringLiteral("Minimum Bits");
    case AlertEventKind::youtubeSuperChat:
    case AlertEventKind::youtubeSuperSticker: return QStringLiteral("Minimum native amount");
    case AlertEventKind::kickKicks: return QStringLiteral("Minimum KICKs");
    default: return QStringLiteral("Minimum amount");
    }
}
