#pragma once

#include <QString>
#include <QUrl>

// Where the Yandex Music client talks to and with which application
// credentials. The client id, client secret and stream-link salt are secrets
// of the build (CMake cache variables LUMORA_YANDEX_MUSIC_CLIENT_ID,
// LUMORA_YANDEX_MUSIC_CLIENT_SECRET, LUMORA_YANDEX_MUSIC_STREAM_SALT, empty by
// default); without them the sign-in is not offered.
struct YandexMusicEndpoints {
    QUrl apiBaseUrl;   // the music API, https
    QUrl oauthBaseUrl; // the OAuth service, https
    // The web site's host under its main country domain ("music.yandex.ru").
    QString siteHost;
    QString clientId;     // 32 lowercase hexadecimal characters
    QString clientSecret; // 32 lowercase hexadecimal characters
    QString streamSalt;   // 22 ASCII letters and digits
    // A token given by the build, used only while the store holds none.
    QString configuredToken;
    // Tests run the services on plain http on 127.0.0.1; never in a build.
    bool loopbackHttpAllowed = false;

    // The build's values.
    static YandexMusicEndpoints fromBuild();

    // The client id and secret are both set: the sign-in can run.
    bool signInConfigured() const { return !clientId.isEmpty() && !clientSecret.isEmpty(); }
    // The stream-link salt is set: signed stream links can be made.
    bool streamLinksConfigured() const { return !streamSalt.isEmpty(); }
    // "https://music.yandex.ru"
    QString siteAddress() const { return QStringLiteral("https://") + siteHost; }
    // True for https with a host, and for plain http to 127.0.0.1 when
    // loopbackHttpAllowed is set.
    bool isAllowedAddress(const QUrl &address) const;
};
