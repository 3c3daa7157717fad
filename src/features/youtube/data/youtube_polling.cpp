/*
 * Keeps the timed work of a YouTube connection going: the scheduler owns the timers, the
 * coordinator does one refresh per tick, and the tracker turns new subscribers into events. A
 * viewer refresh reads the broadcast state, updates the connection, calls back into the connector
 * and then restarts its own timer at a pace that fits the result. A live chat failure stops both
 * polls and starts a limited series of reconnect attempts. The scheduler and the coordinator each
 * share an alive flag with their suspended coroutines, which check it before touching members
 * again.
 */
#include "features/youtube/data/youtube_polling.h"

#include "core/events/domain/payloads/follow_payload.h"
#include "features/youtube/data/youtube_api.h"
#include "features/youtube/data/youtube_api_exception.h"
#include "features/youtube/data/youtube_connection_state_controller.h"

#include <array>

namespace {

using namespace std::chrono_literals;

// Indexed by the number of attempts already started; the array's size is also the attempt limit.
const std::array<Clock::Duration, 3> reconnectDelays{5s, 15s, 30s};

} // namespace

YouTubePollingScheduler::YouTubePollingScheduler(Clock &clock) : _clock(clock) {}

// Coroutines still suspended hold their own copy of the pointer, so they can read false here after
// the object is gone.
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

// The flag is a reference to a member of this scheduler, one for each kind of poll, so a slow
// viewer run doesn't hold back subscriber runs. It may be written after the await only while the
// scheduler lives.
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

// Clearing the count makes the next failure begin again at the 5 s delay.
void YouTubePollingScheduler::resetReconnect()
{
    _reconnectTimer.reset();
    _reconnectAttempts = 0;
}

void YouTubePollingScheduler::startReconnect(Attempt attempt, MessageCallback onReconnecting,
                                             MessageCallback onExhausted, const QString &message)
{
    // Both polls stop even when the failure only joins a running schedule, in which case
    // onReconnecting isn't called again.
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
    // Counts 0, 1 and 2 wait 5, 15 and 30 s; a fourth call finds the count at 3, schedules nothing
    // and reports exhaustion.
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
    try {
        back = co_await attempt();
    } catch (...) {
        back = false;
    }
    // The attempt may have led to this scheduler's destruction, so no member is touched before
    // this check.
    if (!*alive)
        co_return;
    if (back)
        resetReconnect();
    else
        scheduleReconnect(std::move(attempt), std::move(onExhausted), std::move(message));
}

QCoro::Task<QList<NormalizedPlatformEvent>> YouTubeSubscriberTracker::poll(std::optional<QString> liveSessionId)
{
    const QList<YouTubeRecentSubscriber> subscribers = co_await _api.recentSubscribers();
    QList<NormalizedPlatformEvent> events;
    // Existing subscribers are only remembered, so connecting doesn't announce them as new
    // follows.
    if (!_primed) {
        _seen.clear();
        for (const auto &subscriber : subscribers)
            _seen.insert(subscriber.subscriptionId);
        _primed = true;
        co_return events;
    }
    // Walked from the back, so events come out in the reverse of the order the API returned.
    for (auto it = subscribers.crbegin(); it != subscribers.crend(); ++it) {
        if (_seen.contains(it->subscriptionId))
            continue;
        _seen.insert(it->subscriptionId);
        PlatformUser user(StreamPlatform::youtube, it->channelId, it->displayName, it->avatarUrl,
                          {PlatformUserRole::viewer});
        // The event id is built from the subscription id, so the same subscription yields the same
        // id even after a reset. The current time stands in when no subscription time is given.
        events.append(NormalizedPlatformEvent(
            UnifiedEventType::follow, StreamPlatform::youtube, QStringLiteral("youtube-subscription:") + it->subscriptionId,
            liveSessionId, it->subscribedAt.value_or(_clock.now()), std::move(user), FollowPayload::instance(),
            SharedJson(Json{{"youtubeSubscriberVisibility", "publicOnly"},
                            {"youtubeSubscriberSource", "myRecentSubscribers"}})));
    }
    co_return events;
}

void YouTubeSubscriberTracker::reset()
{
    _seen.clear();
    _primed = false;
}

YouTubeBackgroundPollingCoordinator::YouTubeBackgroundPollingCoordinator(YouTubeApi &api,
                                                                         YouTubeSubscriberTracker &tracker,
                                                                         YouTubePollingScheduler &scheduler,
                                                                         YouTubeConnectionStateController &state,
                                                                         YouTubePollingCallbacks callbacks)
    : _api(api), _tracker(tracker), _scheduler(scheduler), _state(state), _callbacks(std::move(callbacks))
{
}

