/*
 * Each viewer refresh fetches the broadcast state, writes it to the connection, tells the
 * connector and then hands itself back to the scheduler, so polling goes on only while a pass ends
 * by scheduling the next. An ended broadcast or a spent quota breaks that chain. The subscriber
 * refresh forwards the tracker's events and schedules nothing. Both can be suspended while the
 * coordinator is destroyed, so they check a shared alive flag before touching members again.
 */
#include "features/youtube/data/youtube_background_polling_coordinator.h"

#include "features/youtube/data/youtube_api.h"
#include "features/youtube/data/youtube_api_exception.h"
#include "features/youtube/data/youtube_connection_state_controller.h"
#include "features/youtube/data/youtube_polling_scheduler.h"
#include "features/youtube/data/youtube_subscriber_tracker.h"

namespace {

using namespace std::chrono_literals;

} // namespace

YouTubeBackgroundPollingCoordinator::YouTubeBackgroundPollingCoordinator(YouTubeApi &api,
                                                                         YouTubeSubscriberTracker &tracker,
                                                                         YouTubePollingScheduler &scheduler,
                                                                         YouTubeConnectionStateController &state,
                                                                         YouTubePollingCallbacks callbacks)
    : _api(api), _tracker(tracker), _scheduler(scheduler), _state(state), _callbacks(std::move(callbacks))
{
}

// Suspended refreshes hold their own reference to this flag, so it outlives the object and tells
// them to quit.
YouTubeBackgroundPollingCoordinator::~YouTubeBackgroundPollingCoordinator() { *_alive = false; }

// After this, the next live answer counts as newly live, even for the same broadcast.
void YouTubeBackgroundPollingCoordinator::resetLifecycle()
{
    _lastSeenBroadcastId.reset();
    _wasLive = false;
}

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
    // The copy lives in the coroutine frame; reading _alive after the wait would touch a destroyed
    // object.
    const std::shared_ptr<bool> alive = _alive;
    // A catch block may not contain co_await, so the exception is kept here and handled after the
    // try.
    std::exception_ptr failure;
    try {
        const YouTubeBroadcastState state = co_await _api.broadcastState(id);
        // *alive must be tested first, because _callbacks is itself a member.
        if (!*alive || _callbacks.stopping() || _callbacks.connection().liveSessionId() != id)
            co_return;
        if (state.hasEnded()) {
            co_await _callbacks.broadcastEnded(id);
            co_return;
        }
        // Read before the two assignments below overwrite it. Live answers for A, A, then B give
        // becameLive true, false, true.
        const bool previouslyLive = _lastSeenBroadcastId == id && _wasLive;
        const bool live = state.isActuallyLive();
        _lastSeenBroadcastId = id;
        _wasLive = live;
        // The callback may be unset, and calling an empty std::function throws.
        const bool recovering = _callbacks.recovering && _callbacks.recovering();
        YouTubeConnectionStateController::Update update;
        // During a recovery only the viewer figures and start time below are filled in.
        if (!recovering) {
            update.status = live ? PlatformConnectionStatus::connected : PlatformConnectionStatus::waitingForStream;
            if (_callbacks.chatActive())
                update.clearLastError = true;
            else
                update.lastError = liveChatUnavailableText;
        }
        update.viewerCount = state.viewerCount;
        update.viewerCountAvailable = state.viewerCountAvailable;
        update.streamStartedAt = state.actualStartTime;
        _state.update(update);
        co_await _callbacks.broadcastState(state, live && !previouslyLive);
        // Awaiting the connector may have stopped polling, begun a recovery or destroyed this
        // object, so the checks are repeated.
        if (!*alive || _callbacks.stopping() || (_callbacks.recovering && _callbacks.recovering()))
            co_return;
        // A waiting broadcast is polled at the shorter interval, so its start is noticed sooner.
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
        // A 404 counts as the end of the broadcast; an error without a status compares unequal.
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
        // Both polls stop, and nothing in this class restarts them after this return.
        _scheduler.stopViewer();
        _scheduler.stopSubscriber();
        _state.update({.lastError = QStringLiteral("YouTube quota polling paused. Live Chat stays connected if its "
                                                   "stream is already open. ")
                                    + *quotaText});
        co_return;
    }
    // Other failures replace only the error text, and the refresh is tried again.
    _state.update({.lastError = QStringLiteral("Viewer refresh failed: ") + exceptionText(failure)});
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
        // This quota error ends the subscriber poll alone; the viewer poll is left as it is.
        if (*alive && error.isQuotaLimited())
            _scheduler.stopSubscriber();
    } catch (...) {
        // Subscriber failures are dropped.
    }
}
