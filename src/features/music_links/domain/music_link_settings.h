#pragma once

#include "core/common/enum_names.h"
#include "core/common/json.h"
#include "features/music_links/domain/music_link_track.h"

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

    // Whether a posted link is one this account takes: an http(s) address
    // of an allowed provider's host ("www." ignored). YouTube: its main,
    // mobile, music and short-link hosts (only the music host under
    // musicOnly); VK: its two domains, bare or with "m."/"music."; Yandex
    // Music: its site on any country domain, and only a link naming a track
    // ("…/track/<id>"). `enabled` is not looked at.
    bool acceptsUrl(const QString &url) const;
    // Whether the provider's switch is on.
    bool allowsProvider(MusicLinkProvider provider) const;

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
