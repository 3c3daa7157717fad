/*
 * Pairs each event kind with a text name by position, the first name belonging to the first
 * enumerator.
 */
#pragma once

#include "core/common/enum_names.h"

#include <QMetaType>

// The kinds of unified events. A stored type name that no value carries reads
// back as `unknown`.
enum class UnifiedEventType {
    chatMessage,
    follow,
    subscription,
    subscriptionEnd,
    giftSubscription,
    membership,
    gift,
    superChat,
    superSticker,
    cheer,
    raid,
    likeBatch,
    channelReward,
    userTimeout,
    userBan,
    moderatorAction,
    pinnedMessage,
    streamOnline,
    streamOffline,
    channelUpdate,
    platformEvent,
    unknown,
};

template <>
struct EnumNames<UnifiedEventType> {
    // The entry at index 1 is "follow" because UnifiedEventType::follow has the value 1. A new
    // kind goes into both lists at the same place, and the size of 22 grows with it: a size too
    // small does not compile, one too large leaves empty names at the end.
    static constexpr std::array<std::string_view, 22> names{
        "chatMessage",   "follow",          "subscription",  "subscriptionEnd", "giftSubscription", "membership",
        "gift",          "superChat",       "superSticker",  "cheer",           "raid",             "likeBatch",
        "channelReward", "userTimeout",     "userBan",       "moderatorAction", "pinnedMessage",    "streamOnline",
        "streamOffline", "channelUpdate",   "platformEvent", "unknown",
    };
};

Q_DECLARE_METATYPE(UnifiedEventType)
