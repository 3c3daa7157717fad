#pragma once

#include <QWidget>

#include <functional>

class MusicLinkRequestController;
class MusicRequestCoordinator;

// What the music screen works with: the account's song-request coordinator
// and link requests, and the pages of services that live in features of
// their own, built by the application on demand (each a new widget that the
// screen owns). A page without its builder shows a placeholder.
struct MusicScreenServices {
    MusicRequestCoordinator &coordinator;
    MusicLinkRequestController &linkRequests;
    std::function<QWidget *()> yandexMusicPage;
    std::function<QWidget *()> appleMusicPage;
    std::function<QWidget *()> spotifyPage;
    // The VK browser session card and the VK debug console of the VK page.
    std::function<QWidget *()> vkSessionCard;
    std::function<QWidget *()> vkDebugConsole;
};
