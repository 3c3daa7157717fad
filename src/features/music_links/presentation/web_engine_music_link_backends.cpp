/*
 * Creates a new web view or media player on each call and returns it as a raw pointer.
 */
#include "features/music_links/presentation/web_engine_music_link_backends.h"

#include "features/music_links/presentation/web_engine_music_link_web_view.h"
#include "ui/webview/webview_environment_bootstrap.h"

QCoro::Task<void> WebEngineMusicLinkBackends::ensureWebViewsReady() { return WebviewEnvironmentBootstrap::ensureReady(); }

MusicLinkWebView *WebEngineMusicLinkBackends::createWebView()
{
    // Await ensureWebViewsReady() first: a view given a null profile throws in initialize().
    return new WebEngineMusicLinkWebView(WebviewEnvironmentBootstrap::profile());
}

MusicLinkMediaPlayer *WebEngineMusicLinkBackends::createMediaPlayer() { return new MpvMusicLinkMediaPlayer(_media); }
