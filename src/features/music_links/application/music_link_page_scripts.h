#pragma once

#include "features/music_links/domain/music_link_own_pages.h"

#include <QString>

// The scripts the link player runs in its pages, filled in for one use.
// Scripts post to the program through the page channel, which stamps each
// text with the secret of the load it was made for; messages without it are
// dropped (see MusicLinkPageMessage). The channel is set up in the top
// document of the provider's own pages alone.
class MusicLinkPageScripts {
public:
    // The marker the page's console line starts with when it is a message.
    static constexpr const char *messageMarker = "\u0001lumora-host-message:";

    MusicLinkPageScripts() = delete;

    // Document scripts (before the page's own code).
    // The page channel, in top documents of `own` only, with `topScripts`
    // (document scripts) placed inside it: they alone post with `secret`.
    static QString hostChannel(const QString &secret, const MusicLinkOwnPages &own, const QString &topScripts);
    static QString hostedPageChannel();
    static QString userAgentOverride(const QString &userAgent);
    static QString vkBootstrap(bool paused, double volume);

    // Scripts run after the load.
    static QString youtubeBridge(const QString &secret);
    static QString youtubeSnapshot();
    static QString youtubeStabilize();
    static QString youtubeExpectedDuration(qint64 durationMs);
    // Runs only in a top document of `pageOrigin` ("scheme://host[:port]").
    static QString vkBridge(const QString &secret, const QString &pageOrigin, const QString &requestedId, double volume,
                            bool paused);
    static QString vkMetadata(const QString &requestedId);
    static QString vkSnapshot();
    static QString vkKick();
    static QString stop();
    static QString pause(const QString &provider, bool paused);
    static QString volume(const QString &provider, double volume, int percent);

    // A text written as a script literal.
    static QString literal(const QString &text);
};
