#include "features/youtube/data/youtube_polling_scheduler.h"

#include <array>

namespace {

using namespace std::chrono_literals;

const std::array<Clock::Duration, 3> reconnectDelays{5s, 15s, 30s};

} // namespace

YouTubePollingScheduler::YouTubePollingScheduler(Clock &clock) : _clock(clock) {}

YouTubePollingScheduler::~YouTubePollingScheduler() { *_alive = false; }

void YouTubePollingScheduler::startViewer(Run run, Clock::Duration interval)
{
    stopViewer();
    _viewerTimer = _clock.periodic(interval, [this, run] { runGuarded(run, _viewerRunning); });
}

void YouTubePollingScheduler::startSubscriber(Run run)
{
    stopSubscriber();
    _subscriberTimer = _clock.periodic(subscriberInterval, [this, run] { runGuarded(run, _subscriberRunning); });
}

QCoro::Task<void> YouTubePollingScheduler::runGuarded(Run run, bool &inProgress)
{
    if (inProgress)
        co_return;
    const std::shared_ptr<bool> alive = _alive;
    inProgress = true;
    try {
        co_await run();
    } catch (...) {
        // A poll never throws to its timer.
    }
    if (*alive)
        inProgress = false;
}

void YouTubePollingScheduler::stopAll()
{
    stopViewer();
    stopSubscriber();
    resetReconnect();
}

void YouTubePollingScheduler::resetReconnect()
{
    _reconnectTimer.reset();
    _reconnectAttempts = 0;
}

void YouTubePollingScheduler::startReconnect(Attempt attempt, MessageCallback onReconnecting,
                                             MessageCallback onExhausted, const QString &message)
{
    stopViewer();
    stopSubscriber();
    if (_reconnectTimer && _reconnectTimer->isActive())
        return; // the failure joins the schedule that runs
    if (onReconnecting)
        onReconnecting(message);
    scheduleReconnect(std::move(attempt), std::move(onExhausted), message);
}

void YouTubePollingScheduler::scheduleReconnect(Attempt attempt, MessageCallback onExhausted, QString message)
{
    if (_reconnectAttempts >= int(reconnectDelays.size())) {
        _reconnectTimer.reset();
        if (onExhausted)
            onExhausted(message);
        return;
    }
    const Clock::Duration delay = reconnectDelays[std::size_t(_reconnectAttempts)];
    ++_reconnectAttempts;
    _reconnectTimer = _clock.singleShot(delay, [this, attempt, onExhausted, message] {
        runAttempt(attempt, onExhausted, message);
    });
}

QCoro::Task<void> YouTubePollingScheduler::runAttempt(Attempt attempt, MessageCallback onExhausted, QString message)
{
    const std::shared_ptr<bool> alive = _alive;
    // Forgotten first: the timer that called us must not be destroyed under
    // its callback, so it is released on the next step.
    std::unique_ptr<ScheduledTimer> fired = std::move(_reconnectTimer);
    bool back = false;
    _attemptRunning = true;
    try {
        back = co_await attempt();
    } catch (...) {
        back = false;
    }
    if (!*alive)
        co_return;
    _attemptRunning = false;
    // A break reported while the attempt ran has scheduled a reconnect of
    // its own: after a success it starts a new schedule (the channel broke
    // again, so it must not be cancelled with the one that succeeded), after
    // a failure it already is the next attempt.
    const bool brokeMeanwhile = _reconnectTimer != nullptr;
    if (back && brokeMeanwhile)
        _reconnectAttempts = 1;
    else if (back)
        resetReconnect();
    else if (!brokeMeanwhile)
        scheduleReconnect(std::move(attempt), std::move(onExhausted), std::move(message));
}
