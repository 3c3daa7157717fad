/*
 * Adapts the Yandex Music client and its connection state to the stream source interface. Both are
 * held by reference and must outlive this object.
 */
#include "app/runtime/yandex_music_stream_link.h"

#include "features/yandex_music/application/yandex_music_connection_controller.h"
#include "features/yandex_music/data/yandex_music_client.h"

YandexMusicStreamLink::YandexMusicStreamLink(YandexMusicClient &client,
                                             const YandexMusicConnectionController &connection)
    : _client(client), _connection(connection)
{
}

QCoro::Task<YandexMusicStreamSource::PlaybackSource> YandexMusicStreamLink::playbackSource(QString trackId)
{
    const YandexMusicPlaybackSource source = co_await _client.getPlaybackSource(std::move(trackId));
    co_return PlaybackSource{source.url, source.preview};
}

bool YandexMusicStreamLink::hasToken() const
{
    // Asked afresh on each call, so the answer follows the connection without a copy kept here.
    return _connection.isConnected();
}
