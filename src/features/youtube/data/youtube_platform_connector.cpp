/*
 * Keeps one YouTube account connected to one broadcast: it checks the link, picks a broadcast,
 * streams its live chat, polls its viewer and subscriber state, and publishes the resulting events
 * and connection status. connect() leads through discoverAndConnect() to connectToBroadcast(),
 * which opens the chat with listenToChat(); callbacks from the chat and the polling coordinator
 * then drive restarts, reconnects and the end of the broadcast. The coroutines share _liveChatId,
 * _endedLiveChatId, _probing and the stop flags, and another call can change these during a wait,
 * so conditions are checked again afterwards. A lifetime token taken before the wait tells whether
 * the connector still exists; members must not be touched until it has been tested.
 */
#include "features/youtube/data/youtube_platform_connector.h"

#include "core/common/lumora_exception.h"
#include "features/youtube/data/youtube_api_exception.h"
#include "features/youtube/data/youtube_broadcast_selector.h"

#include <QDebug>

#include <QCoroSignal>

namespace {

const QString linkFirstText = QStringLiteral("Link YouTube before connecting.");
const QString reauthorizeText = QStringLiteral("YouTube authorization needs to be renewed.");
const QString closedUnexpectedlyText = QStringLiteral("YouTube live chat transport closed unexpectedly.");
const QString quotaText = QStringLiteral(
    "YouTube API quota is temporarily unavailable. Lumora stopped all YouTube retries to avoid spending more quota. ");
// Starts with a space because it is appended directly to the last retry text.
const QString exhaustedSuffix = QStringLiteral(" Automatic reconnect attempts were exhausted.");

QString orDash(const std::optional<QString> &text) { return text ? *text : QStringLiteral("-"); }
QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

void flowLine(const QString &line) { qDebug().noquote() << line; }

// Covers the four statuses in which an attachment is running or being set up. ready, disconnected,
// error, retryAvailable and unlinked yield false, so selectBroadcast() does not treat a repeated
// choice as already done in those states.
bool isActiveStatus(PlatformConnectionStatus status)
{
    return status == PlatformConnectionStatus::connected || status == PlatformConnectionStatus::waitingForStream
           || status == PlatformConnectionStatus::connecting || status == PlatformConnectionStatus::reconnecting;
}

// A failure of the closed stream that is not an exception of its own.
class ClosedUnexpectedly : public LumoraException {
public:
    ClosedUnexpectedly() : LumoraException(closedUnexpectedlyText) {}
};

} // namespace

// Members are initialised in declaration order, so _api has to be declared ahead of _tracker,
// _transport and _linker, whose initialisers dereference it.
YouTubePlatformConnector::YouTubePlatformConnector(std::unique_ptr<YouTubeApi> api,
                                                   YouTubeLiveChatCursorStore &cursorStore,
                                                   const YouTubeEventNormalizer &normalizer, Clock &clock,
                                                   SystemBrowser &browser, YouTubeTemporaryDiagnostics &diagnostics,
                                                   QObject *parent)
    : PlatformConnector(PlatformConnection(StreamPlatform::youtube), parent),
      _api(std::move(api)),
      _cursorStore(cursorStore),
      _clock(clock),
      _resume(cursorStore),
      _tracker(*_api, clock),
      _scheduler(clock),
      _state(diagnostics),
      _transport(*_api, clock, diagnostics),
      _pump(_transport, normalizer),
      _linker(*_api, clock, browser)
{
    QObject::connect(&_state, &YouTubeConnectionStateController::changed, this,
                     [this](const PlatformConnection &connection) { setConnection(connection); });
    // The store is held by reference and may outlive the connector, so the handler tests a
    // lifetime token before using this, and the destructor replaces it with an empty one.
    _cursorStore.setErrorHandler([this, alive = _lifetime.token()](const std::exception_ptr &error) {
        if (alive)
            reportProblem(error);
    });
    YouTubePollingCallbacks callbacks;
    callbacks.connection = [this] { return connection(); };
    callbacks.chatActive = [this] { return _liveChatId.has_value() && _chat != nullptr; };
    // A quota stop counts as stopping for the coordinator although the user did not ask for it.
    // The flag stays set until connect() or selectBroadcast() clears it.
    callbacks.stopping = [this] { return stopping() || _quotaStopped; };
    // Recovery covers both a scheduled retry and the time in which a restarted chat has yet to
    // open.
    callbacks.recovering = [this] { return _scheduler.isReconnectPending() || _probing; };
    callbacks.broadcastEnded = [this](QString id) { return handleBroadcastEndedById(std::move(id)); };
    callbacks.broadcastState = [this](YouTubeBroadcastState state, bool becameLive) {
        return handleBroadcastState(std::move(state), becameLive);
    };
    callbacks.emitEvent = [this](const NormalizedPlatformEvent &event) { emitEvent(event); };
    _polling = std::make_unique<YouTubeBackgroundPollingCoordinator>(*_api, _tracker, _scheduler, _state,
                                                                     std::move(callbacks));
}

