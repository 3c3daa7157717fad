#pragma once

#include "core/common/json.h"
#include "core/platform/domain/stream_platform.h"

#include <QString>

#include <optional>

// Who asked for a song; shared by the requests of every provider.
// `userKey` is the viewer's platform user key, "streamer" for the streamer.
struct SpotifySongRequester {
    QString userKey = QStringLiteral("unknown");
    QString displayName = QStringLiteral("Viewer");
    StreamPlatform platform = StreamPlatform::twitch;
    std::optional<QString> avatarUrl;

    // {"userKey", "displayName", "platform", "avatarUrl"}.
    Json toJson() const;
    // Missing names read as "unknown" / "Viewer", an unknown platform as
    // twitch; an avatar of another type than text or null throws FormatException.
    static SpotifySongRequester fromJson(const Json &json);
};
