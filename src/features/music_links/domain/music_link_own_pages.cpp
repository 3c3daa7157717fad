#include "features/music_links/domain/music_link_own_pages.h"

MusicLinkOwnPages MusicLinkOwnPages::vk(const VkMusicSite &site)
{
    MusicLinkOwnPages pages;
    for (const QUrl &mobile : {site.nationalMobile, site.internationalMobile}) {
        const QString origin = originOf(mobile);
        if (!origin.isEmpty() && !pages._origins.contains(origin))
            pages._origins.append(origin);
    }
    for (const QUrl &session : site.sessionOrigins) {
        const QString host = session.host().toLower();
        if (session.scheme() == QStringLiteral("https") && !host.isEmpty() && !pages._domains.contains(host))
            pages._domains.append(host);
    }
    return pages;
}

MusicLinkOwnPages MusicLinkOwnPages::page(const QUrl &address)
{
    MusicLinkOwnPages pages;
    const QString origin = originOf(address);
    if (origin.isEmpty())
        return pages;
    pages._origins = {origin};
    pages._path = address.path(QUrl::FullyEncoded).isEmpty() ? QStringLiteral("/") : address.path(QUrl::FullyEncoded);
    return pages;
}

QString MusicLinkOwnPages::originOf(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")))
        return {};
    return address.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::FullyEncoded)
        .toLower();
}

bool MusicLinkOwnPages::contains(const QUrl &address) const
{
    const QString origin = originOf(address);
    if (origin.isEmpty())
        return false;
    if (_path) {
        const QString path = address.path(QUrl::FullyEncoded).isEmpty() ? QStringLiteral("/") : address.path(QUrl::FullyEncoded);
        if (path != *_path)
            return false;
    }
    if (_origins.contains(origin))
        return true;
    if (address.scheme().toLower() != QStringLiteral("https") || address.port() != -1)
        return false;
    const QString host = address.host().toLower();
    for (const QString &domain : _domains) {
        if (host == domain || host.endsWith(QLatin1Char('.') + domain))
            return true;
    }
    return false;
}

Json MusicLinkOwnPages::toScriptJson() const
{
    Json origins = Json::array();
    for (const QString &origin : _origins)
        origins.push_back(toJsonString(origin));
    Json domains = Json::array();
    for (const QString &domain : _domains)
        domains.push_back(toJsonString(domain));
    return Json{{"origins", origins}, {"domains", domains}, {"path", _path ? Json(toJsonString(*_path)) : Json(nullptr)}};
}
