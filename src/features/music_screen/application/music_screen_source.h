#pragma once

class AppleMusicApi;
class MusicLinkRequestController;
class MusicRequestCoordinator;
class YandexMusicConnectionController;
class YandexMusicClient;

// What the music screen reads of the signed-in account (the application
// controller implements it): the song-request coordinator, the link
// requests, the Yandex Music sign-in and the Apple Music player's API; the
// last three are none where the account has no such side (screen tests).
class MusicScreenSource {
public:
    virtual ~MusicScreenSource() = default;

    virtual MusicRequestCoordinator &musicRequests() const = 0;
    virtual MusicLinkRequestController &musicLinkRequests() const = 0;
    virtual YandexMusicConnectionController *yandexMusicConnection() const = 0;
    virtual AppleMusicApi *appleMusicApi() const = 0;
};
