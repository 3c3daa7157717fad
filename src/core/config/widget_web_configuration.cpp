#include "core/config/widget_web_configuration.h"

#include "core/common/url_path.h"

namespace {

bool allowedScheme(const QUrl &url, bool isProduction)
{
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (isProduction || url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1");
}

// A parsed address with an authority, an allowed scheme and no user
// information, query or fragment; else the refusal.
QUrl checkedBase(const QString &text, bool isProduction)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery()
        || url.hasFragment() || !allowedScheme(url, isProduction))
        throw WidgetWebConfigurationException();
    return url;
}

} // namespace

QUrl WidgetWebConfiguration::resolve(const QString &apiBaseUrl, const QString &widgetWebBaseUrl,
                                     bool isProduction)
{
    const QString widget = widgetWebBaseUrl.trimmed();
    const QString api = apiBaseUrl.trimmed();
    if (!widget.isEmpty()) {
        QUrl url = checkedBase(widget, isProduction);
        const QString path = url.path();
        if (!path.isEmpty() && path != QLatin1String("/"))
            return url;
        const QUrl apiUrl(api, QUrl::StrictMode);
        const QString prefix = apiUrl.isValid() ? withoutOneTrailingSlash(apiUrl.path()) : QString();
        url.setPath(prefix + QStringLiteral("/widget"));
        return url;
    }
    if (isProduction)
        throw WidgetWebConfigurationException();
    QUrl url = checkedBase(api, false);
    url.setPath(withoutOneTrailingSlash(url.path()) + QStringLiteral("/widget"));
    return url;
}