// Ends the lifetime first, so a coroutine that resumes later finds its token dead and leaves the
// members alone. The chat goes next, which stops its listeners from calling into a half-destroyed
// object.
YouTubePlatformConnector::~YouTubePlatformConnector()
{
    _lifetime.dispose();
    _chat.reset();
    _cursorStore.setErrorHandler({});
}

void YouTubePlatformConnector::emitEvent(const NormalizedPlatformEvent &event)
{
    if (!_disposed)
        publishEvent(event);
}

void YouTubePlatformConnector::reportProblem(const std::exception_ptr &error)
{
    if (!_disposed)
        emit eventStreamFailed(error);
}

// Runs a task that nobody awaits and sends its exception to reportProblem(), where it would
// otherwise be lost. The lambda captures nothing: its closure dies at the end of this statement,
// while the parameters live on in the coroutine frame until the task finishes.
void YouTubePlatformConnector::detach(QCoro::Task<void> task)
{
    [](QCoro::Task<void> running, YouTubePlatformConnector *self, LifetimeToken alive) -> QCoro::Task<void> {
        try {
            co_await std::move(running);
        } catch (...) {
            if (alive)
                self->reportProblem(std::current_exception());
        }
    }(std::move(task), this, _lifetime.token());
}

std::optional<YouTubeLiveBroadcast> YouTubePlatformConnector::offeredBroadcast(const QString &id) const
{
    return findYouTubeBroadcast(_broadcasts, id);
}

QCoro::Task<void> YouTubePlatformConnector::refreshLinkState()
{
    const LifetimeToken alive = _lifetime.token();
    YouTubeLinkState state = co_await _api->status();
    if (!alive)
        co_return;
    co_await applyLinkState(std::move(state));
}

QCoro::Task<void> YouTubePlatformConnector::applyLinkState(YouTubeLinkState state)
{
    // Compared before _linkState is overwritten, because the tracker must not carry its state from
    // one channel to another.
    if (state.youtubeChannelId != _linkState.youtubeChannelId)
        _tracker.reset();
    _linkState = std::move(state);
    if (_linkState.linked) {
        // A link check during a running attachment changes just the account name. Setting ready
        // here would hide that a chat is connected or being recovered.
        if (isActiveStatus(connection().status()))
            update({.accountName = _linkState.bestName()});
        else
            update({.status = PlatformConnectionStatus::ready, .accountName = _linkState.bestName(),
                    .clearLastError = true});
        co_return;
    }
    stopLiveTransport();
    _broadcasts = {};
    _selectedBroadcastId.reset();
    _resume.clearMemory();
    update({.status = PlatformConnectionStatus::unlinked, .clearAccountName = true, .viewerCount = 0,
            .viewerCountAvailable = false, .clearLiveSessionId = true, .clearLastError = true});
}

// There are two separate waits: the scheduler's retry after a failure, and the transport's own
// short pause between two normally closed bodies.
bool YouTubePlatformConnector::isWaitingToReconnect() const
{
    return _scheduler.isReconnectPending() || (_chat && _chat->isWaitingToReopen());
}

