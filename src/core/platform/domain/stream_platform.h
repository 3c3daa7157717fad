#pragma once

#include "core/common/enum_names.h"

#include <QMetaType>

// The platform of an event, a viewer or a connection. The declaration order
// is the order of every per-platform list (connections, settings).
enum class StreamPlatform { youtube, twitch, tiktok, kick };

template <>
struct EnumNames<StreamPlatform> {
    static constexpr std::array<std::string_view, 4> names{"youtube", "twitch", "tiktok", "kick"};
};

// "YouTube", "Twitch", "TikTok" or "Kick".
QString displayLabel(StreamPlatform platform);

Q_DECLARE_METATYPE(StreamPlatform)
