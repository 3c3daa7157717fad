#include "core/config/moderator_web_configuration.h"

#include "core/common/lumora_exception.h"
#include "core/common/url_path.h"

namespace {

bool isLoopbackHttp(const QUrl &url)
{
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1")
           || host == QLatin1String("::1");
}

QUrl parseAbsolute(const QString &text, const QString &failure)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw FormatException(failure);
    return url;
}

} // namespace

QUrl ModeratorWebConfiguration::resolve(const QString &apiBaseUrl, const QString &moderatorWebBaseUrl,
                                        bool isProduction)
{
    const QString moderator = moderatorWebBaseUrl.trimmed();
    if (!moderator.isEmpty()) {
        QUrl url = parseAbsolute(moderator, QStringLiteral("Moderator Web URL must be an absolute URL."));
        // Only a query or fragment with something in it is refused: a bare
        // "?" or "#" carries nothing and is dropped.
        if (!url.query().isEmpty() || !url.fragment().isEmpty())
            throw FormatException(QStringLiteral("Moderator Web URL must not contain query parameters or fragments."));
        url.setQuery(QString());
        url.setFragment(QString());
        if (isProduction && url.scheme() != QLatin1String("https"))
            throw FormatException(QStringLiteral("Moderator Web must use HTTPS in production."));
        if (!isProduction && url.scheme() != QLatin1String("https") && !isLoopbackHttp(url))
            throw FormatException(QStringLiteral("Development Moderator Web must use HTTPS or loopback HTTP."));
        url.setPath(url.path() == QLatin1String("/") ? QString() : withoutOneTrailingSlash(url.path()));
        return url;
    }
    if (isProduction)
        throw StateError(QStringLiteral("LUMORA_MODERATOR_WEB_BASE_URL is required in production."));
    QUrl url = parseAbsolute(apiBaseUrl.trimmed(), QStringLiteral("LUMORA_API_BASE_URL must be an absolute URL."));
    if (url.scheme() != QLatin1String("https") && !isLoopbackHttp(url))
        throw FormatException(QStringLiteral("Development API must use HTTPS or loopback HTTP."));
    url.setPath(withoutOneTrailingSlash(url.path()) + QStringLiteral("/moderator"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QUrl ModeratorWebConfiguration::invitationUri(const QUrl &webBase, const QString &token)
{
    const QString code = token.trimmed();
    if (code.isEmpty())
        throw FormatException(QStringLiteral("Moderator invitation token is empty."));
    QUrl url = webBase;
    url.setPath(withoutOneTrailingSlash(url.path()) + QStringLiteral("/join"));
    url.setQuery(QString());
    // Query encoding: a blank becomes "+", every reserved character is escaped.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(code).replace("%20", "+"));
    url.setFragment(QStringLiteral("code=") + encoded, QUrl::StrictMode);
    return url;
}
