#include "features/music/data/spotify_request_store.h"

#include "features/music/data/music_json_file.h"

#include <QDir>

SpotifyRequestStore::SpotifyRequestStore(QString directory) : _directory(std::move(directory)) {}

QString SpotifyRequestStore::filePath() const { return QDir(_directory).filePath(QString::fromLatin1(fileName)); }

QCoro::Task<SpotifyRequestStoredState> SpotifyRequestStore::read() const
{
    co_return MusicJsonFile::readRequestFile<SpotifyRequestStoredState, SpotifyRequestSettings, SpotifySongRequest>(
        filePath(), historyLimit);
}

QCoro::Task<void> SpotifyRequestStore::write(QList<SpotifySongRequest> requests, SpotifyRequestSettings settings) const
{
    MusicJsonFile::writeRequestFile(filePath(), settings, requests, historyLimit);
    co_return;
}
