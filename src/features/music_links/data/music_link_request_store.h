#pragma once

#include "features/music/data/song_request_store.h"
#include "features/music_links/domain/music_link_request.h"
#include "features/music_links/domain/music_link_settings.h"

// The link settings and link requests as stored.
using MusicLinkStoredState = SongRequestStoredState<MusicLinkSettings, MusicLinkRequest>;

// Keeps the link settings and link requests in "music_link_requests.json".
class MusicLinkRequestStore : public SongRequestStore<MusicLinkSettings, MusicLinkRequest> {
public:
    static constexpr const char *fileName = "music_link_requests.json";

    explicit MusicLinkRequestStore(QString directory, FileSaves *saves = nullptr);
};
