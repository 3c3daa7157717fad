#pragma once

#include "core/platform/domain/platform_connection.h"
#include "core/platform/domain/stream_platform.h"
#include "features/tiktok/domain/tiktok_automation.h"

#include <QMetaObject>

#include <QCoroTask>

#include <functional>
#include <optional>

class QObject;
class KickRuntimeController;
class TikTokRuntimeController;
class TwitchRuntimeController;
class YouTubeRuntimeController;

// What the connections screen and its cards need of the signed-in account's
// runtime, and nothing more: the four platform runtime controllers (every
// action goes through them), each platform's connection, the TikTok
// automation switch, the TikTok disconnect, and one change notification that
// covers all of these. PlatformConnectionsCoordinator implements it; the
// application controller may hand out the coordinator or forward to it.
class PlatformScreenFacade {
public:
    virtual ~PlatformScreenFacade() = default;

    virtual TwitchRuntimeController &twitchRuntime() const = 0;
    virtual YouTubeRuntimeController &youtubeRuntime() const = 0;
    virtual TikTokRuntimeController &tiktokRuntime() const = 0;
    virtual KickRuntimeController &kickRuntime() const = 0;

    // That platform's connection, or none when no connector serves it.
    virtual std::optional<PlatformConnection> connectionFor(StreamPlatform platform) const = 0;

    virtual TikTokAutomationSettings tiktokAutomationSettings() const = 0;
    virtual void setTikTokAutoConnectWhenAnotherPlatformGoesLive(bool enabled) = 0;
    // Never fails: a failure becomes the status message.
    virtual QCoro::Task<void> disconnectTikTokLive() = 0;

    // Calls `listener` after every change of anything above, until `context`
    // is destroyed or the returned connection is disconnected.
    virtual QMetaObject::Connection observeChanges(QObject *context, std::function<void()> listener) = 0;
};
