#pragma once

#include "features/music_links/application/vk_browser_cookies.h"

#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QString>

class WebEngineProfileCookies;

// The shared profile's cookies, as the web view environment keeps their
// picture for the process (WebEngineProfileCookies: the profile's cookie
// file read before the engine opened it, then the store's signals).
// Deleting goes through the store, which removes the cookie from the
// browser and from that file.
class WebEngineBrowserCookies final : public QObject, public VkBrowserCookies {
    Q_OBJECT

public:
    explicit WebEngineBrowserCookies(QObject *parent = nullptr);

    QCoro::Task<void> ensureReady() override;
    QCoro::Task<QStringList> cookieNames(QUrl origin) override;
    QCoro::Task<void> deleteCookie(QString name, QUrl origin) override;

    // Whether a cookie is sent to that origin (domain and secure flag).
    static bool appliesTo(const QNetworkCookie &cookie, const QUrl &origin);

private:
    // The environment's picture; StateError when there is none or it could
    // not be read.
    WebEngineProfileCookies &picture() const;
};
