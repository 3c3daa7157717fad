#pragma once

#include "features/music_links/domain/vk_music_site.h"

#include <QString>
#include <QUrl>

#include <optional>

// Finds the exact VK audio id ("<owner>_<audio>", the owner may be negative)
// in a posted link, so a VK request names the very recording that was linked.
class VkMusicTrackLocator {
public:
    // A trimmed provider item id that is a whole id (optionally prefixed
    // "audio") wins; otherwise the first "audio<id>" in the link, then in
    // its percent-decoded form. Case is ignored.
    static std::optional<QString> exactAudioId(const QString &url,
                                               const std::optional<QString> &providerItemId = std::nullopt);
    // The mobile audio page of one exact track: "/audio<id>" on the mobile
    // site of the source link's domain (the national one unless the link is
    // on the international domain), keeping the link's non-blank
    // "access_key" and "access_hash".
    static QUrl mobilePlaybackUri(const QString &audioId, const QString &sourceLink,
                                  const VkMusicSite &site = VkMusicSite());
};
