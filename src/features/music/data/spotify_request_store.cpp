#include "features/music/data/spotify_request_store.h"

SpotifyRequestStore::SpotifyRequestStore(QString directory) : SongRequestStore(std::move(directory), fileName) {}
