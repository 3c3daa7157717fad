/*
 * Rewrites an https image address on one of the listed hosts into a call to the API's image proxy,
 * with the original address as the "url" query value, and hands back other input trimmed.
 */
#include "app/runtime/lumora_api_platform_media_url_resolver.h"

#include "core/common/url_path.h"

#include <QUrlQuery>

#include <array>

namespace {

// Twitch's static image host (emotes, avatars, badges) and YouTube's
// channel-image hosts.
constexpr std::array<QLatin1StringView, 3> fixedHosts{
    QLatin1StringView("static-cdn.jtvnw.net"),
    QLatin1StringView("yt3.ggpht.com"),
    QLatin1StringView("yt3.googleusercontent.com"),
};

// TikTok's content delivery domains: the domain itself or any subdomain.
constexpr std::array<QLatin1StringView, 2> tiktokDomains{
    QLatin1StringView("tiktokcdn.com"),
    QLatin1StringView("tiktokcdn-us.com"),
};

} // namespace

LumoraApiPlatformMediaUrlResolver::LumoraApiPlatformMediaUrlResolver(const QString &apiBaseUrl)
    : _baseUrl(withoutOneTrailingSlash(apiBaseUrl.trimmed()))
{
}

// Compares exactly, without changing case, so the caller lowers the host first, as resolve() does.
bool LumoraApiPlatformMediaUrlResolver::isProxiedHost(const QString &lowerCaseHost)
{
    for (const QLatin1StringView host : fixedHosts) {
        if (lowerCaseHost == host)
            return true;
    }
    for (const QLatin1StringView domain : tiktokDomains) {
        if (lowerCaseHost == domain)
            return true;
        // The character before the suffix must be a dot: "p16.tiktokcdn.com" has one at index 17 -
        // 13 - 1 = 3 and passes, while "mytiktokcdn.com" has a "y" there and does not.
        if (lowerCaseHost.endsWith(domain) && lowerCaseHost.size() > domain.size()
            && lowerCaseHost.at(lowerCaseHost.size() - domain.size() - 1) == QLatin1Char('.'))
            return true;
    }
    return false;
}

QString LumoraApiPlatformMediaUrlResolver::resolve(const QString &imageUrl) const
{
    const QString trimmed = imageUrl.trimmed();
    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative())
        return trimmed;
    if (parsed.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return trimmed;
    if (!isProxiedHost(parsed.host().toLower()))
        return trimmed;
    QUrl proxy(_baseUrl.toString() + QStringLiteral("/platform-media/image"));
    QUrlQuery query;
    // Encoding the whole address keeps it one value: an "&" in the image's own query becomes "%26"
    // and cannot start a second parameter of the proxy call.
    query.addQueryItem(QStringLiteral("url"),
                       QString::fromUtf8(QUrl::toPercentEncoding(parsed.toString(QUrl::FullyEncoded))));
    proxy.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return proxy.toString(QUrl::FullyEncoded);
}
