#pragma once

#include "core/events/domain/normalized_platform_event.h"
#include "core/platform/domain/platform_connection.h"
#include "features/youtube/domain/youtube_records.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class YouTubeApi;
class YouTubeConnectionStateController;
class YouTubePollingScheduler;
class YouTubeSubscriberTracker;

// What the polling asks of the connector.
struct YouTubePollingCallbacks {
    std::function<PlatformConnection()> connection;
    std::function<bool()> chatActive;
    std::function<bool()> stopping;
    // A live chat recovery is pending: the refresh keeps the status and its
    // message and leaves the viewer poll to the recovery.
    std::function<bool()> recovering;
    std::function<QCoro::Task<void>(QString broadcastId)> broadcastEnded;
    std::function<QCoro::Task<void>(YouTubeBroadcastState state, bool becameLive)> broadcastState;
    std::function<void(const NormalizedPlatformEvent &)> emitEvent;
};

// Runs one viewer-state refresh or one subscriber refresh of the attached
// broadcast and turns the answer into connection updates and calls back
// into the connector. A refresh whose answer arrives after a stop or after
// another broadcast was attached changes nothing.
class YouTubeBackgroundPollingCoordinator {
public:
    static inline const QString liveChatUnavailableText = QStringLiteral(
        "YouTube has not made Live Chat available yet. Lumora will keep checking automatically. If it remains "
        "unavailable, enable Live Chat in YouTube Studio.");

    YouTubeBackgroundPollingCoordinator(YouTubeApi &api, YouTubeSubscriberTracker &tracker,
                                        YouTubePollingScheduler &scheduler, YouTubeConnectionStateController &state,
                                        YouTubePollingCallbacks callbacks);
    ~YouTubeBackgroundPollingCoordinator();

    QCoro::Task<void> refreshViewerState();
    QCoro::Task<void> refreshSubscribers();
    void resetLifecycle();
    bool wasLive(const QString &broadcastId) const;

private:
    YouTubeApi &_api;
    YouTubeSubscriberTracker &_tracker;
    YouTubePollingScheduler &_scheduler;
    YouTubeConnectionStateController &_state;
    YouTubePollingCallbacks _callbacks;
    std::optional<QString> _lastSeenBroadcastId;
    bool _wasLive = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
