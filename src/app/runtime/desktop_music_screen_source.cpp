/*
 * Answers the music screen's getters out of a parts object that keeps ownership of everything
 * returned.
 */
#include "app/runtime/desktop_music_screen_source.h"

#include "app/runtime/desktop_core_parts.h"
#include "features/apple_music/data/apple_music_api.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/yandex_music/application/yandex_music_connection_controller.h"

// The part is dereferenced without a check, so it must exist before the screen asks.
MusicRequestCoordinator &DesktopMusicScreenSource::musicRequests() const { return *_parts.musicRequests; }

MusicLinkRequestController &DesktopMusicScreenSource::musicLinkRequests() const { return *_parts.musicLinkRequests; }

// Yields null when the part was not created, so callers have to test the result.
YandexMusicConnectionController *DesktopMusicScreenSource::yandexMusicConnection() const
{
    return _parts.yandexMusicConnection.get();
}

AppleMusicApi *DesktopMusicScreenSource::appleMusicApi() const { return _parts.appleMusicApi.get(); }