// Refreshes the link state, then discovers and attaches. _connecting turns a second call into a
// no-op and also blocks selectBroadcast() meanwhile. An exception is kept in failure and turned
// into retryAvailable after the lifetime check, so callers see a status and not a throw.
QCoro::Task<void> YouTubePlatformConnector::connect()
{
    if (_connecting || _disposed)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _connecting = true;
    // Without a stored signature the next discovery differs from it in any case, so each new
    // connect logs the list once even if it has not changed.
    _discoverySignature.reset();
    // Clears what an earlier disconnect() or quota failure left behind; these flags would
    // otherwise end the new attempt early.
    _stopRequested = false;
    _quotaStopped = false;
    std::exception_ptr failure;
    try {
        co_await refreshLinkState();
        if (!alive)
            co_return;
        if (!_linkState.linked || _linkState.reauthorizationRequired) {
            update({.status = PlatformConnectionStatus::error,
                    .lastError = _linkState.linked ? reauthorizeText : linkFirstText});
        } else {
            update({.status = PlatformConnectionStatus::connecting, .clearLastError = true});
            co_await discoverAndConnect();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure)
        update({.status = PlatformConnectionStatus::retryAvailable, .viewerCount = 0, .viewerCountAvailable = false,
                .clearLiveSessionId = true, .lastError = exceptionText(failure)});
    _connecting = false;
}

// Fetches the broadcasts, stores the offered ones and attaches if the selection names one;
// otherwise the status becomes ready with the selection's message. While selectBroadcast() is
// switching it leaves at once, so the explicit choice is not overridden.
QCoro::Task<void> YouTubePlatformConnector::discoverAndConnect()
{
    if (stopping() || _switching)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const QList<YouTubeLiveBroadcast> all = co_await _api->connectableBroadcasts();
    // disconnect() may have run during the request, and its cleared list and selection must not be
    // filled again from this answer.
    if (!alive || stopping() || _switching)
        co_return;
    const UtcTime now = _clock.now();
    const YouTubeBroadcastSelection selection = selectYouTubeBroadcast(all, _selectedBroadcastId, now);
    const QString signature = youtubeDiscoverySignature(all);
    // Logs only when the signature differs from the last one, so repeated discoveries of the same
    // list do not repeat the lines.
    if (signature != _discoverySignature) {
        _discoverySignature = signature;
        for (const QString &line : youtubeDiscoveryLogLines(all, connectableYouTubeBroadcasts(all, now).size(),
                                                            olderWaitingYouTubeBroadcasts(all, now).size(),
                                                            _selectedBroadcastId, now))
            flowLine(line);
    }
    _broadcasts = selection.offered;
    _selectedBroadcastId = selection.selectedBroadcastId;
    _needsBroadcastSelection = selection.needsBroadcastSelection;
    if (selection.attach) {
        co_await connectToBroadcast(*selection.attach);
        co_return;
    }
    update({.status = PlatformConnectionStatus::ready, .accountName = _linkState.bestName(), .viewerCount = 0,
            .viewerCountAvailable = false, .clearLiveSessionId = true, .lastError = selection.message});
}

// Attaches to a broadcast in one of two ways. With a chat id it prepares the resume token,
// publishes the status, listens and polls. Without one it just polls; when a later state brings a
// chat id, handleBroadcastState() opens the chat.
QCoro::Task<void> YouTubePlatformConnector::connectToBroadcast(YouTubeLiveBroadcast broadcast)
{
    const LifetimeToken alive = _lifetime.token();
    stopChatOnly();
    flowLine(QStringLiteral("[YouTubeFlow] attach broadcast=%1 lifecycle=%2 live=%3 chat=%4")
                 .arg(broadcast.id, orDash(broadcast.lifeCycleStatus), flagText(broadcast.isActuallyLive()),
                      orDash(broadcast.liveChatId)));
    if (broadcast.liveChatId && !broadcast.liveChatId->trimmed().isEmpty()) {
        // Read before update() below writes broadcast.id into the connection, since afterwards a
        // new session could no longer be told from an old one.
        const bool sameSession = isAttached(broadcast.id);
        const QString chatId = *broadcast.liveChatId;
        _liveChatId = chatId;
        co_await _resume.prepare(broadcast.id, chatId, sameSession);
        if (!alive)
            co_return;
        // The same session always becomes reconnecting. A new one becomes connecting if it is live
        // and waitingForStream if not, so a scheduled broadcast attached for the first time shows
        // waitingForStream.
        update({.status = sameSession                 ? PlatformConnectionStatus::reconnecting
                          : broadcast.isActuallyLive() ? PlatformConnectionStatus::connecting
                                                       : PlatformConnectionStatus::waitingForStream,
                .accountName = _linkState.bestName(),
                .viewerCount = broadcast.viewerCount,
                .viewerCountAvailable = broadcast.viewerCountAvailable,
                .liveSessionId = broadcast.id,
                .streamStartedAt = broadcast.actualStartTime,
                .clearLastError = true});
        // Only another session resets the pump and refreshes subscribers; re-attaching to the same
        // one keeps the pump's state.
        if (!sameSession) {
            _pump.reset();
            co_await _polling->refreshSubscribers();
            if (!alive)
                co_return;
        }
        // Done before listening, because an error from the new chat may start a reconnect that a
        // later reset would disturb.
        _scheduler.resetReconnect();
        listenToChat(broadcast, chatId);
        co_await _polling->refreshViewerState();
        if (!alive)
            co_return;
        // This function never sets connected itself. The status is read again here because the
        // refresh and the chat callbacks may have changed it during the wait. If it is neither
        // connected nor waitingForStream and no retry is pending, the chat is closed again.
        const PlatformConnectionStatus status = connection().status();
        if (isAttached(broadcast.id)
            && (status == PlatformConnectionStatus::connected || status == PlatformConnectionStatus::waitingForStream)) {
            _scheduler.startSubscriber([this] { return _polling->refreshSubscribers(); });
        } else if (!_scheduler.isReconnectPending()) {
            // A chat failure meanwhile has its own recovery running.
            stopChatOnly();
        }
        co_return;
    }
    _liveChatId.reset();
    _scheduler.resetReconnect();
    update({.status = PlatformConnectionStatus::waitingForStream,
            .accountName = _linkState.bestName(),
            .viewerCount = broadcast.viewerCount,
            .viewerCountAvailable = broadcast.viewerCountAvailable,
            .liveSessionId = broadcast.id,
            .streamStartedAt = broadcast.actualStartTime,
            .lastError = YouTubeBackgroundPollingCoordinator::liveChatUnavailableText});
    co_await _polling->refreshSubscribers();
    if (!alive)
        co_return;
    _scheduler.startSubscriber([this] { return _polling->refreshSubscribers(); });
    co_await _polling->refreshViewerState();
}

// Opens the chat and wires its callbacks. Tokens reported by onPageToken are remembered in
// _resume, so the next call continues from the newest one. The broadcast and its id are captured
// by value because the callbacks run after this function has returned.
void YouTubePlatformConnector::listenToChat(const YouTubeLiveBroadcast &broadcast, const QString &chatId)
{
    flowLine(QStringLiteral("[YouTubeFlow] live chat listen broadcast=%1 chat=%2 token=%3")
                 .arg(broadcast.id, chatId, _resume.hasToken() ? QStringLiteral("resume") : QStringLiteral("fresh")));
    _liveChatId = chatId;
    // Clears the ended mark, so that the end or failure of this chat is handled and not taken for
    // one already dealt with.
    _endedLiveChatId.reset();
    const QString broadcastId = broadcast.id;
    YouTubeLiveChatPumpCallbacks callbacks;
    callbacks.onEvent = [this](const NormalizedPlatformEvent &event) { emitEvent(event); };
    callbacks.onChatEnded = [this, broadcast](bool) { detach(handleChatEnded(broadcast)); };
    callbacks.onOpened = [this] { settleProbe(true); };
    // While a probe is waiting, the failure belongs to reconnectAttempt() and just settles it as
    // false. Handling it here too would start a second recovery inside the running one.
    callbacks.onError = [this, broadcastId](const std::exception_ptr &error) {
        if (!settleProbe(false))
            detach(handleTransportFailure(broadcastId, error));
    };
    // A stream that finishes without an error is still a lost connection here, so it takes the
    // failure path with an exception made for it.
    callbacks.onDone = [this, broadcastId] {
        if (!settleProbe(false))
            detach(handleTransportFailure(broadcastId, std::make_exception_ptr(ClosedUnexpectedly())));
    };
    callbacks.onPageToken = [this](const QString &token) { _resume.remember(token); };
    callbacks.onProblem = [this](const std::exception_ptr &error) { reportProblem(error); };
    _chat = _pump.listen(broadcast, chatId, std::move(callbacks), _resume.currentToken());
}

// Hands the outcome of a restarted chat to the waiting reconnectAttempt(). The result tells the
// caller whether a probe took it; false means that the caller must deal with the event itself.
bool YouTubePlatformConnector::settleProbe(bool opened)
{
    if (!_probing)
        return false;
    // Cleared before the signal, so a nested call made by a receiver finds no probe and cannot
    // settle it twice.
    _probing = false;
    emit chatProbeSettled(opened);
    return true;
}

// Closes the chat but leaves the scheduler alone. With false, _liveChatId is kept, which
// restartChatTransport() and handleChatEnded() need for later comparisons.
void YouTubePlatformConnector::stopChatOnly(bool clearLiveChatId)
{
    // Wakes a waiting reconnectAttempt() with a failure. A cancelled chat calls no listener again,
    // so without this the attempt would wait for a signal that does not come.
    settleProbe(false);
    if (_chat) {
        _chat->cancel();
        _chat.reset();
    }
    if (clearLiveChatId)
        _liveChatId.reset();
}

// Stops the scheduler, the polling lifecycle and the chat together. The selection and the resume
// data remain, and each caller decides what to clear.
void YouTubePlatformConnector::stopLiveTransport()
{
    _scheduler.stopAll();
    _polling->resetLifecycle();
    _endedLiveChatId.reset();
    stopChatOnly();
}

// Reopens the chat of the attached broadcast, for a changed chat id or as part of a recovery.
// _restartingChat makes overlapping calls return without effect, so a caller must check _chat
// afterwards and not assume that it was opened.
QCoro::Task<void> YouTubePlatformConnector::restartChatTransport(YouTubeLiveBroadcast broadcast, QString reason)
{
    if (_restartingChat || stopping() || !isAttached(broadcast.id) || !broadcast.liveChatId
        || broadcast.liveChatId->trimmed().isEmpty())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _restartingChat = true;
    const QString chatId = broadcast.liveChatId->trimmed();
    flowLine(QStringLiteral("[YouTubeFlow] restart chat broadcast=%1 chat=%2 reason=%3").arg(broadcast.id, chatId, reason));
    // Compared before listenToChat() replaces _liveChatId, so that prepare() learns whether this
    // continues the same chat.
    const bool sameChat = _liveChatId == chatId;
    stopChatOnly(false);
    std::exception_ptr failure;
    try {
        co_await _resume.prepare(broadcast.id, chatId, sameChat);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // The connector may have been stopped or attached elsewhere while the token was being
    // prepared; opening the chat then would revive an abandoned session.
    if (!failure && !stopping() && isAttached(broadcast.id))
        listenToChat(broadcast, chatId);
    // Reset before the rethrow; a flag left set after a failure would block every later restart.
    _restartingChat = false;
    if (failure)
        std::rethrow_exception(failure);
}

// Merges a polled state into the offered list, opens the chat if its id is new, and publishes the
// online event when the broadcast has just gone live.
QCoro::Task<void> YouTubePlatformConnector::handleBroadcastState(YouTubeBroadcastState state, bool becameLive)
{
    if (stopping() || !isAttached(state.id))
        co_return;
    const LifetimeToken alive = _lifetime.token();
    YouTubeLiveBroadcast updated;
    const YouTubeLiveBroadcast::Changes changes{.liveChatId = state.liveChatId,
                                                .actualStartTime = state.actualStartTime,
                                                .lifeCycleStatus = state.lifeCycleStatus,
                                                .viewerCount = state.viewerCount,
                                                .viewerCountAvailable = state.viewerCountAvailable};
    bool found = false;
    QList<YouTubeLiveBroadcast> list = _broadcasts;
    for (auto &broadcast : list) {
        if (broadcast.id == state.id) {
            broadcast = broadcast.copyWith(changes);
            updated = broadcast;
            found = true;
            break;
        }
    }
    if (found) {
        _broadcasts = list;
    } else {
        // A broadcast that is not in the list still gets a minimal record, with its id and the
        // polled changes, for the restart and the event.
        updated.id = state.id;
        updated = updated.copyWith(changes);
    }
    flowLine(QStringLiteral("[YouTubeFlow] state broadcast=%1 lifecycle=%2 live=%3 becameLive=%4 chat=%5")
                 .arg(state.id, orDash(state.lifeCycleStatus), flagText(state.isActuallyLive()), flagText(becameLive),
                      orDash(state.liveChatId)));
    const QString stateChat = state.liveChatId.value_or(QString()).trimmed();
    // An empty _liveChatId differs from any text, so a broadcast attached without a chat opens it
    // as soon as polling reports an id.
    if (!stateChat.isEmpty() && stateChat != _liveChatId) {
        _endedLiveChatId.reset();
        YouTubeLiveBroadcast withChat = updated;
        withChat.liveChatId = stateChat;
        co_await restartChatTransport(withChat, QStringLiteral("live chat id changed"));
        if (!alive)
            co_return;
    }
    if (becameLive)
        emitEvent(YouTubeLifecycleEventFactory::create(updated, _linkState, YouTubeLifecycleEventFactory::onlineSummary,
                                                       UnifiedEventType::streamOnline, _clock.now()));
}

// Marks the chat as ended, closes it and refreshes the viewer state, through which polling can
// report that the broadcast itself has ended.
QCoro::Task<void> YouTubePlatformConnector::handleChatEnded(YouTubeLiveBroadcast broadcast)
{
    // A chat already marked is ignored. Two empty optionals compare equal, so nothing happens
    // either when no chat is set.
    if (_endedLiveChatId == _liveChatId || stopping() || !isAttached(broadcast.id))
        co_return;
    _endedLiveChatId = _liveChatId;
    stopChatOnly(false);
    co_await _polling->refreshViewerState();
}

// Sorts a lost chat into four cases: a closed chat is treated as ended, a quota error stops all
// retries, an invalid page token is dropped before reconnecting, and everything else reconnects
// directly.
QCoro::Task<void> YouTubePlatformConnector::handleTransportFailure(QString broadcastId, std::exception_ptr error)
{
    if (stopping() || !isAttached(broadcastId) || _endedLiveChatId == _liveChatId)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    std::optional<int> status;
    bool chatClosed = false;
    bool quota = false;
    bool invalidToken = false;
    // Rethrowing is how the type behind an exception_ptr is recovered. Other exceptions leave the
    // status empty and the flags false, which leads to a plain reconnect.
    try {
        std::rethrow_exception(error);
    } catch (const YouTubeApiException &apiError) {
        status = apiError.status();
        chatClosed = apiError.isLiveChatClosed();
        quota = apiError.isQuotaLimited();
        invalidToken = apiError.isInvalidPageToken();
    } catch (...) {
    }
    if (chatClosed) {
        if (const auto broadcast = offeredBroadcast(broadcastId))
            co_await handleChatEnded(*broadcast);
        co_return;
    }
    if (quota) {
        // Also stops the polling coordinator through its stopping callback, not just the timers.
        _quotaStopped = true;
        _scheduler.stopAll();
        update({.status = PlatformConnectionStatus::retryAvailable, .lastError = quotaText + exceptionText(error)});
        co_return;
    }
    if (invalidToken) {
        // The rejected token has to go before the retry, which would otherwise send it again and
        // fail the same way.
        co_await _resume.invalidateCurrent();
        if (!alive || stopping() || !isAttached(broadcastId))
            co_return;
    }
    flowLine(QStringLiteral("[YouTubeFlow] live chat transport failure broadcast=%1 error=%2")
                 .arg(broadcastId, exceptionText(error)));
    // Affects only the message, not the retry: a 503 reads "temporarily unavailable (503)", while
    // a 404 or a missing status shows the exception's text.
    const bool serverError = status && (*status == 500 || *status == 502 || *status == 503 || *status == 504);
    // Kept in a member because reconnectAttempt() shows it again after a failed probe.
    _reconnectMessage =
        serverError ? QStringLiteral("YouTube is temporarily unavailable (%1). Lumora will retry the live chat "
                                     "connection.")
                          .arg(*status)
                    : QStringLiteral("YouTube live chat transport failed: ") + exceptionText(error);
    _scheduler.startReconnect(
        [this, broadcastId] { return reconnectAttempt(broadcastId); },
        [this](const QString &text) {
            update({.status = PlatformConnectionStatus::reconnecting, .lastError = text});
        },
        [this](const QString &text) {
            update({.status = PlatformConnectionStatus::retryAvailable, .lastError = text + exhaustedSuffix});
        },
        _reconnectMessage);
}

// One try at recovery: refresh the state, restart the chat and wait until it opens or fails. The
// result is true when no further attempt is needed.
QCoro::Task<bool> YouTubePlatformConnector::reconnectAttempt(QString broadcastId)
{
    if (stopping() || !isAttached(broadcastId))
        co_return false;
    const LifetimeToken alive = _lifetime.token();
    co_await _polling->refreshViewerState();
    if (!alive)
        co_return false;
    // The refresh can end or replace the broadcast. Nothing is left to recover then, so the
    // attempt counts as finished although no chat was opened.
    if (!isAttached(broadcastId))
        co_return true;
    const std::optional<YouTubeLiveBroadcast> broadcast = offeredBroadcast(broadcastId);
    if (!broadcast || !broadcast->hasLiveChat())
        co_return false;
    // The connection is back only once the restarted chat has opened: a
    // chat that fails again counts as a failed attempt, so at most three
    // attempts follow one failure.
    co_await restartChatTransport(*broadcast, QStringLiteral("transport recovery"));
    if (!alive)
        co_return false;
    // Set straight after the restart, because settleProbe() ignores an open or an error that
    // arrives while the flag is false. Without a chat there is nothing to wait for and the attempt
    // fails.
    _probing = _chat != nullptr;
    bool opened = false;
    if (_chat && _probing)
        opened = co_await qCoro(this, &YouTubePlatformConnector::chatProbeSettled);
    if (!alive)
        co_return false;
    _probing = false;
    // An opened chat is not enough: it may have been stopped, or the broadcast changed, before
    // this coroutine resumed.
    if (!opened || !_chat || stopping() || !isAttached(broadcastId)) {
        if (!stopping() && isAttached(broadcastId))
            update({.status = PlatformConnectionStatus::reconnecting, .lastError = _reconnectMessage});
        co_return false;
    }
    // connectToBroadcast() skips this timer when a reconnect is pending, so a successful recovery
    // has to start it.
    _scheduler.startSubscriber([this] { return _polling->refreshSubscribers(); });
    co_return true;
}

// Builds a minimal broadcast from the id and the last known viewer count, since polling reports
// just the id.
QCoro::Task<void> YouTubePlatformConnector::handleBroadcastEndedById(QString broadcastId)
{
    YouTubeLiveBroadcast broadcast;
    broadcast.id = broadcastId;
    broadcast.viewerCount = connection().viewerCount();
    broadcast.viewerCountAvailable = connection().viewerCountAvailable();
    return handleBroadcastEnded(std::move(broadcast));
}

// Publishes the offline event if the broadcast was live, then clears the session and returns to
// ready or unlinked. _endingBroadcastId keeps a second report of the same end from repeating this
// during the wait.
QCoro::Task<void> YouTubePlatformConnector::handleBroadcastEnded(YouTubeLiveBroadcast broadcast)
{
    if (!isAttached(broadcast.id) || _endingBroadcastId == broadcast.id)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _endingBroadcastId = broadcast.id;
    std::exception_ptr failure;
    try {
        // Asked before stopLiveTransport(), which resets the lifecycle of this same polling
        // object.
        if (_polling->wasLive(broadcast.id))
            emitEvent(YouTubeLifecycleEventFactory::create(broadcast, _linkState,
                                                           YouTubeLifecycleEventFactory::offlineSummary,
                                                           UnifiedEventType::streamOffline, _clock.now()));
        stopLiveTransport();
        _selectedBroadcastId.reset();
        co_await _resume.invalidateCurrent();
        if (!alive)
            co_return;
        _resume.clearMemory();
        _broadcasts = {};
        _scheduler.resetReconnect();
        update({.status = _linkState.linked ? PlatformConnectionStatus::ready : PlatformConnectionStatus::unlinked,
                .accountName = _linkState.bestName(), .viewerCount = 0, .viewerCountAvailable = false,
                .clearLiveSessionId = true, .clearLastError = true});
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (_endingBroadcastId == broadcast.id)
        _endingBroadcastId.reset();
    if (failure)
        std::rethrow_exception(failure);
}

// Switches to an offered broadcast; an unknown id or one already active changes nothing. On
// failure the previous selection is restored, the status becomes retryAvailable and the exception
// goes on to the caller.
QCoro::Task<void> YouTubePlatformConnector::selectBroadcast(QString broadcastId)
{
    if (_disposed || _connecting || _switching)
        co_return;
    const std::optional<YouTubeLiveBroadcast> broadcast = offeredBroadcast(broadcastId);
    if (!broadcast)
        co_return;
    if (_selectedBroadcastId == broadcastId && isAttached(broadcastId) && isActiveStatus(connection().status()))
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // Holds off discoverAndConnect() and further selections until the attach has finished or
    // failed.
    _switching = true;
    _quotaStopped = false;
    _scheduler.stopAll();
    const std::optional<QString> previous = _selectedBroadcastId;
    _selectedBroadcastId = broadcastId;
    _needsBroadcastSelection = false;
    std::exception_ptr failure;
    try {
        co_await connectToBroadcast(*broadcast);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    _switching = false;
    if (failure) {
        _selectedBroadcastId = previous;
        update({.status = PlatformConnectionStatus::retryAvailable,
                .lastError = QStringLiteral("Could not switch YouTube broadcast: ") + exceptionText(failure)});
        std::rethrow_exception(failure);
    }
}

// Renews the offered list without touching the connection. With no selection, two entries set the
// need to choose and one clears it; with a selection the flag stays as it was.
QCoro::Task<void> YouTubePlatformConnector::refreshBroadcastChoices()
{
    if (_disposed || !_linkState.linked)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const QList<YouTubeLiveBroadcast> all = co_await _api->connectableBroadcasts();
    if (!alive)
        co_return;
    const UtcTime now = _clock.now();
    _broadcasts = connectableYouTubeBroadcasts(all, now) + olderWaitingYouTubeBroadcasts(all, now);
    if (!_selectedBroadcastId)
        _needsBroadcastSelection = _broadcasts.size() > 1;
}

// Links an account, first disconnecting an active, failed or retryable connection. A call while
// the linker is running returns at once.
QCoro::Task<void> YouTubePlatformConnector::link()
{
    if (_linker.isRunning())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const PlatformConnectionStatus status = connection().status();
    if (isActiveStatus(status) || status == PlatformConnectionStatus::retryAvailable
        || status == PlatformConnectionStatus::error) {
        co_await disconnect();
        if (!alive)
            co_return;
    }
    // A QCoro task starts when it is called, so the linker is already running when update()
    // notifies observers. Awaiting it in the same statement would delay that notice until linking
    // had finished.
    QCoro::Task<OAuthLinkOutcome<YouTubeLinkState>> running = _linker.run(_linkState);
    update({}); // observers see isLinking
    // A cancelled link yields the state it was given: held and reported as
    // ready or unlinked like a finished one, since link() may have
    // disconnected before it began.
    const OAuthLinkOutcome<YouTubeLinkState> outcome = co_await std::move(running);
    if (!alive || _disposed)
        co_return;
    if (outcome.state.youtubeChannelId != _linkState.youtubeChannelId)
        _tracker.reset();
    _linkState = outcome.state;
    if (_linkState.linked)
        update({.status = PlatformConnectionStatus::ready, .accountName = _linkState.bestName(), .clearLastError = true});
    else
        update({.status = PlatformConnectionStatus::unlinked, .clearAccountName = true, .clearLastError = true});
}

// Stops everything local before asking the service, so no chat goes on during the request. The
// link state is replaced only once the request has succeeded; an exception from it passes to the
// caller.
QCoro::Task<void> YouTubePlatformConnector::unlink()
{
    const LifetimeToken alive = _lifetime.token();
    _stopRequested = true;
    stopLiveTransport();
    co_await _api->unlink();
    if (!alive)
        co_return;
    _linkState = YouTubeLinkState::notLinked();
    _tracker.reset();
    _broadcasts = {};
    _selectedBroadcastId.reset();
    _needsBroadcastSelection = false;
    co_await _resume.clearAll();
    if (!alive)
        co_return;
    _scheduler.resetReconnect();
    update({.status = PlatformConnectionStatus::unlinked, .clearAccountName = true, .viewerCount = 0,
            .viewerCountAvailable = false, .clearLiveSessionId = true, .clearLastError = true});
}

// Ends the session but keeps the link state, so connect() can be called again. Nothing is awaited,
// so the body runs through in one go; co_return is what makes it a coroutine.
QCoro::Task<void> YouTubePlatformConnector::disconnect()
{
    _stopRequested = true;
    stopLiveTransport();
    _broadcasts = {};
    _selectedBroadcastId.reset();
    _needsBroadcastSelection = false;
    _resume.clearMemory();
    _scheduler.resetReconnect();
    update({.status = _linkState.linked ? PlatformConnectionStatus::disconnected : PlatformConnectionStatus::unlinked,
            .viewerCount = 0, .viewerCountAvailable = false, .clearLiveSessionId = true, .clearLastError = true});
    co_return;
}

// Shuts down for good. _disposed is set first, which silences emitEvent() and reportProblem() and
// makes a second call return at once, even while the first is still flushing.
QCoro::Task<void> YouTubePlatformConnector::dispose()
{
    if (_disposed)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _disposed = true;
    _stopRequested = true;
    stopLiveTransport();
    co_await _resume.flush();
    if (!alive)
        co_return;
    // These follow the flush so that the resume data is written out first. The lifetime ends last,
    // because the token checked above belongs to it.
    _linker.dispose();
    _api->dispose();
    _state.dispose();
    _lifetime.dispose();
}
