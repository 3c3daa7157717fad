#include "features/music_links/presentation/web_engine_music_link_backends.h"

#include "features/music_links/presentation/web_engine_music_link_web_view.h"
#include "ui/webview/webview_environment.h"

QCoro::Task<void> WebEngineMusicLinkBackends::ensureWebViewsReady() { return WebviewEnvironment::ensureReady(); }

MusicLinkWebView *WebEngineMusicLinkBackends::createWebView()
{
    return new WebEngineMusicLinkWebView(WebviewEnvironment::profile());
}

MusicLinkMediaPlayer *WebEngineMusicLinkBackends::createMediaPlayer() { return new MpvMusicLinkMediaPlayer(_media); }
