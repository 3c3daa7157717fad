#pragma once

#include "features/music_links/application/music_link_media_player.h"
#include "features/music_links/application/music_link_web_view.h"
#include "features/music_links/data/mpv_music_link_media_player.h"

// The link player's real backends: the program's web pages (the web engine,
// loaded once the first one is wanted) and its libmpv player.
class DesktopMusicLinkBackends final : public MusicLinkPlaybackBackends {
public:
    explicit DesktopMusicLinkBackends(MusicLinkWebViews webViews, MpvMusicLinkMediaPlayer::Options media = {})
        : _webViews(std::move(webViews)), _media(std::move(media))
    {
    }

    QCoro::Task<void> ensureWebViewsReady() override;
    MusicLinkWebView *createWebView() override;
    MusicLinkMediaPlayer *createMediaPlayer() override;

private:
    MusicLinkWebViews _webViews;
    MpvMusicLinkMediaPlayer::Options _media;
};
