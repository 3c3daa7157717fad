#include "features/music/data/spotify_request_store.h"

SpotifyRequestStore::SpotifyRequestStore(QString directory) : _file(std::move(directory), QString::fromLatin1(fileName))
{
}

QString SpotifyRequestStore::filePath() const { return _file.path(); }

QCoro::Task<SpotifyRequestStoredState> SpotifyRequestStore::read() const
{
    auto content = MusicRequestFile::read<SpotifyRequestSettings, SpotifySongRequest>(_file, historyLimit);
    SpotifyRequestStoredState state;
    state.settings = std::move(content.settings);
    state.history = std::move(content.history);
    state.skippedEntries = content.skippedEntries;
    co_return state;
}

QCoro::Task<void> SpotifyRequestStore::write(QList<SpotifySongRequest> requests, SpotifyRequestSettings settings) const
{
    Json json = MusicRequestFile::toJson(settings, requests, historyLimit);
    co_await _file.write(std::move(json));
}
