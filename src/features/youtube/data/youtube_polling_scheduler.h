#pragma once

#include "core/common/clock.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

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
    // A reconnect attempt has started and not yet ended.
    bool isAttemptRunning() const { return _attemptRunning; }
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
    bool _attemptRunning = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
