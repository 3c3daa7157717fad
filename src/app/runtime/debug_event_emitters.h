#pragma once

#include "core/platform/domain/stream_platform.h"

#include <QString>

#include <QCoroTask>

#include <optional>

// Synthetic viewer traffic for the developer tabs: chat, gifts,
// subscriptions, follows and song requests handed to the account's running
// core as if a platform had delivered them. They take the real road
// (identity, policy, numbering, the bus, speech, the workspace, music
// requests) but are never de-duplicated, routed into a session or stored.
// Their platform event and user ids begin with "lumora-debug-" and their
// metadata holds "lumoraDebug": true. Each operation completes once every
// event it emitted has been processed; a failure of the road reaches the
// caller (a queue stops at its first failing request). Blank texts emit
// nothing.
class DebugEventEmitters {
public:
    virtual ~DebugEventEmitters() = default;

    // On Twitch a non-blank source name marks the message as shared chat
    // from that streamer's channel; elsewhere it is ignored.
    virtual QCoro::Task<void> emitDebugChat(StreamPlatform platform, QString text,
                                            std::optional<QString> twitchSharedSourceName = std::nullopt) = 0;
    // Twelve numbered chat messages of one viewer, one after another.
    virtual QCoro::Task<void> emitDebugTtsBurst(StreamPlatform platform) = 0;
    // One message with repeated letters, a punctuation run, a link, an
    // emote and an emoji, for the speech text processing.
    virtual QCoro::Task<void> emitDebugRichTtsSample(StreamPlatform platform) = 0;
    virtual QCoro::Task<void> emitDebugGift(StreamPlatform platform) = 0;
    virtual QCoro::Task<void> emitDebugSubscription(StreamPlatform platform) = 0;
    virtual QCoro::Task<void> emitDebugFollow(StreamPlatform platform) = 0;
    // The music requests' command, a blank and the request.
    virtual QCoro::Task<void> emitDebugMusicRequest(StreamPlatform platform, QString request,
                                                    std::optional<QString> userName = std::nullopt,
                                                    QString userSuffix = QStringLiteral("chat")) = 0;
    // Five requests of five viewers: Spotify search, YouTube, VK, Yandex, Spotify search.
    virtual QCoro::Task<void> emitDebugMusicMixedQueue() = 0;
    // Yandex, YouTube and a Spotify search, from three viewers.
    virtual QCoro::Task<void> emitDebugMusicYandexYouTubeSpotifyQueue() = 0;
};
