#pragma once

#include "core/common/json.h"
#include "features/music_links/domain/vk_music_site.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The one page that speaks for a link request: only there do the program's
// page channel and bridges run, only its messages are heard and only to it
// may a pop-up or a navigation take the view. Anything else the view comes
// to show, a stranger's page or another page of the provider's own site (a
// pop-up's, a redirect's, a pushed history entry's), is a stranger.
class MusicLinkOwnPages {
public:
    MusicLinkOwnPages() = default;

    // The request's own VK track page: the path of `trackPage` (whatever its
    // query) on the site's mobile origins, or over https on the domains of
    // its session origins or their subdomains.
    static MusicLinkOwnPages vk(const VkMusicSite &site, const QUrl &trackPage);
    // The one page a YouTube request loads (the hosted player page): its
    // exact address, query included.
    static MusicLinkOwnPages page(const QUrl &address);

    // Whether the address is the request's own page (a fragment aside).
    bool contains(const QUrl &address) const;
    // Whether the address is on the provider's site, whatever its page.
    bool onSite(const QUrl &address) const;
    // What the page scripts check the document's location against:
    // {"origins": [...], "domains": [...], "path": text or null,
    //  "query": text or null (in the form of `canonicalQuery`)}.
    Json toScriptJson() const;

    // "scheme://host[:port]" as a document's location.origin gives it.
    static QString originOf(const QUrl &address);
    // A query as compared: every percent escape of a printable character
    // that is not one of % & = + ; # decoded, the others in capitals; so a
    // browser's and this program's encodings of one query compare equal.
    static QString canonicalQuery(const QString &encodedQuery);

private:
    QStringList _origins;
    QStringList _domains;
    std::optional<QString> _path;
    std::optional<QString> _query;
};
