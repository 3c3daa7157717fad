#pragma once

#include "core/common/json.h"
#include "core/events/domain/platform_user.h"

#include <optional>

// Turns the viewer of a TikTok event payload (or of one room-ranking entry)
// into a PlatformUser: a stable id, a display name, an avatar, roles, and
// badges with levels. TikTok's user objects arrive with camelCase, snake_case
// and other key forms; all of them are read. Never throws on odd input.
class TikTokPlatformUserNormalizer {
public:
    // Without any identifying field, the result is `fallback`, else the
    // built-in TikTok broadcaster (id "tiktok", name "TikTok").
    PlatformUser normalize(const Json &payload, const std::optional<PlatformUser> &fallback = std::nullopt) const;

    static PlatformUser builtInFallback();
    // The id text of a value: text, a number's decimal text, a map's "value",
    // "valueString" or "stringValue", or a {"low", "high"} 64-bit number.
    static std::optional<QString> stringish(const Json &value);
};
