#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The VK addresses the VK Music features work with. They are VK's own
// values; tests point them at a local fixture site.
struct VkMusicSite {
    // The mobile site on the national and the international domain, with scheme.
    QUrl nationalMobile{QStringLiteral("https://m.vk.ru")};
    QUrl internationalMobile{QStringLiteral("https://m.vk.com")};
    // A source link whose host ends with this plays on the international mobile site.
    QString internationalDomain = QStringLiteral("vk.com");
    // Where a VK browser session shows (its "remixsid…" cookies), in order.
    QList<QUrl> sessionOrigins{QUrl(QStringLiteral("https://vk.ru")), QUrl(QStringLiteral("https://vk.com"))};
    // Whose cookies a sign-out deletes, in order.
    QList<QUrl> signOutOrigins{QUrl(QStringLiteral("https://vk.ru")), QUrl(QStringLiteral("https://vk.com")),
                               QUrl(QStringLiteral("https://id.vk.com")), QUrl(QStringLiteral("https://oauth.vk.com"))};
    // The audio section the sign-in dialog opens.
    QUrl signInPage{QStringLiteral("https://vk.ru/audio")};
};
