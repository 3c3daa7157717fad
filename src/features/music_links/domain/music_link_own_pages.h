#pragma once

#include "core/common/json.h"
#include "features/music_links/domain/vk_music_site.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The documents a link player page counts as its provider's own: only there
// do the program's page channel and bridges run, only their messages are
// heard and only to them may a pop-up take the page. Anything else the page
// comes to show (a pop-up's or a redirect's page) is a stranger.
class MusicLinkOwnPages {
public:
    MusicLinkOwnPages() = default;

    // VK's pages: the site's mobile origins, and https on the domains of its
    // session origins or their subdomains (VK's sign-in lives there too).
    static MusicLinkOwnPages vk(const VkMusicSite &site);
    // The one page a YouTube request loads (the hosted player page): its
    // origin and path, whatever the query.
    static MusicLinkOwnPages page(const QUrl &address);

    bool contains(const QUrl &address) const;
    // What the page scripts check the document's location against:
    // {"origins": [...], "domains": [...], "path": text or null}.
    Json toScriptJson() const;

    // "scheme://host[:port]" as a document's location.origin gives it.
    static QString originOf(const QUrl &address);

private:
    QStringList _origins;
    QStringList _domains;
    std::optional<QString> _path;
};
