#pragma once

#include "core/common/json.h"

#include <QString>

#include <optional>

// One message a page script handed to the program: a stamp, one space and
// {"type": "musicLink", "provider", "source", "event", …}. Any frame of a
// page can write a console line, so a message counts only when its stamp is
// a secret of the current load. The page channel stamps the document secret
// and lives only in the top document of the provider's own page (no child
// frame, no stranger's page); it stamps the secret on the finished text, so
// no object of the page ever holds it. The VK exact-track bridge stamps a
// secret of its own, which no other script of the page knows.
struct MusicLinkPageMessage {
    static constexpr const char *youtubeBridgeSource = "lumora-youtube-bridge-v2";
    static constexpr const char *youtubeWrapperSource = "lumora-youtube-wrapper-v2";
    static constexpr const char *vkBootstrapSource = "lumora-vk-bootstrap-v6";
    static constexpr const char *vkBridgeSource = "lumora-vk-bridge-v10";

    QString provider;
    QString source; // empty when the message names none
    QString event;
    Json body;
    // Stamped with the VK bridge's own secret.
    bool fromVkBridge = false;

    // None unless the text is `secret` or (when not empty) `vkBridgeSecret`,
    // one space and a JSON object of type "musicLink"; a missing provider
    // becomes `defaultProvider`.
    static std::optional<MusicLinkPageMessage> parse(const QString &text, const QString &secret,
                                                     const QString &defaultProvider,
                                                     const QString &vkBridgeSecret = QString());

    // From the YouTube bridge or the hosted YouTube page.
    bool isTrustedYouTube() const;
    // From the VK exact-track bridge in the top document, proven by its
    // secret (the document bootstrap's and anything a frame relays are not
    // bound).
    bool isBoundVk() const;

    // The YouTube player state of a "state" message (-1 unstarted, 0 ended,
    // 1 playing, 2 paused, 3 buffering, 5 cued; a real is truncated); none
    // when the body's "state" is missing, not a number or outside -1..5.
    std::optional<qint64> playerState() const;
};
