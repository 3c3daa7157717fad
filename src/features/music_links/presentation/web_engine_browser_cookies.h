#pragma once

#include "features/music_links/application/vk_browser_cookies.h"

#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>
#include <QString>

class QWebEngineCookieStore;

// The shared profile's cookies. The cookie store cannot be listed: what it
// reports through its added and removed signals is only what changes while
// this object listens, and its "load all" request brings back no cookie the
// engine keeps on disk from an earlier run. So the picture starts from the
// profile's own cookie file, read once (names, hosts, paths and flags,
// never values), and follows the store's signals from then on. Deleting
// goes through the store, which removes the cookie from the browser and
// from that file.
class WebEngineBrowserCookies final : public QObject, public VkBrowserCookies {
    Q_OBJECT

public:
    explicit WebEngineBrowserCookies(QObject *parent = nullptr);

    QCoro::Task<void> ensureReady() override;
    QCoro::Task<QStringList> cookieNames(QUrl origin) override;
    QCoro::Task<void> deleteCookie(QString name, QUrl origin) override;

    // Whether a cookie is sent to that origin (domain and secure flag).
    static bool appliesTo(const QNetworkCookie &cookie, const QUrl &origin);
    // The unexpired cookies in a profile's cookie file (the engine's
    // "Cookies" database), without their values; none when there is no
    // file. StateError "The browser's cookies could not be read." when the
    // file cannot be read (busy, damaged).
    static QList<QNetworkCookie> storedCookies(const QString &cookieFile);
    // The profile's cookie file under its persistent storage folder.
    static QString cookieFileIn(const QString &persistentStoragePath);

private:
    void attach();
    void remember(const QNetworkCookie &cookie);
    void forget(const QNetworkCookie &cookie);

    QPointer<QWebEngineCookieStore> _store;
    QList<QNetworkCookie> _cookies;
    bool _storedRead = false;
};
