#pragma once

#include "features/music_screen/application/music_screen_source.h"

class DesktopCoreParts;

// The music screen's view of the application controller's parts.
class DesktopMusicScreenSource final : public MusicScreenSource {
public:
    explicit DesktopMusicScreenSource(DesktopCoreParts &parts) : _parts(parts) {}

    MusicRequestCoordinator &musicRequests() const override;
    MusicLinkRequestController &musicLinkRequests() const override;
    YandexMusicConnectionController *yandexMusicConnection() const override;
    AppleMusicApi *appleMusicApi() const override;

private:
    DesktopCoreParts &_parts;
};