YouTubeBackgroundPollingCoordinator::~YouTubeBackgroundPollingCoordinator() { *_alive = false; }

void YouTubeBackgroundPollingCoordinator::resetLifecycle()
{
    _lastSeenBroadcastId.reset();
    _wasLive = false;
}

// False for any broadcast other than the one last refreshed, even if that one was live.
bool YouTubeBackgroundPollingCoordinator::wasLive(const QString &broadcastId) const
{
    return _lastSeenBroadcastId == broadcastId && _wasLive;
}

QCoro::Task<void> YouTubeBackgroundPollingCoordinator::refreshViewerState()
{
    if (_callbacks.stopping())
        co_return;
    const std::optional<QString> attached = _callbacks.connection().liveSessionId();
    if (!attached)
        co_return;
    const QString id = *attached;
    const std::shared_ptr<bool> alive = _alive;
    // A catch block can't contain co_await, so the exception is kept here and handled after the
    // try.
    std::exception_ptr failure;
    try {
        const YouTubeBroadcastState state = co_await _api.broadcastState(id);
        // The await may have outlasted a stop or a switch to another broadcast; a late answer must
        // not overwrite the newer state.
        if (!*alive || _callbacks.stopping() || _callbacks.connection().liveSessionId() != id)
            co_return;
        if (state.hasEnded()) {
            co_await _callbacks.broadcastEnded(id);
            co_return;
        }
        // Read before the two fields are overwritten. A broadcast first seen live gives false here
        // and so counts as having become live; the next live refresh gives true and doesn't.
        const bool previouslyLive = _lastSeenBroadcastId == id && _wasLive;
        const bool live = state.isActuallyLive();
        _lastSeenBroadcastId = id;
        _wasLive = live;
        const bool recovering = _callbacks.recovering && _callbacks.recovering();
        YouTubeConnectionStateController::Update update;
        if (!recovering) {
            update.status = live ? PlatformConnectionStatus::connected : PlatformConnectionStatus::waitingForStream;
            if (_callbacks.chatActive())
                update.clearLastError = true;
            else
                update.lastError = liveChatUnavailableText;
        }
        // Viewer figures and start time are updated even during a recovery, which only holds back
        // status and error text.
        update.viewerCount = state.viewerCount;
        update.viewerCountAvailable = state.viewerCountAvailable;
        update.streamStartedAt = state.actualStartTime;
        _state.update(update);
        co_await _callbacks.broadcastState(state, live && !previouslyLive);
        // Checked again because the callback may have stopped the connector or begun a recovery,
        // and restarting the timer would then undo the stopped viewer poll.
        if (!*alive || _callbacks.stopping() || (_callbacks.recovering && _callbacks.recovering()))
            co_return;
        _scheduler.startViewer([this] { return refreshViewerState(); }, live ? 60s : 30s);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !*alive)
        co_return;
    bool ended = false;
    std::optional<QString> quotaText;
    try {
        std::rethrow_exception(failure);
    } catch (const YouTubeApiException &error) {
        // A broadcast that is not found is treated as ended, and this takes precedence over the
        // quota branch.
        ended = error.status() == 404;
        if (error.isQuotaLimited())
            quotaText = error.toString();
    } catch (...) {
    }
    if (ended) {
        co_await _callbacks.broadcastEnded(id);
        co_return;
    }
    if (quotaText) {
        // No timer is restarted on this path, so viewer polling stays off until something else
        // starts it.
        _scheduler.stopViewer();
        _scheduler.stopSubscriber();
        _state.update({.lastError = QStringLiteral("YouTube quota polling paused. Live Chat stays connected if its "
                                                   "stream is already open. ")
                                    + *quotaText});
        co_return;
    }
    _state.update({.lastError = QStringLiteral("Viewer refresh failed: ") + exceptionText(failure)});
    // Other failures keep polling, at the 60 s pace whether or not the broadcast was live.
    _scheduler.startViewer([this] { return refreshViewerState(); }, 60s);
}

QCoro::Task<void> YouTubeBackgroundPollingCoordinator::refreshSubscribers()
{
    if (_callbacks.stopping())
        co_return;
    const std::shared_ptr<bool> alive = _alive;
    try {
        const QList<NormalizedPlatformEvent> events = co_await _tracker.poll(_callbacks.connection().liveSessionId());
        if (!*alive || _callbacks.stopping())
            co_return;
        for (const auto &event : events)
            _callbacks.emitEvent(event);
    } catch (const YouTubeApiException &error) {
        // Only a quota limit ends the subscriber poll; after other errors the timer keeps running
        // and the next tick tries again.
        if (*alive && error.isQuotaLimited())
            _scheduler.stopSubscriber();
    } catch (...) {
        // Subscriber failures are dropped.
    }
}
