#pragma once

#include "core/common/enum_names.h"

#include <QString>

#include <optional>

// The sixteen alert kinds, in their fixed order.
enum class AlertEventKind {
    tiktokGift,
    tiktokFollow,
    tiktokSubscription,
    twitchFollow,
    twitchSubscription,
    twitchGiftSubscription,
    twitchCheer,
    youtubeChannelSubscriber,
    youtubeMembership,
    youtubeGiftSubscription,
    youtubeSuperChat,
    youtubeSuperSticker,
    kickFollow,
    kickSubscription,
    kickGiftSubscription,
    kickKicks,
};

template <>
struct EnumNames<AlertEventKind> {
    static constexpr std::array<std::string_view, 16> names{
        "tiktokGift",        "tiktokFollow",          "tiktokSubscription",      "twitchFollow",
        "twitchSubscription", "twitchGiftSubscription", "twitchCheer",           "youtubeChannelSubscriber",
        "youtubeMembership", "youtubeGiftSubscription", "youtubeSuperChat",      "youtubeSuperSticker",
        "kickFollow",        "kickSubscription",      "kickGiftSubscription",    "kickKicks"};
};

class UnifiedEvent;
enum class StreamPlatform;
enum class UnifiedEventType;

// The platform and event type an alert kind answers to.
StreamPlatform alertEventKindPlatform(AlertEventKind kind);
UnifiedEventType alertEventKindEventType(AlertEventKind kind);
// The event's platform and type are the kind's; a YouTube membership also
// needs the metadata "youtubeLiveChatType" to be "newSponsorEvent".
bool alertEventKindMatches(AlertEventKind kind, const UnifiedEvent &event);
// The first kind, in declaration order, that the event matches.
std::optional<AlertEventKind> alertEventKindFor(const UnifiedEvent &event);
// The kind of a value name; FormatException "Unknown alert event kind "<name>"." otherwise.
AlertEventKind parseAlertEventKind(const QString &name);
// Whether the kind's alerts can be limited by an amount, and the English
// label of that limit in the alert editor.
bool alertEventKindSupportsMinimumAmount(AlertEventKind kind);
QString alertEventKindMinimumAmountLabel(AlertEventKind kind);
