#pragma once

#include "features/yandex_music/data/yandex_music_endpoints.h"
#include "support/fake_yandex_music_service.h"

// The Yandex client's endpoints pointed at the fake service on 127.0.0.1,
// with the fake's client and stream-signing secrets.
inline YandexMusicEndpoints fakeYandexMusicEndpoints(const FakeYandexMusicService &service)
{
    YandexMusicEndpoints endpoints;
    endpoints.apiBaseUrl = service.apiBaseUrl();
    endpoints.oauthBaseUrl = service.oauthBaseUrl();
    endpoints.siteHost = QStringLiteral("music.yandex.ru");
    endpoints.clientId = QString::fromLatin1(FakeYandexMusicService::clientId);
    endpoints.clientSecret = QString::fromLatin1(FakeYandexMusicService::clientSecret);
    endpoints.streamSalt = QString::fromLatin1(FakeYandexMusicService::streamSalt);
    endpoints.loopbackHttpAllowed = true;
    return endpoints;
}
