#pragma once

#include "core/platform/domain/platform_connection.h"

#include <optional>

// One change of a connector's state, as the Twitch, YouTube and TikTok
// connectors make them: a given value replaces the current one, an absent
// one keeps it, and a clear flag empties its fields whatever value is given
// (clearLiveSessionId drops the live session id and the stream start).
// Unlike PlatformConnection::copyWith it can clear the account name and set
// the stream start.
struct PlatformConnectionUpdate {
    std::optional<PlatformConnectionStatus> status = std::nullopt;
    std::optional<QString> accountName = std::nullopt;
    bool clearAccountName = false;
    std::optional<qint64> viewerCount = std::nullopt;
    std::optional<bool> viewerCountAvailable = std::nullopt;
    std::optional<QString> liveSessionId = std::nullopt;
    std::optional<UtcTime> streamStartedAt = std::nullopt;
    bool clearLiveSessionId = false;
    std::optional<QString> lastError = std::nullopt;
    bool clearLastError = false;

    // The connection after this change; the platform is kept.
    PlatformConnection appliedTo(const PlatformConnection &current) const;
};
