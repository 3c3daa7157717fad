/*
 * Gives the music screen access to the request controllers and the two music service objects
 * without owning any of them. The getters are const yet return mutable objects, because only the
 * adapter itself stays unchanged.
 */
#pragma once

#include "features/music_screen/application/music_screen_source.h"

// The music screen's view of the application controller's music parts.
class DesktopMusicScreenSource final : public MusicScreenSource {
public:
    // Both references are required, while either pointer may be null and is passed on as it is.
    DesktopMusicScreenSource(MusicRequestCoordinator &coordinator, MusicLinkRequestController &links,
                             YandexMusicConnectionController *yandex, AppleMusicApi *apple)
        : _coordinator(coordinator), _links(links), _yandex(yandex), _apple(apple)
    {
    }

    MusicRequestCoordinator &musicRequests() const override { return _coordinator; }
    MusicLinkRequestController &musicLinkRequests() const override { return _links; }
    YandexMusicConnectionController *yandexMusicConnection() const override { return _yandex; }
    AppleMusicApi *appleMusicApi() const override { return _apple; }

private:
    MusicRequestCoordinator &_coordinator;
    MusicLinkRequestController &_links;
    YandexMusicConnectionController *_yandex;
    AppleMusicApi *_apple;
};
