#pragma once

#include "features/music_links/data/yandex_music_stream_source.h"

class YandexMusicClient;
class YandexMusicConnectionController;

// Gives the link player the Yandex Music account's stream addresses: the
// music-link side asks through its own small port, the Yandex Music client
// answers. A token is held while the account's connection says connected.
class YandexMusicStreamLink final : public YandexMusicStreamSource {
public:
    YandexMusicStreamLink(YandexMusicClient &client, const YandexMusicConnectionController &connection);

    QCoro::Task<PlaybackSource> playbackSource(QString trackId) override;
    bool hasToken() const override;

private:
    YandexMusicClient &_client;
    const YandexMusicConnectionController &_connection;
};
