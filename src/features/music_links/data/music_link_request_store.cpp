/*
 * Binds the shared request store to this feature's file name.
 */
#include "features/music_links/data/music_link_request_store.h"

MusicLinkRequestStore::MusicLinkRequestStore(QString directory, FileSaves *saves)
    : SongRequestStore(std::move(directory), fileName, saves)
{
}
