#pragma once

#include "core/common/enum_names.h"
#include "core/common/json.h"
#include "core/common/utc_time.h"

#include <QString>

#include <optional>

// What a remote moderator can ask the streamer's program to do, with the
// wire names the relay speaks.
enum class ModerationRelayCommandType {
    hideMessage,
    restoreMessage,
    markSpoiler,
    restoreSpoiler,
    markImportant,
    removeImportant,
    setStreamerImportantMessagesVisible,
    addBlacklistWord,
    updateBlacklistWord,
    removeBlacklistWord,
    skipTts,
    clearTtsQueue,
    setPin,
    clearPin,
    setUserTtsEnabled,
    setUserWidgetMessagesEnabled,
    setUserMusicRequestsEnabled,
    setUserVoiceOverride,
    renameUser,
    createStreamMarker,
    updateStreamMarker,
    deleteStreamMarker,
};

template<>
struct EnumNames<ModerationRelayCommandType> {
    static constexpr std::array<std::string_view, 22> names{
        "hideMessage",        "restoreMessage",       "markSpoiler",
        "restoreSpoiler",     "markImportant",        "removeImportant",
        "setStreamerImportantMessagesVisible",        "addBlacklistWord",
        "updateBlacklistWord", "removeBlacklistWord", "skipTts",
        "clearTtsQueue",      "setPin",               "clearPin",
        "setUserTtsEnabled",  "setUserWidgetMessagesEnabled",
        "setUserMusicRequestsEnabled",                "setUserVoiceOverride",
        "renameUser",         "createStreamMarker",   "updateStreamMarker",
        "deleteStreamMarker",
    };
};

// "hide_message" and the like; the relay's own names.
QString moderationRelayWireName(ModerationRelayCommandType type);
std::optional<ModerationRelayCommandType> moderationRelayCommandTypeFromWire(const QString &wireName);

struct ModerationRelayCommand {
    QString commandId;
    ModerationRelayCommandType type = ModerationRelayCommandType::hideMessage;
    Json payload = Json::object();
    UtcTime expiresAt;
    std::optional<QString> moderatorUserId; // trimmed, none when blank
    std::optional<QString> moderatorName;   // trimmed, none when blank

    // An expiry equal to now counts as expired.
    bool isExpired(UtcTime now) const { return expiresAt <= now; }
};

struct ModerationRelayCommandResult {
    bool ok = true;
    std::optional<QString> code;
    std::optional<QString> message;
};
