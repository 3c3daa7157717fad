#pragma once

#include "core/common/clock.h"
#include "core/events/domain/normalized_platform_event.h"
#include "core/platform/domain/platform_connection.h"
#include "features/youtube/domain/youtube_records.h"

#include <QCoroTask>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class YouTubeApi;
class YouTubeConnectionStateController;

// The YouTube connector's timers: the viewer-state poll, the subscriber poll
// (every 120 s) and the reconnect schedule after a live chat failure (at most
// three attempts, 5 s, 15 s and 30 s after the failure or the previous
// attempt). A timer's first tick comes one interval after it starts; a tick
// while the previous run of its kind is still going does nothing.
class YouTubePollingScheduler {
public:
    using Run = std::function<QCoro::Task<void>()>;
    using Attempt = std::function<QCoro::Task<bool>()>;
    using MessageCallback = std::function<void(const QString &)>;

    static constexpr Clock::Duration subscriberInterval = std::chrono::seconds(120);

    explicit YouTubePollingScheduler(Clock &clock);
    ~YouTubePollingScheduler();

    void startViewer(Run run, Clock::Duration interval);
    void stopViewer() { _viewerTimer.reset(); }
    void startSubscriber(Run run);
    void stopSubscriber() { _subscriberTimer.reset(); }
    void stopAll();
    void startReconnect(Attempt attempt, MessageCallback onReconnecting, MessageCallback onExhausted,
                        const QString &message);
    void resetReconnect();

    bool isViewerPolling() const { return _viewerTimer != nullptr; }
    bool isSubscriberPolling() const { return _subscriberTimer != nullptr; }
    bool isReconnectPending() const { return _reconnectTimer != nullptr; }
    int reconnectAttempts() const { return _reconnectAttempts; }

private:
    void scheduleReconnect(Attempt attempt, MessageCallback onExhausted, QString message);
    QCoro::Task<void> runGuarded(Run run, bool &inProgress);
    QCoro::Task<void> runAttempt(Attempt attempt, MessageCallback onExhausted, QString message);

    Clock &_clock;
    std::unique_ptr<ScheduledTimer> _viewerTimer;
    std::unique_ptr<ScheduledTimer> _subscriberTimer;
    std::unique_ptr<ScheduledTimer> _reconnectTimer;
    int _reconnectAttempts = 0;
    bool _viewerRunning = false;
    bool _subscriberRunning = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Turns the channel's recent subscribers into follow events for those not
// seen before; the first poll only takes the baseline.
class YouTubeSubscriberTracker {
public:
    YouTubeSubscriberTracker(YouTubeApi &api, Clock &clock) : _api(api), _clock(clock) {}

    QCoro::Task<QList<NormalizedPlatformEvent>> poll(std::optional<QString> liveSessionId);
    void reset();

private:
    YouTubeApi &_api;
    Clock &_clock;
    QSet<QString> _seen;
    bool _primed = false;
};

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
