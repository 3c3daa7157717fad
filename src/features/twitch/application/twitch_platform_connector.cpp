/*
 * Runs a Twitch connection from account linking through the EventSub socket to published events.
 * connect() opens the socket and waits, the socket's welcome attaches the subscriptions, and
 * success releases the waiter and starts polling the stream state. A lost transport leads to
 * delayed reconnects until the list of delays is used up. The stop flag, the transport generation
 * and the lifetime token are shared by these paths: coroutines test them after a wait so as not to
 * act on a connection that was closed or replaced meanwhile.
 */
#include "features/twitch/application/twitch_platform_connector.h"

#include "core/common/first_of.h"
#include "core/common/lumora_exception.h"
#include "features/twitch/domain/twitch_event_sub_revocation_policy.h"
#include "features/twitch/domain/twitch_json.h"

#include <QCoreApplication>

#include <coroutine>

using namespace std::chrono_literals;

// Connects the two paths of connect(): the call that waits and the welcome
// that attaches the subscriptions. It completes once, with or without an
// error; the waiter resumes on a later turn of the event loop.
struct TwitchPlatformConnector::ReadySignal {
    bool completed = false;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    std::unique_ptr<ScheduledTimer> deadline;

    void complete(std::exception_ptr failure = nullptr)
    {
        // The first result wins. The welcome, a failed attachment, the deadline and dispose() can
        // all arrive here.
        if (completed)
            return;
        completed = true;
        error = std::move(failure);
        // With no waiter yet, setting `completed` is enough: a later wait sees it and does not
        // suspend.
        if (waiter) {
            const std::coroutine_handle<> handle = waiter;
            // Queued so that the waiter does not run inside the caller, for instance in the middle
            // of markEventSubReady() or of the deadline's own callback.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }
};

namespace {

// Suspends a coroutine on a ReadySignal through references to two of its fields, so the signal
// must outlive the wait. There is room for one waiter; a second would replace the first.
class ReadyAwaiter {
public:
    ReadyAwaiter(bool &completed, std::coroutine_handle<> &waiter) : _completed(completed), _waiter(waiter) {}
    bool await_ready() const noexcept { return _completed; }
    void await_suspend(std::coroutine_handle<> handle) { _waiter = handle; }
    void await_resume() noexcept {}

private:
    bool &_completed;
    std::coroutine_handle<> &_waiter;
};

// A missing or mistyped field gives none instead of throwing, so callers can choose a fallback for
// odd messages.
std::optional<QString> lenientText(const Json &object, std::string_view key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return fromJsonString(found->get_ref<const std::string &>());
}

QString errorText(const std::exception_ptr &error) { return exceptionText(error); }

// The connection once the transport is down: no viewer count and no live
// session; `error` becomes the last error, none clears it.
PlatformConnectionUpdate twitchTransportDown(PlatformConnectionStatus status,
                                             std::optional<QString> error = std::nullopt)
{
    return {.status = status,
            .viewerCount = 0,
            .viewerCountAvailable = false,
            .clearLiveSessionId = true,
            .lastError = error,
            .clearLastError = !error};
}

// Unlinked: the transport down and the account name gone.
PlatformConnectionUpdate twitchUnlinked()
{
    PlatformConnectionUpdate update = twitchTransportDown(PlatformConnectionStatus::unlinked);
    update.clearAccountName = true;
    return update;
}

} // namespace

// The enricher, the link coordinator and the attachment coordinator are built from *_api, so _api
// must be declared before them in the class.
TwitchPlatformConnector::TwitchPlatformConnector(std::unique_ptr<TwitchApi> api, TwitchEventNormalizer normalizer,
                                                 Clock &clock, SystemBrowser &browser, QUrl eventSubAddress,
                                                 Texts texts, QObject *parent)
    : PlatformConnector(PlatformConnection(StreamPlatform::twitch), parent), _api(std::move(api)),
      _normalizer(std::move(normalizer)), _clock(clock), _eventSubAddress(std::move(eventSubAddress)),
      _texts(std::move(texts)), _enricher(*_api, *_api, clock), _oauthLink(*_api, clock, browser),
      _attachment(*_api)
{
    qRegisterMetaType<TwitchUserMediaChange>();
    _eventSub = new TwitchEventSubSocket(clock, socketCallbacks(), this);
    _enricher.onAvatarResolved = [this](const QString &userId, const QString &avatarUrl) {
        if (!_disposed)
            emit userMediaChanged(TwitchUserMediaChange{avatarUrl, userId});
    };
    _enricher.onBadgeCatalogLoaded = [this] {
        if (!_disposed)
            emit userMediaChanged(TwitchUserMediaChange{});
    };
}

TwitchPlatformConnector::~TwitchPlatformConnector()
{
    // Coroutines that are still suspended find their token dead when they resume and return before
    // touching members.
    _lifetime.dispose();
    _disposed = true;
}

// The callbacks hold a plain `this`. Those that change the state directly test _disposed
// themselves; the others rely on the test at the start of the method they call.
TwitchEventSubSocketCallbacks TwitchPlatformConnector::socketCallbacks()
{
    TwitchEventSubSocketCallbacks callbacks;
    callbacks.onWelcome = [this](QString sessionId) { return handleEventSubWelcome(std::move(sessionId)); };
    callbacks.onMigrationCompleted = [this] { return handleMigrationCompleted(); };
    callbacks.onNotification = [this](const Json &envelope) { handleNotification(envelope); };
    callbacks.onRevocation = [this](const Json &envelope) { handleRevocation(envelope); };
    callbacks.onReconnecting = [this] {
        if (!_disposed)
            setConnectionState({.status = PlatformConnectionStatus::reconnecting});
    };
    callbacks.onNotice = [this](const QString &text) {
        if (!_disposed)
            setConnectionState({.lastError = text});
    };
    callbacks.onTransportLost = [this](const QString &reason) { scheduleReconnect(reason); };
    return callbacks;
}

void TwitchPlatformConnector::setConnectionState(const ConnectionUpdate &update)
{
    // Set at the end of dispose(); later updates are dropped.
    if (_streamsClosed)
        return;
    setConnection(update.appliedTo(connection()));
}

bool TwitchPlatformConnector::isActive() const { return isActiveConnectionStatus(connection().status()); }

std::shared_ptr<TwitchPlatformConnector::ReadySignal> TwitchPlatformConnector::armReadySignal()
{
    auto ready = std::make_shared<ReadySignal>();
    // The signal owns the timer and the timer owns this callback. A shared pointer here would form
    // a cycle that keeps the signal alive.
    const std::weak_ptr<ReadySignal> weak = ready;
    ready->deadline = _clock.singleShot(readyTimeout, [weak] {
        if (const auto signal = weak.lock())
            signal->complete(std::make_exception_ptr(
                LumoraException(QStringLiteral("Twitch EventSub did not become ready within 90 seconds."))));
    });
    return ready;
}

// Takes the signal by value so that it survives the wait even when _ready is reset or replaced in
// the meantime. Rethrows the error the signal was completed with.
QCoro::Task<void> TwitchPlatformConnector::waitReady(std::shared_ptr<ReadySignal> ready)
{
    ReadyAwaiter awaiter(ready->completed, ready->waiter);
    co_await awaiter;
    ready->deadline.reset();
    if (ready->error)
        std::rethrow_exception(ready->error);
}

// Does nothing while the connection is active. Otherwise it completes once the critical
// subscriptions are attached, or earlier when the socket reports that it did not open. A failure
// while opening or waiting closes the socket, leaves the state at retryAvailable and is rethrown.
QCoro::Task<void> TwitchPlatformConnector::connect()
{
    if (_disposed)
        throw StateError(QStringLiteral("Twitch connector is disposed."));
    if (isActive())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // Asked afresh so that an account unlinked or short of permissions is noticed before a socket
    // is opened.
    co_await refreshLinkState();
    if (!alive)
        co_return;
    if (!_linkState.linked())
        throw StateError(QStringLiteral("Link Twitch before connecting to EventSub."));
    if (_linkState.reauthorizationRequired())
        throw StateError(QStringLiteral("Twitch permissions changed. Relink Twitch before connecting."));

    try {
        QCoro::Task<void> warm = firstOf<void>(_enricher.warmBadgeCatalog(), CancellationToken(), _clock,
                                               std::optional<Clock::Duration>(badgeWarmUpLimit),
                                               std::function<std::exception_ptr()>());
        co_await std::move(warm);
    } catch (...) {
        // A slow or failed catalog never holds the connection back.
    }
    if (!alive)
        co_return;

    // disconnect() leaves _stopped set, which would make markEventSubReady() and
    // scheduleReconnect() return at once. The raised generation makes stream polls of the previous
    // transport stale.
    _stopped = false;
    _attempts = 0;
    ++_transportGeneration;
    _reconnectTimer.reset();
    _attachment.reset();
    const std::optional<QString> name = _linkState.bestName();
    setConnectionState({.status = PlatformConnectionStatus::connecting,
                        .accountName = name,
                        .clearAccountName = !name,
                        .clearLastError = true});
    // Armed before the socket opens, because the welcome may be handled before the connect call
    // below returns and needs a signal to complete.
    const std::shared_ptr<ReadySignal> ready = armReadySignal();
    _ready = ready;

    std::exception_ptr failure;
    try {
        const bool opened = co_await _eventSub->connect(_eventSubAddress);
        if (!alive)
            co_return;
        // When the socket did not open there is no welcome to come, and waiting would last until
        // the deadline.
        if (opened) {
            co_await waitReady(ready);
            if (!alive)
                co_return;
        }
        // A later connect() may have armed its own signal, which must not be cleared here.
        if (_ready == ready)
            _ready.reset();
        co_return;
    } catch (...) {
        // Kept for later because C++ does not allow co_await in a catch handler, and the socket
        // has to be closed before the rethrow.
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    co_await _eventSub->close();
    if (!alive)
        co_return;
    setConnectionState({.status = PlatformConnectionStatus::retryAvailable, .lastError = errorText(failure)});
    if (_ready == ready)
        _ready.reset();
    std::rethrow_exception(failure);
}

QCoro::Task<void> TwitchPlatformConnector::handleEventSubWelcome(QString sessionId)
{
    if (_disposed)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    std::exception_ptr failure;
    try {
        // The last two callbacks can run from the detached second step, after this coroutine has
        // ended, so they test _disposed themselves.
        co_await _attachment.attachSession(
            std::move(sessionId), [this] { return markEventSubReady(); },
            [this](std::exception_ptr error) {
                if (!_disposed)
                    setConnectionState({.lastError = QStringLiteral("Twitch connected, but optional EventSub setup failed: ")
                                                     + errorText(error)});
            },
            [this] {
                if (!_disposed)
                    reemitConnection();
            });
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !failure || _disposed)
        co_return;
    // While connect() is waiting, the failure goes to it and it reports the error. Without a
    // waiter, as after an automatic reconnect, the next attempt is scheduled instead.
    if (_ready && !_ready->completed)
        _ready->complete(failure);
    else
        scheduleReconnect(QStringLiteral("Twitch EventSub attach failed: ") + errorText(failure));
}

QCoro::Task<void> TwitchPlatformConnector::markEventSubReady()
{
    if (_disposed || _stopped)
        co_return;
    const PlatformConnection &current = connection();
    // A connection that still counts as connected and has a session id is shown as reconnecting,
    // not as waiting for a stream, until the poll below settles it.
    const bool resumingLive = current.isConnected() && !current.liveSessionId().value_or(QString()).trimmed().isEmpty();
    setConnectionState({.status = resumingLive ? PlatformConnectionStatus::reconnecting
                                               : PlatformConnectionStatus::waitingForStream,
                        .clearLastError = true});
    // Reset after the subscriptions are attached and not when the socket opens, so that a socket
    // that opens but fails to attach keeps moving on to the later delays.
    _attempts = 0;
    _streamStateTimer = _clock.periodic(streamStatePollInterval, [this] { refreshStreamStateInBackground(); });
    if (_ready && !_ready->completed)
        _ready->complete();
    // Polls at once; the timer would leave the state open for a full interval.
    refreshStreamStateInBackground();
}

void TwitchPlatformConnector::refreshStreamStateInBackground()
{
    // Nobody awaits this task, so the silent mode turns a failed request into the last error
    // instead of an exception that no one sees.
    QCoro::Task<void> detached = refreshStreamState(true);
}

// When not silent, a failed request is rethrown and the connection is left as it is;
// handleMigrationCompleted() turns that into a reconnect.
QCoro::Task<void> TwitchPlatformConnector::refreshStreamState(bool silent)
{
    if (_disposed || _stopped || !_eventSub->hasCurrentSocket())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // Remembered before the request so that the answer can be matched to the transport it was
    // asked for.
    const int transport = _transportGeneration;
    std::optional<TwitchStreamState> state;
    std::exception_ptr failure;
    try {
        state = co_await _api->streamState();
    } catch (...) {
        failure = std::current_exception();
    }
    // A poll that returns after a disconnect or a lost transport must not
    // bring the old status back over "reconnecting".
    if (!alive || _disposed || _stopped || transport != _transportGeneration)
        co_return;
    if (failure) {
        if (!silent)
            std::rethrow_exception(failure);
        setConnectionState({.lastError = errorText(failure)});
        co_return;
    }
    const std::optional<QString> liveId = connection().liveSessionId();
    // Compared before the new id is written below. With "A" stored, an answer of "B" starts a new
    // session in the enricher, while a repeated "A" leaves it alone.
    if (state->live() && state->id() && state->id() != liveId)
        _enricher.resetSession();
    ConnectionUpdate update{.status = state->live() ? PlatformConnectionStatus::connected
                                                    : PlatformConnectionStatus::waitingForStream,
                            .viewerCount = state->viewerCount(),
                            .viewerCountAvailable = true,
                            .clearLastError = true};
    if (state->live()) {
        update.liveSessionId = state->id();
        update.streamStartedAt = state->startedAt();
    } else {
        update.clearLiveSessionId = true;
    }
    setConnectionState(update);
}

void TwitchPlatformConnector::handleNotification(const Json &envelope)
{
    if (_disposed)
        return;
    const Json &payload = twitch_json::objectAt(envelope, "payload");
    const QString type = lenientText(twitch_json::objectAt(payload, "subscription"), "type").value_or(QString());
    const Json &event = twitch_json::objectAt(payload, "event");

    // Applied before normalizing, so that the event is already given the id of the session that is
    // starting.
    if (type == QLatin1String("stream.online")) {
        const std::optional<QString> streamId = lenientText(event, "id");
        if (streamId && streamId != connection().liveSessionId())
            _enricher.resetSession();
        std::optional<UtcTime> startedAt;
        if (const auto text = lenientText(event, "started_at"))
            startedAt = UtcTime::parseIso8601(*text);
        setConnectionState({.status = PlatformConnectionStatus::connected,
                            .liveSessionId = streamId,
                            .streamStartedAt = startedAt,
                            .clearLastError = true});
    }

    try {
        const std::optional<NormalizedPlatformEvent> normalized = _normalizer.normalize(envelope, connection().liveSessionId());
        if (normalized && !_streamsClosed) {
            // Published at once with the user data already cached, so chat does not wait for
            // requests. Avatars found later are announced through userMediaChanged.
            publishEvent(normalized->copyWith(_enricher.resolveCached(normalized->user())));
            const auto moderator = event.find("moderator_user_id");
            // Prefetching is limited to chat messages and events that name a moderator.
            if (!_disposed
                && (type == QLatin1String("channel.chat.message") || (moderator != event.end() && moderator->is_string()))) {
                QCoro::Task<void> detached = _enricher.prefetch(normalized->user());
            }
        }
    } catch (...) {
        // One bad message is reported once; the socket and every later
        // message go on.
        if (!_streamsClosed)
            emit eventStreamFailed(std::current_exception());
    }
    // Receivers of the event may have disposed the connector while it was being published.
    if (_disposed)
        return;

    if (type == QLatin1String("stream.online")) {
        // The update above sets no viewer count; this poll fetches it.
        refreshStreamStateInBackground();
    } else if (type == QLatin1String("stream.offline")) {
        // Done after publishing, so that the offline event is still normalized with the id of the
        // session that is ending.
        setConnectionState({.status = PlatformConnectionStatus::waitingForStream,
                            .clearLiveSessionId = true,
                            .clearLastError = true});
        refreshStreamStateInBackground();
    }
}

// Attaches nothing anew. It reads the stream state again and treats a failure like a lost
// transport, with the attempts counted from zero.
QCoro::Task<void> TwitchPlatformConnector::handleMigrationCompleted()
{
    if (_disposed)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _attempts = 0;
    std::exception_ptr failure;
    try {
        co_await refreshStreamState(false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive && failure)
        scheduleReconnect(QStringLiteral("Twitch migration refresh failed: ") + errorText(failure));
}

void TwitchPlatformConnector::handleRevocation(const Json &envelope)
{
    if (_disposed)
        return;
    const Json &subscription = twitch_json::objectAt(twitch_json::objectAt(envelope, "payload"), "subscription");
    // The fallback texts let the policy decide even when the message lacks a status or type.
    const QString status = lenientText(subscription, "status").value_or(QStringLiteral("revoked"));
    const QString type = lenientText(subscription, "type").value_or(QStringLiteral("unknown"));
    switch (TwitchEventSubRevocationPolicy::resolve(status, type)) {
    case TwitchEventSubRevocationAction::keepTransport:
        setConnectionState({.lastError = QStringLiteral("Twitch revoked %1 (%2).").arg(type, status)});
        if (TwitchEventSubRevocationPolicy::shouldRefreshAuthorization(status)) {
            // The lambda captures nothing and takes the connector as a parameter, because
            // parameters are copied into the coroutine's frame. Captures would live in the
            // temporary lambda, which is gone after this statement while the coroutine may still
            // be suspended.
            QCoro::Task<void> detached = [](TwitchPlatformConnector *self) -> QCoro::Task<void> {
                try {
                    co_await self->refreshLinkState();
                } catch (...) {
                    // Reported as the connection's error by the refresh itself.
                }
            }(this);
        }
        break;
    case TwitchEventSubRevocationAction::reconnectTransport:
        // scheduleReconnect() resets this too, but not when it returns early because a timer is
        // already pending.
        _attachment.reset();
        scheduleReconnect(QStringLiteral("Twitch chat subscription was revoked (%1).").arg(status));
        break;
    case TwitchEventSubRevocationAction::relinkAccount: {
        _attachment.reset();
        QCoro::Task<void> detached = stopForCriticalRevocation(_texts.chatAuthorizationRevoked, true);
        break;
    }
    case TwitchEventSubRevocationAction::updateRequired: {
        _attachment.reset();
        QCoro::Task<void> detached = stopForCriticalRevocation(_texts.chatSubscriptionUnsupported, false);
        break;
    }
    }
}

// Ends the connection without an automatic retry and leaves `message` as the last error. With
// `refreshAccount` the link state is read again, since the authorization itself may be gone.
QCoro::Task<void> TwitchPlatformConnector::stopForCriticalRevocation(QString message, bool refreshAccount)
{
    const LifetimeToken alive = _lifetime.token();
    // Raised before the close, so that a poll answering during the wait cannot overwrite the state
    // set below.
    ++_transportGeneration;
    _streamStateTimer.reset();
    _reconnectTimer.reset();
    setConnectionState({.status = PlatformConnectionStatus::retryAvailable,
                        .viewerCountAvailable = false,
                        .lastError = message});
    co_await _eventSub->close();
    if (!alive || _disposed || _stopped)
        co_return;
    if (refreshAccount) {
        try {
            co_await refreshLinkState();
        } catch (...) {
            // The refresh reported its own failure.
        }
        // For an unlinked account the refresh has already set the unlinked state, which must stay.
        // After a failed refresh the old link state still counts.
        if (!alive || _disposed || _stopped || !_linkState.linked())
            co_return;
    }
    // Set again because the refresh may have replaced both the status and the message.
    setConnectionState(twitchTransportDown(PlatformConnectionStatus::retryAvailable, message));
}

void TwitchPlatformConnector::scheduleReconnect(const QString &reason)
{
    // One loss can be reported more than once. Without the timer test each report would use up an
    // attempt and restart the delay.
    if (_disposed || _stopped || _reconnectTimer)
        return;
    ++_transportGeneration;
    _attachment.reset();
    _streamStateTimer.reset();
    // _attempts is both the count and the index: 0 picks the first delay, and a value equal to the
    // list's size means that none is left and the user has to retry.
    if (_attempts >= static_cast<int>(reconnectDelaysSeconds.size())) {
        setConnectionState(twitchTransportDown(PlatformConnectionStatus::retryAvailable,
                                               reason + QStringLiteral(" Retry manually.")));
        return;
    }
    const int delay = reconnectDelaysSeconds[static_cast<std::size_t>(_attempts)];
    ++_attempts;
    setConnectionState({.status = PlatformConnectionStatus::reconnecting,
                        .lastError = reason + QStringLiteral(" Reconnecting in %1s\u2026").arg(delay)});
    _reconnectTimer = _clock.singleShot(std::chrono::seconds(delay), [this] {
        QCoro::Task<void> detached = runReconnect();
    });
}

QCoro::Task<void> TwitchPlatformConnector::runReconnect()
{
    // Cleared first, because a timer still set would make scheduleReconnect() return early and a
    // failure of this attempt could not lead to the next.
    _reconnectTimer.reset();
    if (_disposed || _stopped)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    std::exception_ptr failure;
    try {
        co_await _eventSub->close();
        if (!alive)
            co_return;
        co_await refreshLinkState();
        if (!alive || _disposed || _stopped)
            co_return;
        if (!_linkState.linked()) {
            // Replaces the plain unlinked state set by the refresh with one that tells the reason.
            setConnectionState(twitchTransportDown(PlatformConnectionStatus::unlinked,
                                                   QStringLiteral("Twitch authorization was revoked. Link Twitch again.")));
            co_return;
        }
        // No further attempt is scheduled, since only the user can grant the permissions.
        if (_linkState.reauthorizationRequired()) {
            setConnectionState(twitchTransportDown(PlatformConnectionStatus::retryAvailable,
                                                   QStringLiteral("Twitch permissions changed. Relink Twitch to continue.")));
            co_return;
        }
        // False: the socket reported the reason and the next attempt is
        // already scheduled. True: the welcome carries on.
        co_await _eventSub->connect(_eventSubAddress);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive)
        scheduleReconnect(QStringLiteral("Twitch reconnect failed: ") + errorText(failure));
}

QCoro::Task<void> TwitchPlatformConnector::refreshLinkState()
{
    const LifetimeToken alive = _lifetime.token();
    std::optional<TwitchLinkState> state;
    std::exception_ptr failure;
    try {
        state = co_await _api->status();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        // Stored before the rethrow, so callers that swallow the exception still leave the error
        // visible.
        setConnectionState({.status = PlatformConnectionStatus::error, .lastError = errorText(failure)});
        std::rethrow_exception(failure);
    }
    // Compared before _linkState is overwritten: another user id means that the loaded badges
    // belong to a different account.
    if (state->twitchUserId() != _linkState.twitchUserId())
        _enricher.clearBadgeCatalog();
    _linkState = *state;
    const std::optional<QString> name = _linkState.bestName();
    if (_linkState.linked()) {
        // An active connection keeps its status and last error, so a refresh while connected
        // changes just the account name.
        if (isActive())
            setConnectionState({.accountName = name, .clearAccountName = !name});
        else
            setConnectionState({.status = PlatformConnectionStatus::ready,
                                .accountName = name,
                                .clearAccountName = !name,
                                .clearLastError = true});
        co_return;
    }
    if (_eventSub->hasCurrentSocket()) {
        // _linkState is already the unlinked one here, so disconnect() ends in the unlinked status
        // and not in ready.
        co_await disconnect();
        if (!alive)
            co_return;
    }
    setConnectionState(twitchUnlinked());
}

QCoro::Task<void> TwitchPlatformConnector::initialize()
{
    const LifetimeToken alive = _lifetime.token();
    co_await refreshLinkState();
    if (alive && _linkState.linked()) {
        // Not awaited, so that loading badges does not delay start-up.
        QCoro::Task<void> detached = _enricher.warmBadgeCatalog();
    }
}

QCoro::Task<void> TwitchPlatformConnector::link()
{
    if (_oauthLink.isRunning() || _disposed)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    if (isActive()) {
        co_await disconnect();
        if (!alive)
            co_return;
    }
    // The task starts running on this call, so isRunning() can already be true when observers are
    // told on the next line. Awaiting it directly would notify them only after the linking had
    // ended.
    QCoro::Task<TwitchLinkState> running = _oauthLink.run(_linkState);
    reemitConnection(); // observers read isLinking() again
    std::optional<TwitchLinkState> result;
    std::exception_ptr failure;
    try {
        result = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    // Disposed meanwhile (its requests were cancelled): end quietly.
    if (!alive || _disposed)
        co_return;
    // Leaves _linkState as it was before the attempt.
    if (failure)
        std::rethrow_exception(failure);
    _enricher.clearBadgeCatalog();
    _linkState = *result;
    const std::optional<QString> name = _linkState.bestName();
    // A cancelled run gives back the state passed in, so the result may still be unlinked.
    setConnectionState({.status = _linkState.linked() ? PlatformConnectionStatus::ready : PlatformConnectionStatus::unlinked,
                        .accountName = _linkState.linked() ? name : std::nullopt,
                        .clearAccountName = !_linkState.linked() || !name,
                        .clearLastError = true});
}

// The transport goes down first. If the API request then fails, the exception reaches the caller
// and the stored link state is kept.
QCoro::Task<void> TwitchPlatformConnector::unlink()
{
    const LifetimeToken alive = _lifetime.token();
    co_await disconnect();
    if (!alive)
        co_return;
    co_await _api->unlink();
    if (!alive)
        co_return;
    _enricher.clearBadgeCatalog();
    _linkState = TwitchLinkState();
    _attachment.reset();
    setConnectionState(twitchUnlinked());
}

QCoro::Task<void> TwitchPlatformConnector::retry()
{
    const LifetimeToken alive = _lifetime.token();
    // Leaves the active status, which would otherwise make connect() return without doing
    // anything.
    co_await disconnect();
    if (!alive)
        co_return;
    co_await connect();
}

QCoro::Task<void> TwitchPlatformConnector::disconnect()
{
    const LifetimeToken alive = _lifetime.token();
    // Set before the wait, so that a welcome or a lost transport reported while the socket closes
    // neither starts polling nor schedules a reconnect.
    _stopped = true;
    ++_transportGeneration;
    _reconnectTimer.reset();
    _streamStateTimer.reset();
    _attachment.reset();
    co_await _eventSub->close();
    if (!alive || _disposed)
        co_return;
    setConnectionState(
        twitchTransportDown(_linkState.linked() ? PlatformConnectionStatus::ready : PlatformConnectionStatus::unlinked));
}

QCoro::Task<void> TwitchPlatformConnector::dispose()
{
    if (_disposed)
        co_return;
    _disposed = true;
    _stopped = true;
    _reconnectTimer.reset();
    _streamStateTimer.reset();
    // Work still pending (a link poll, a token refresh, a socket open, a
    // connect waiting for its welcome) ends without touching the connector.
    _lifetime.dispose();
    _oauthLink.dispose();
    // Wakes a waiting connect(). Its token is already dead, so it returns quietly instead of
    // changing the state or rethrowing.
    if (_ready)
        _ready->complete(std::make_exception_ptr(StateError(QStringLiteral("Twitch connector is disposed."))));
    TwitchEventSubSocket *socket = _eventSub;
    TwitchApi *api = _api.get();
    co_await socket->dispose();
    api->dispose();
    // From here on setConnectionState() ignores updates.
    _streamsClosed = true;
}
