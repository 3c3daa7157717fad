#pragma once

#include <QStringList>
#include <QUrl>

#include <QCoroTask>

// The cookies of the shared browser profile, as the VK session needs them.
class VkBrowserCookies {
public:
    virtual ~VkBrowserCookies() = default;
    // Completes once cookies can be read (the browser environment is ready).
    virtual QCoro::Task<void> ensureReady() = 0;
    // The names of the cookies sent to that origin; fails when they cannot be listed.
    virtual QCoro::Task<QStringList> cookieNames(QUrl origin) = 0;
    // Deletes the cookie of that name for that origin.
    virtual QCoro::Task<void> deleteCookie(QString name, QUrl origin) = 0;
};
