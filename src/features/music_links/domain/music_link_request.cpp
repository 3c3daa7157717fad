/*
 * Holds the one explicit instantiation of the template that the header declares extern.
 */
#include "features/music_links/domain/music_link_request.h"

#include "features/music/domain/song_request_definitions.h"

template class SongRequest<MusicLinkTrack>;
