#pragma once

#include "core/common/json.h"

#include <QString>

#include <optional>

// One message a page script handed to the program: {"type": "musicLink",
// "provider", "source", "event", …}. Any frame of a page can write one, so
// a message counts only when it carries the secret of the current load,
// which only the program's own scripts know. The VK exact-track bridge has
// a secret of its own: it runs in the top document alone, while the
// document secret also lives in every child frame's bootstrap, where a
// foreign frame might get at it.
struct MusicLinkPageMessage {
    static constexpr const char *youtubeBridgeSource = "lumora-youtube-bridge-v2";
    static constexpr const char *youtubeWrapperSource = "lumora-youtube-wrapper-v2";
    static constexpr const char *vkBootstrapSource = "lumora-vk-bootstrap-v6";
    static constexpr const char *vkBridgeSource = "lumora-vk-bridge-v10";

    QString provider;
    QString source; // empty when the message names none
    QString event;
    Json body;
    // Carried the VK bridge's own secret.
    bool fromVkBridge = false;

    // None unless the text is a JSON object of type "musicLink" carrying
    // `secret` or (when not empty) `vkBridgeSecret`; a missing provider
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
