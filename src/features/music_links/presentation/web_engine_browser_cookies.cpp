#include "features/music_links/presentation/web_engine_browser_cookies.h"

#include "core/common/lumora_exception.h"
#include "core/storage/database/sqlite_connection.h"
#include "ui/webview/webview_environment_bootstrap.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <algorithm>

namespace {

// The engine counts cookie times in microseconds since 1601-01-01 UTC.
constexpr qint64 engineEpochOffsetSeconds = 11644473600LL;

qint64 engineNow()
{
    return (QDateTime::currentSecsSinceEpoch() + engineEpochOffsetSeconds) * 1000000LL;
}

} // namespace

WebEngineBrowserCookies::WebEngineBrowserCookies(QObject *parent) : QObject(parent) {}

QCoro::Task<void> WebEngineBrowserCookies::ensureReady()
{
    co_await WebviewEnvironmentBootstrap::ensureReady();
    attach();
    if (!_store)
        throw StateError(QStringLiteral("The browser environment is not available."));
    if (!_storedRead) {
        QWebEngineProfile *profile = WebviewEnvironmentBootstrap::profile();
        // Read after listening: a cookie that changes meanwhile is told by the store too.
        const QList<QNetworkCookie> stored = storedCookies(cookieFileIn(profile->persistentStoragePath()));
        _storedRead = true;
        for (const QNetworkCookie &cookie : stored) {
            const bool known = std::any_of(_cookies.cbegin(), _cookies.cend(),
                                           [&cookie](const QNetworkCookie &seen) { return seen.hasSameIdentifier(cookie); });
            if (!known)
                _cookies.append(cookie);
        }
    }
}

void WebEngineBrowserCookies::attach()
{
    if (_store || !WebviewEnvironmentBootstrap::profile())
        return;
    _store = WebviewEnvironmentBootstrap::profile()->cookieStore();
    connect(_store, &QWebEngineCookieStore::cookieAdded, this, &WebEngineBrowserCookies::remember);
    connect(_store, &QWebEngineCookieStore::cookieRemoved, this, &WebEngineBrowserCookies::forget);
    // Where the engine answers it, the store's own listing joins the picture.
    _store->loadAllCookies();
}

void WebEngineBrowserCookies::remember(const QNetworkCookie &cookie)
{
    forget(cookie);
    _cookies.append(cookie);
}

void WebEngineBrowserCookies::forget(const QNetworkCookie &cookie)
{
    _cookies.removeIf([&cookie](const QNetworkCookie &known) { return known.hasSameIdentifier(cookie); });
}

QString WebEngineBrowserCookies::cookieFileIn(const QString &persistentStoragePath)
{
    // Newer engines keep it under "Network".
    const QDir storage(persistentStoragePath);
    const QString network = storage.filePath(QStringLiteral("Network/Cookies"));
    return QFileInfo::exists(network) ? network : storage.filePath(QStringLiteral("Cookies"));
}

QList<QNetworkCookie> WebEngineBrowserCookies::storedCookies(const QString &cookieFile)
{
    if (!QFileInfo::exists(cookieFile))
        return {};
    QList<QNetworkCookie> cookies;
    try {
        // The engine holds the file: never wait long for it on this thread.
        SqliteOptions options;
        options.busyTimeoutMs = 250;
        options.settingAttempts = 1;
        SqliteConnection file(cookieFile, SqliteConnection::Mode::readOnly, options);
        const SqliteRows rows =
            file.select(QStringLiteral("SELECT host_key, name, path, is_secure, is_httponly, expires_utc FROM cookies"));
        const qint64 now = engineNow();
        for (const SqliteRow &row : rows) {
            const qint64 expires = row.integer(u"expires_utc");
            if (expires != 0 && expires <= now)
                continue;
            QNetworkCookie cookie(row.text(u"name").toUtf8());
            cookie.setDomain(row.text(u"host_key"));
            cookie.setPath(row.text(u"path"));
            cookie.setSecure(row.integer(u"is_secure") != 0);
            cookie.setHttpOnly(row.integer(u"is_httponly") != 0);
            cookies.append(cookie);
        }
    } catch (const std::exception &) {
        throw StateError(QStringLiteral("The browser's cookies could not be read."));
    }
    return cookies;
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
            forget(cookie);
        }
    }
}

#include "moc_web_engine_browser_cookies.cpp"
