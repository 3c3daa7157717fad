#pragma once

#include "core/common/enum_names.h"
#include "core/common/json.h"

#include <optional>

// Which video-service links count: only its music site, or all of its sites.
enum class YouTubeLinkPolicy { musicOnly, allYouTube };

template <>
struct EnumNames<YouTubeLinkPolicy> {
    static constexpr std::array<std::string_view, 2> names{"musicOnly", "allYouTube"};
};

// What link requests are accepted. Kept under "settings" in
// "music_link_requests.json"; fromJson never fails (booleans default to
// true, the policy to allYouTube).
class MusicLinkSettings {
public:
    struct Changes {
        std::optional<bool> enabled = std::nullopt;
        std::optional<bool> allowYouTube = std::nullopt;
        std::optional<YouTubeLinkPolicy> youtubeLinkPolicy = std::nullopt;
        std::optional<bool> allowVk = std::nullopt;
        std::optional<bool> allowYandex = std::nullopt;
    };

    MusicLinkSettings() = default;

    static MusicLinkSettings fromJson(const Json &json);
    Json toJson() const;
    MusicLinkSettings copyWith(const Changes &changes) const;

    // Whether some link provider is allowed at all.
    bool allowsAnyProvider() const { return _allowYouTube || _allowVk || _allowYandex; }

    bool enabled() const { return _enabled; }
    bool allowYouTube() const { return _allowYouTube; }
    YouTubeLinkPolicy youtubeLinkPolicy() const { return _youtubeLinkPolicy; }
    bool allowVk() const { return _allowVk; }
    bool allowYandex() const { return _allowYandex; }

private:
    bool _enabled = true;
    bool _allowYouTube = true;
    YouTubeLinkPolicy _youtubeLinkPolicy = YouTubeLinkPolicy::allYouTube;
    bool _allowVk = true;
    bool _allowYandex = true;
};
