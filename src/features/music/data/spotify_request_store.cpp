/*
 * Ties the shared request store to the Spotify file name.
 */
#include "features/music/data/spotify_request_store.h"

SpotifyRequestStore::SpotifyRequestStore(QString directory, FileSaves *saves)
    : SongRequestStore(std::move(directory), fileName, saves)
{
}
