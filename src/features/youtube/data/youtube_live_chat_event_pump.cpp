/*
 * Filters the pages of a chat transport into events for one listener. listen() gives the transport
 * callbacks that share one PumpState with the returned handle; an item passes the deduplicator,
 * then the normalizer, then onEvent. Page tokens are handed on one page late, and cancelling the
 * handle sets a shared flag that is tested between steps.
 */
#include "features/youtube/data/youtube_live_chat_event_pump.h"

namespace {

// The state owns the transport's handle while the transport's listener holds the state; this
// circle opens when the transport drops its listener at the end of the read.
struct PumpState {
    bool cancelled = false;
    std::optional<QString> pendingToken;
    YouTubeLiveChatPumpCallbacks callbacks;
    std::unique_ptr<YouTubeLiveChatSubscription> inner;
};

class PumpSubscription final : public YouTubeLiveChatSubscription {
public:
    explicit PumpSubscription(std::shared_ptr<PumpState> state) : _state(std::move(state)) {}
    ~PumpSubscription() override { cancel(); }
    void cancel() override
    {
        if (_state->cancelled)
            return;
        // The callbacks may be running (they cancelled the listen themselves);
        // the flag keeps them from being called again.
        _state->cancelled = true;
        // inner is still null when batches() throws and the handle is destroyed on the way out of
        // listen().
        if (_state->inner)
            _state->inner->cancel();
    }
    bool isWaitingToReopen() const override
    {
        return !_state->cancelled && _state->inner && _state->inner->isWaitingToReopen();
    }

private:
    std::shared_ptr<PumpState> _state;
};

} // namespace

std::unique_ptr<YouTubeLiveChatSubscription> YouTubeLiveChatEventPump::listen(const YouTubeLiveBroadcast &broadcast,
                                                                             const QString &liveChatId,
                                                                             YouTubeLiveChatPumpCallbacks callbacks,
                                                                             std::optional<QString> startToken)
{
    auto state = std::make_shared<PumpState>();
    state->pendingToken = startToken;
    state->callbacks = std::move(callbacks);
    const QString broadcastId = broadcast.id;
    // The callbacks below may cancel the listen (the connector stops the
    // chat when it ends); each step checks before going on. The transport
    // keeps the state alive until its read has ended.
    const std::shared_ptr<PumpState> pump = state;

    YouTubeLiveChatBatchListener listener;
    // Items are handled through members of the pump, so the pump must outlive the listen or the
    // listen must be cancelled first.
    listener.onBatch = [this, pump, broadcastId](const YouTubeLiveChatBatch &batch) {
        for (const Json &item : batch.items) {
            if (pump->cancelled)
                return;
            try {
                // Remembering comes before normalizing, so a second copy of an item that failed to
                // normalize is dropped here and not reported again.
                if (!_deduplicator.remember(item))
                    continue;
                const std::optional<NormalizedPlatformEvent> event = _normalizer.normalize(item, broadcastId);
                if (!event)
                    continue;
                if (pump->callbacks.onEvent)
                    pump->callbacks.onEvent(*event);
                // onEvent may just have cancelled, hence the second test of the flag.
                if (event->type() == UnifiedEventType::streamOffline && !pump->cancelled && pump->callbacks.onChatEnded)
                    pump->callbacks.onChatEnded(false);
            } catch (...) {
                // The try also covers the listener's own callbacks: an exception from onEvent is
                // reported here and the loop goes on.
                if (pump->callbacks.onProblem)
                    pump->callbacks.onProblem(std::current_exception());
            }
        }
        if (pump->cancelled)
            return;
        // Started with T0, the page carrying T1 hands on T0 and the page carrying T2 hands on T1.
        // A restart may repeat a page but does not skip one.
        if (pump->pendingToken && !pump->pendingToken->isEmpty() && pump->callbacks.onPageToken)
            pump->callbacks.onPageToken(*pump->pendingToken);
        // A page without a token clears the pending one, so the following page hands nothing on.
        pump->pendingToken = batch.nextPageToken;
        if (batch.offlineAt && !pump->cancelled && pump->callbacks.onChatEnded)
            pump->callbacks.onChatEnded(true);
    };
    listener.onOpened = [pump] {
        if (!pump->cancelled && pump->callbacks.onOpened)
            pump->callbacks.onOpened();
    };
    listener.onError = [pump](const std::exception_ptr &error) {
        if (!pump->cancelled && pump->callbacks.onError)
            pump->callbacks.onError(error);
    };
    listener.onDone = [pump] {
        if (!pump->cancelled && pump->callbacks.onDone)
            pump->callbacks.onDone();
    };
    listener.onProblem = [pump](const std::exception_ptr &error) {
        if (!pump->cancelled && pump->callbacks.onProblem)
            pump->callbacks.onProblem(error);
    };
    auto handle = std::make_unique<PumpSubscription>(state);
    state->inner = _transport.batches(liveChatId, startToken, std::move(listener));
    if (state->cancelled)
        state->inner->cancel();
    return handle;
}
