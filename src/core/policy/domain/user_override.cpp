/*
 * Builds one viewer's preferences and derives changed copies of them, leaving the original
 * untouched.
 */
#include "core/policy/domain/user_override.h"

UserOverride::UserOverride(StreamPlatform platform, QString platformUserId, std::optional<QString> customName,
                           std::optional<bool> ttsEnabled, std::optional<bool> widgetMessagesEnabled,
                           std::optional<bool> musicRequestsEnabled, std::optional<QString> voiceOverride)
    : _platform(platform), _platformUserId(std::move(platformUserId)), _customName(std::move(customName)),
      _ttsEnabled(ttsEnabled), _widgetMessagesEnabled(widgetMessagesEnabled),
      _musicRequestsEnabled(musicRequestsEnabled), _voiceOverride(std::move(voiceOverride))
{
}

UserOverride UserOverride::copyWith(const Changes &changes) const
{
    // value_or unwraps the outer optional alone. With ttsEnabled now false, an absent change keeps
    // false, a change holding true gives true, and a change holding an empty inner optional gives
    // an empty preference, which means the default again.
    return UserOverride(_platform, _platformUserId, changes.customName.value_or(_customName),
                        changes.ttsEnabled.value_or(_ttsEnabled),
                        changes.widgetMessagesEnabled.value_or(_widgetMessagesEnabled),
                        changes.musicRequestsEnabled.value_or(_musicRequestsEnabled),
                        changes.voiceOverride.value_or(_voiceOverride));
}
