/*
 * Describes which addresses count as a request's own page and tests others against that
 * description. The two factories fill a list of exact origins, a list of https domains, and an
 * optional path and query; an unset path or query is not compared, while empty lists match
 * nothing. A test settles the site first, then the path and query, each brought to the same
 * encoded form that was used when the description was built. The same values go to the page
 * scripts as JSON, so both sides can apply one rule.
 */
#include "features/music_links/domain/music_link_own_pages.h"

namespace {

QString ownPagePath(const QUrl &address)
{
    const QString path = address.path(QUrl::FullyEncoded);
    return path.isEmpty() ? QStringLiteral("/") : path;
}

int ownPageHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

// The query is left unset, which contains() reads as any query. A mobile address without a usable
// origin is skipped, and duplicates are stored once.
MusicLinkOwnPages MusicLinkOwnPages::vk(const VkMusicSite &site, const QUrl &trackPage)
{
    MusicLinkOwnPages pages;
    for (const QUrl &mobile : {site.nationalMobile, site.internationalMobile}) {
        const QString origin = originOf(mobile);
        if (!origin.isEmpty() && !pages._origins.contains(origin))
            pages._origins.append(origin);
    }
    for (const QUrl &session : site.sessionOrigins) {
        const QString host = session.host().toLower();
        // Only the host is kept here, so a session origin's path or port plays no part in the
        // later match.
        if (session.scheme() == QStringLiteral("https") && !host.isEmpty() && !pages._domains.contains(host))
            pages._domains.append(host);
    }
    pages._path = ownPagePath(trackPage);
    return pages;
}

MusicLinkOwnPages MusicLinkOwnPages::page(const QUrl &address)
{
    MusicLinkOwnPages pages;
    const QString origin = originOf(address);
    // With no usable origin both lists stay empty, so contains() refuses every address even though
    // path and query are unset.
    if (origin.isEmpty())
        return pages;
    pages._origins = {origin};
    pages._path = ownPagePath(address);
    pages._query = canonicalQuery(address.query(QUrl::FullyEncoded));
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

// Walks the text once and rewrites only whole escapes. "a%2fb%26c%d0" becomes "a/b%26c%D0": 0x2F
// is decoded, 0x26 is a kept separator, and 0xD0 lies outside the printable range and only gets
// capitals.
QString MusicLinkOwnPages::canonicalQuery(const QString &encodedQuery)
{
    static const QString kept = QStringLiteral("%&=+;#");
    QString result;
    result.reserve(encodedQuery.size());
    for (qsizetype i = 0; i < encodedQuery.size(); ++i) {
        const QChar c = encodedQuery.at(i);
        // A percent sign without two hex digits after it is copied as it stands; the length test
        // also keeps the two lookups inside the text.
        if (c != QLatin1Char('%') || i + 2 >= encodedQuery.size() || ownPageHexDigit(encodedQuery.at(i + 1)) < 0
            || ownPageHexDigit(encodedQuery.at(i + 2)) < 0) {
            result.append(c);
            continue;
        }
        const int value = ownPageHexDigit(encodedQuery.at(i + 1)) * 16 + ownPageHexDigit(encodedQuery.at(i + 2));
        // Decoding a separator would change the meaning: "a%26b" is one item, "a&b" is two. Space
        // (0x20) is below the range and stays "%20".
        if (value >= 0x21 && value <= 0x7E && !kept.contains(QChar(value)))
            result.append(QChar(value));
        else
            result.append(QLatin1Char('%') + encodedQuery.mid(i + 1, 2).toUpper());
        // Skips the two digits; the loop's own step skips the percent sign.
        i += 2;
    }
    return result;
}

bool MusicLinkOwnPages::onSite(const QUrl &address) const
{
    const QString origin = originOf(address);
    if (origin.isEmpty())
        return false;
    if (_origins.contains(origin))
        return true;
    // The domain rule needs https and no explicit port; other combinations count only as an exact
    // origin above.
    if (address.scheme().toLower() != QStringLiteral("https") || address.port() != -1)
        return false;
    const QString host = address.host().toLower();
    for (const QString &domain : _domains) {
        // The added dot keeps the match on a label boundary: "m.vk.ru" belongs to "vk.ru",
        // "notvk.ru" does not.
        if (host == domain || host.endsWith(QLatin1Char('.') + domain))
            return true;
    }
    return false;
}

bool MusicLinkOwnPages::contains(const QUrl &address) const
{
    if (!onSite(address))
        return false;
    if (_path && ownPagePath(address) != *_path)
        return false;
    return !_query || canonicalQuery(address.query(QUrl::FullyEncoded)) == *_query;
}

Json MusicLinkOwnPages::toScriptJson() const
{
    Json origins = Json::array();
    for (const QString &origin : _origins)
        origins.push_back(toJsonString(origin));
    Json domains = Json::array();
    for (const QString &domain : _domains)
        domains.push_back(toJsonString(domain));
    // A null path or query tells the script that this part is not compared, unlike an empty text,
    // which must match.
    return Json{{"origins", origins},
                {"domains", domains},
                {"path", _path ? Json(toJsonString(*_path)) : Json(nullptr)},
                {"query", _query ? Json(toJsonString(*_query)) : Json(nullptr)}};
}
