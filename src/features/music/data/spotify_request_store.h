#pragma once

#include "features/music/data/song_request_store.h"
#include "features/music/domain/spotify_request_settings.h"
#include "features/music/domain/spotify_song_request.h"

// The Spotify request settings and history as stored.
using SpotifyRequestStoredState = SongRequestStoredState<SpotifyRequestSettings, SpotifySongRequest>;

// Keeps the Spotify request settings and history in
// "spotify_song_requests.json".
class SpotifyRequestStore : public SongRequestStore<SpotifyRequestSettings, SpotifySongRequest> {
public:
    static constexpr const char *fileName = "spotify_song_requests.json";

    explicit SpotifyRequestStore(QString directory, FileSaves *saves = nullptr);
};
