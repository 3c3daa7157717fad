#pragma once

#include <QString>

// The scripts the link player runs in its pages, filled in for one use.
// Every script that posts to the program carries the secret of the load it
// was made for; messages without it are dropped (see MusicLinkPageMessage).
class MusicLinkPageScripts {
public:
    // The marker the page's console line starts with when it is a message.
    static constexpr const char *messageMarker = "\u0001lumora-host-message:";

    MusicLinkPageScripts() = delete;

    // Document scripts (before the page's own code).
    static QString hostChannel();
    static QString hostedPageChannel(const QString &secret);
    static QString userAgentOverride(const QString &userAgent);
    static QString vkBootstrap(const QString &secret, bool paused, double volume);

    // Scripts run after the load.
    static QString youtubeBridge(const QString &secret);
    static QString youtubeSnapshot();
    static QString youtubeStabilize();
    static QString youtubeExpectedDuration(qint64 durationMs);
    static QString vkBridge(const QString &secret, const QString &requestedId, double volume, bool paused);
    static QString vkMetadata(const QString &requestedId);
    static QString vkSnapshot();
    static QString vkKick();
    static QString stop();
    static QString pause(const QString &provider, bool paused);
    static QString volume(const QString &provider, double volume, int percent);

    // A text written as a script literal.
    static QString literal(const QString &text);
};
