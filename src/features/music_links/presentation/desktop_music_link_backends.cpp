/*
 * Supplies web views and media players from what the constructor stored; both create methods
 * return raw pointers, which the caller must take over.
 */
#include "features/music_links/presentation/desktop_music_link_backends.h"

QCoro::Task<void> DesktopMusicLinkBackends::ensureWebViewsReady() { return _webViews.ensureReady(); }

MusicLinkWebView *DesktopMusicLinkBackends::createWebView() { return _webViews.create().release(); }

MusicLinkMediaPlayer *DesktopMusicLinkBackends::createMediaPlayer() { return new MpvMusicLinkMediaPlayer(_media); }
