#pragma once

#include "features/music_links/application/vk_browser_cookies.h"

#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>

class QWebEngineCookieStore;

// The shared profile's cookies, mirrored from the cookie store's added and
// removed signals (the store itself cannot be listed).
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
    void attach();

    QPointer<QWebEngineCookieStore> _store;
    QList<QNetworkCookie> _cookies;
};
