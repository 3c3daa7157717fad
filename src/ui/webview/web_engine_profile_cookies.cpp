/*
 * Keeps a list of the cookies a web profile holds, without their values. The constructor fills it
 * from the cookie database on disk, and follow() then keeps it current through the store's added
 * and removed signals. Construct it before the engine opens that database, and call follow() once
 * the profile exists. A failed read leaves the list empty and sets an error text, while following
 * still works.
 */
#include "ui/webview/web_engine_profile_cookies.h"

#include "core/common/lumora_exception.h"
#include "core/storage/database/sqlite_connection.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QWebEngineCookieStore>

namespace {

// The engine counts cookie times in microseconds since 1601-01-01 UTC.
constexpr qint64 engineEpochOffsetSeconds = 11644473600LL;

qint64 engineNow()
{
    // The Unix epoch, second 0, becomes 11644473600000000 here, the same scale as expires_utc.
    return (QDateTime::currentSecsSinceEpoch() + engineEpochOffsetSeconds) * 1000000LL;
}

} // namespace

WebEngineProfileCookies::WebEngineProfileCookies(const QString &persistentStoragePath, QObject *parent)
    : QObject(parent)
{
    try {
        _cookies = readCookieFile(cookieFileIn(persistentStoragePath));
    } catch (const std::exception &) {
        _readError = QString::fromLatin1(readFailureText);
    }
}

void WebEngineProfileCookies::follow(QWebEngineCookieStore &store)
{
    // Connected before the load request below, so the cookies it reports reach remember().
    connect(&store, &QWebEngineCookieStore::cookieAdded, this, &WebEngineProfileCookies::remember);
    connect(&store, &QWebEngineCookieStore::cookieRemoved, this, &WebEngineProfileCookies::forget);
    // Where the engine answers it, the store's own listing joins the picture.
    store.loadAllCookies();
}

void WebEngineProfileCookies::remember(const QNetworkCookie &cookie)
{
    // An entry with the same name, domain and path is dropped first, so a cookie added twice is
    // listed once.
    forget(cookie);
    _cookies.append(cookie);
}

void WebEngineProfileCookies::forget(const QNetworkCookie &cookie)
{
    _cookies.removeIf([&cookie](const QNetworkCookie &known) { return known.hasSameIdentifier(cookie); });
}

QString WebEngineProfileCookies::cookieFileIn(const QString &persistentStoragePath)
{
    // Newer engines keep it under "Network".
    const QDir storage(persistentStoragePath);
    const QString network = storage.filePath(QStringLiteral("Network/Cookies"));
    return QFileInfo::exists(network) ? network : storage.filePath(QStringLiteral("Cookies"));
}

QList<QNetworkCookie> WebEngineProfileCookies::readCookieFile(const QString &cookieFile)
{
    if (!QFileInfo::exists(cookieFile))
        return {};
    QList<QNetworkCookie> cookies;
    try {
        // Read once at start, on this thread: never wait long for the file.
        SqliteOptions options;
        options.busyTimeoutMs = 250;
        options.settingAttempts = 1;
        SqliteConnection file(cookieFile, SqliteConnection::Mode::readOnly, options);
        const SqliteRows rows =
            file.select(QStringLiteral("SELECT host_key, name, path, is_secure, is_httponly, expires_utc FROM cookies"));
        const qint64 now = engineNow();
        for (const SqliteRow &row : rows) {
            // Zero means no expiry date, so such a cookie is kept; another time at or before now
            // is skipped.
            const qint64 expires = row.integer(u"expires_utc");
            if (expires != 0 && expires <= now)
                continue;
            // Only the name is given, so the value stays empty; the query does not even select it.
            QNetworkCookie cookie(row.text(u"name").toUtf8());
            cookie.setDomain(row.text(u"host_key"));
            cookie.setPath(row.text(u"path"));
            cookie.setSecure(row.integer(u"is_secure") != 0);
            cookie.setHttpOnly(row.integer(u"is_httponly") != 0);
            cookies.append(cookie);
        }
    } catch (const std::exception &) {
        // A failure while opening or reading ends as this one StateError, and the cookies gathered
        // so far are dropped.
        throw StateError(QString::fromLatin1(readFailureText));
    }
    return cookies;
}

#include "moc_web_engine_profile_cookies.cpp"
