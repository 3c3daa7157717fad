/*
 * Answers cookie questions from the environment's picture of the profile instead of querying the
 * engine's store. Each operation awaits ensureReady(), takes the picture and filters it with
 * appliesTo(); failures surface as StateError from picture().
 */
#include "features/music_links/presentation/web_engine_browser_cookies.h"

#include "core/common/lumora_exception.h"
#include "ui/webview/web_engine_profile_cookies.h"
#include "ui/webview/webview_environment_bootstrap.h"

#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

WebEngineBrowserCookies::WebEngineBrowserCookies(QObject *parent) : QObject(parent) {}

QCoro::Task<void> WebEngineBrowserCookies::ensureReady()
{
    co_await WebviewEnvironmentBootstrap::ensureReady();
    // Called for its checks alone: it throws when the picture is missing or unreadable.
    picture();
}

WebEngineProfileCookies &WebEngineBrowserCookies::picture() const
{
    WebEngineProfileCookies *cookies = WebviewEnvironmentBootstrap::profileCookies();
    if (!cookies || !WebviewEnvironmentBootstrap::profile())
        throw StateError(QStringLiteral("The browser environment is not available."));
    if (cookies->readError())
        throw StateError(*cookies->readError());
    return *cookies;
}

// A leading dot opens a cookie to subdomains: ".example.com" applies to "example.com" and
// "m.example.com", but not to "notexample.com", because the dot is put back before the suffix
// test. Without the dot only the exact host matches. Path and expiry are not considered.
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
    for (const QNetworkCookie &cookie : picture().cookies()) {
        if (appliesTo(cookie, origin))
            names.append(QString::fromUtf8(cookie.name()));
    }
    co_return names;
}

QCoro::Task<void> WebEngineBrowserCookies::deleteCookie(QString name, QUrl origin)
{
    co_await ensureReady();
    WebEngineProfileCookies &cookies = picture();
    QWebEngineCookieStore *store = WebviewEnvironmentBootstrap::profile()->cookieStore();
    // A list of its own, since forget() may change the picture during the loop.
    const QList<QNetworkCookie> known = cookies.cookies();
    for (const QNetworkCookie &cookie : known) {
        // The loop goes on after a match, as one name can exist under several domains.
        if (QString::fromUtf8(cookie.name()) == name && appliesTo(cookie, origin)) {
            store->deleteCookie(cookie, origin);
            // The store deletes asynchronously; this updates the picture without waiting for it.
            cookies.forget(cookie);
        }
    }
}

#include "moc_web_engine_browser_cookies.cpp"
