#pragma once

#include <QString>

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
};
