#pragma once

#include "features/music_links/domain/music_link_track.h"
#include "features/music/domain/song_request.h"

// A YouTube, VK Music or Yandex Music link requested from chat (or by the streamer).
using MusicLinkRequest = SongRequest<MusicLinkTrack>;
extern template class SongRequest<MusicLinkTrack>;
