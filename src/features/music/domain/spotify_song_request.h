#pragma once

#include "features/music/domain/song_request.h"
#include "features/music/domain/spotify_prototype_track.h"

// A Spotify track requested from chat (or by the streamer).
using SpotifySongRequest = SongRequest<SpotifyPrototypeTrack>;
extern template class SongRequest<SpotifyPrototypeTrack>;
