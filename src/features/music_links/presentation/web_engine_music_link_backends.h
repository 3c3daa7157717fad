#pragma once

#include "features/music_links/application/music_link_media_player.h"
#include "features/music_links/data/mpv_music_link_media_player.h"

// The link player's real backends: Qt WebEngine pages on the shared web view
// environment and the program's libmpv player.
class WebEngineMusicLinkBackends final : public MusicLinkPlaybackBackends {
public:
    explicit WebEngineMusicLinkBackends(MpvMusicLinkMediaPlayer::Options media = {}) : _media(std::move(media)) {}

    QCoro::Task<void> ensureWebViewsReady() override;
    MusicLinkWebView *createWebView() override;
    MusicLinkMediaPlayer *createMediaPlayer() override;

private:
    MpvMusicLinkMediaPlayer::Options _media;
};
