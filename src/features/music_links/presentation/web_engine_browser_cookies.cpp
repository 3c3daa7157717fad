#include "features/music_links/presentation/web_engine_browser_cookies.h"

#include "core/common/lumora_exception.h"
#include "ui/webview/webview_environment_bootstrap.h"

#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

WebEngineBrowserCookies::WebEngineBrowserCookies(QObject *parent) : QObject(parent) {}

QCoro::Task<void> WebEngineBrowserCookies::ensureReady()
{
    co_await WebviewEnvironmentBootstrap::ensureReady();
    attach();
    if (!_store)
        throw StateError(QStringLiteral("The browser environment is not available."));
}

void WebEngineBrowserCookies::attach()
{
    if (_store || !WebviewEnvironmentBootstrap::profile())
        return;
    _store = WebviewEnvironmentBootstrap::profile()->cookieStore();
    connect(_store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie &cookie) {
        _cookies.removeIf([&cookie](const QNetworkCookie &known) { return known.hasSameIdentifier(cookie); });
        _cookies.append(cookie);
    });
    connect(_store, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie &cookie) {
        _cookies.removeIf([&cookie](const QNetworkCookie &known) { return known.hasSameIdentifier(cookie); });
    });
    _store->loadAllCookies();
}

bool WebEngineBrowserCookies::appliesTo(const QNetworkCookie &cookie, const QUrl &origin)
{
    const QString host = origin.host().toLower();
    QString domain = cookie.domain().toLower();
    const bool hostOnly = !domain.startsWith(QLatin1Char('.'));
    if (!hostOnly)
        domain.remove(0, 1);
    if (domain.isEmpty())
        return false;
    const bool matches = host == domain || (!hostOnly && host.endsWith(QLatin1Char('.') + domain));
    return matches && (!cookie.isSecure() || origin.scheme() == QStringLiteral("https"));
}

QCoro::Task<QStringList> WebEngineBrowserCookies::cookieNames(QUrl origin)
{
    co_await ensureReady();
    QStringList names;
    for (const QNetworkCookie &cookie : std::as_const(_cookies)) {
        if (appliesTo(cookie, origin))
            names.append(QString::fromUtf8(cookie.name()));
    }
    co_return names;
}

QCoro::Task<void> WebEngineBrowserCookies::deleteCookie(QString name, QUrl origin)
{
    co_await ensureReady();
    const QList<QNetworkCookie> cookies = _cookies;
    for (const QNetworkCookie &cookie : cookies) {
        if (QString::fromUtf8(cookie.name()) == name && appliesTo(cookie, origin)) {
            _store->deleteCookie(cookie, origin);
            _cookies.removeIf([&cookie](const QNetworkCookie &known) { return known.hasSameIdentifier(cookie); });
        }
    }
}

#include "moc_web_engine_browser_cookies.cpp"
