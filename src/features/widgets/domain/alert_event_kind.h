#pragma once

#include "core/common/enum_names.h"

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
