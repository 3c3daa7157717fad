/*
 * Provides the one instantiation that the header's extern template declaration relies on.
 */
#include "features/music/domain/spotify_song_request.h"

#include "features/music/domain/song_request_definitions.h"

template class SongRequest<SpotifyPrototypeTrack>;
