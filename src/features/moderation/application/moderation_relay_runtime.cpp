/*
 * Keeps a streamer's moderators connected through the relay with three coroutine loops that run
 * side by side: one polls for commands, executes and acknowledges them, one publishes the live
 * chat and the runtime state, one reads who is online. They share pending flags: whoever sets one
 * wakes the publisher, which sends only while there is an audience. Each loop checks its lifetime
 * token and _running after a wait, because the object may have been destroyed or stopped
 * meanwhile, and completes its own Completion at the end. shutdown() stops the loops, says goodbye
 * to the relay and waits for those ends; start() has no effect after that.
 */
#include "features/moderation/application/moderation_relay_runtime.h"

#include "core/common/first_of.h"
#include "features/moderation/application/moderator_live_projection.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// What keeps one wait of the relay's loops armed: the timer and the stop
// signal, each completing `wake`. Built outside the coroutines (g++ 12
// mishandles lambdas that copy a coroutine's locals).
struct RelayWaitGuards {
    std::unique_ptr<ScheduledTimer> timer;
    CancellationRegistration stop;
};

// A null clock arms no timer, so only the stop signal or another holder of `wake` ends the wait.
// The caller keeps the returned guards in scope until its wait is over.
RelayWaitGuards armRelayWait(Clock *clock, Clock::Duration delay, const CancellationToken &stop,
                             const Completion &wake)
{
    RelayWaitGuards guards;
    if (clock)
        guards.timer = clock->singleShot(delay, [wake] { wake.complete(); });
    guards.stop = stop.onCancelled([wake] { wake.complete(); });
    return guards;
}

// The relay delivering the same command again (its acknowledgement was
// lost), not another command that reuses the id.
bool isRelayRedelivery(const ModerationRelayCommand &command, const ModerationRelayCommand &kept)
{
    return command.commandId == kept.commandId && command.type == kept.type &&
           command.moderatorUserId == kept.moderatorUserId && command.payload == kept.payload;
}

// Decides whether a retry is pointless: an API error below 500 other than 429 is permanent,
// everything else is worth another try. So 409 gives true, while 429, 503 and an exception of an
// unrelated type give false.
bool relayFailureIsPermanent(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ModerationRelayApiException &error) {
        return error.status() < 500 && error.status() != 429;
    } catch (...) {
        return false;
    }
}

// Lets shutdown move on to its next step whether the awaited work succeeded or threw.
QCoro::Task<void> relayIgnoringFailure(QCoro::Task<void> work)
{
    try {
        co_await std::move(work);
    } catch (...) {
    }
}

} // namespace

// The source is called during construction, so it must be usable by then. _state is read through
// the moved-in source and _stateText from _state, which makes the declaration order of these three
// members matter.
ModerationRelayRuntime::ModerationRelayRuntime(std::unique_ptr<ModerationRelayApi> api, CommandHandler handler,
                                               RuntimeStateSource runtimeState,
                                               std::unique_ptr<ModeratorLiveProjection> projection, Clock &clock,
                                               Localizer localize, std::function<void()> notify)
    : _api(std::move(api)),
      _handler(std::move(handler)),
      _projection(std::move(projection)),
      _clock(clock),
      _localize(std::move(localize)),
      _notify(std::move(notify)),
      _runtimeStateSource(std::move(runtimeState)),
      _state(_runtimeStateSource()),
      _stateText(_state.jsonText())
{
    // Completed from the start, so the first execute() has nothing to wait for.
    _handlerIdle.complete();
}

ModerationRelayRuntime::~ModerationRelayRuntime()
{
    // Ended before the stop signal is raised: a loop resumed by that signal then finds its token
    // dead and leaves without touching a member.
    _lifetime.dispose();
    QObject::disconnect(_projectionSubscription);
    _stop.cancel();
}

void ModerationRelayRuntime::notify()
{
    if (!_disposed && _notify)
        _notify();
}

void ModerationRelayRuntime::setStatus(ModerationRelayStatus status, std::optional<QString> error)
{
    // The command loop reports connected on every round; without this check each round would
    // notify.
    if (status == _status && error == _error)
        return;
    _status = status;
    _error = std::move(error);
    notify();
}

void ModerationRelayRuntime::start()
{
    if (_running || _disposed || _apiClosed || _shuttingDown)
        return;
    _running = true;
    _stop = CancellationToken();
    if (_projection) {
        _projectionSubscription =
            QObject::connect(_projection.get(), &ModeratorLiveProjection::changed, _projection.get(),
                             [this](const ModeratorLiveProjectionChange &change) { handleLiveChange(change); });
    }
    // Set before the loops start, because each runs inside its call up to its first suspension and
    // may already report a status of its own.
    setStatus(ModerationRelayStatus::connecting, std::nullopt);
    const Completion commands;
    const Completion publications;
    const Completion presence;
    // Stored before the loops run, so a shutdown begun at any point after this finds all three
    // ends to wait for.
    _loopsDone = {commands, publications, presence};
    // The loops run on by themselves; shutdown() waits for their ends.
    runCommands(commands);
    runPublications(publications);
    runPresence(presence);
}

void ModerationRelayRuntime::stop()
{
    // Cleared before anything is woken, so a loop that resumes at once already sees that it has to
    // leave.
    _running = false;
    _stop.cancel();
    wakePublisher();
}

void ModerationRelayRuntime::closeApi()
{
    // Both dispose() and runShutdown() come through here; the flag keeps the client from being
    // disposed twice.
    if (_apiClosed)
        return;
    _apiClosed = true;
    _api->dispose();
}

void ModerationRelayRuntime::wakePublisher()
{
    if (_publisherWake)
        _publisherWake->complete();
}

bool ModerationRelayRuntime::liveAudience() const
{
    // Until a first presence read succeeds nobody knows who is online, so an audience is assumed.
    // After that the list decides.
    return !_lastPresenceRead || !_onlineModerators.isEmpty();
}

bool ModerationRelayRuntime::snapshotDue() const
{
    // The first snapshot is due at once, later ones only when snapshotSpacing has passed. Measured
    // on the monotonic clock, so setting the system time neither delays nor hurries one.
    return _snapshotPending && (!_lastSnapshotAt || _clock.monotonicNow() - *_lastSnapshotAt >= snapshotSpacing);
}

bool ModerationRelayRuntime::isPublisherWaiting() const
{
    // A wake that was completed but not yet acted on counts as busy: the publisher is about to
    // look by itself.
    return _publisherWake && !_publisherWake->isSettled();
}

bool ModerationRelayRuntime::hasPendingPublications() const
{
    // Without an audience the flags stay set but count as nothing to do, so the publisher sleeps
    // until a presence read finds someone and wakes it.
    return liveAudience() && (_runtimeStatePending || _snapshotPending || !_pendingUpserts.isEmpty());
}

QCoro::Task<void> ModerationRelayRuntime::delayOrStop(Clock::Duration duration)
{
    // Already stopped means no wait at all. The caller isn't told whether time or stop ended the
    // wait, so it has to check _running again.
    if (!_running)
        co_return;
    const Completion wake;
    const RelayWaitGuards guards = armRelayWait(&_clock, duration, _stop, wake);
    co_await wake.wait();
}

void ModerationRelayRuntime::runtimeStateMayHaveChanged()
{
    if (_disposed)
        return;
    _runtimeStateStale = true;
    // A waiting publisher with someone to show the state to must learn now
    // whether there is something new; a busy one looks when its cycle ends,
    // and with nobody online nobody looks.
    if (isPublisherWaiting() && liveAudience())
        refreshRuntimeState();
}

void ModerationRelayRuntime::updateRuntimeState(const ModeratorRuntimeState &state)
{
    if (_disposed)
        return;
    // The given state replaces whatever the source would say, so the next read doesn't ask the
    // source until a new change is reported.
    _runtimeStateStale = false;
    takeRuntimeState(state);
}

int ModerationRelayRuntime::runtimeStateRevision()
{
    refreshRuntimeState();
    return _runtimeStateRevision;
}

// The reference points at the member, whose content is replaced with the next new state; copy it
// to keep it.
const QByteArray &ModerationRelayRuntime::runtimeStateText()
{
    refreshRuntimeState();
    return _stateText;
}

void ModerationRelayRuntime::refreshRuntimeState()
{
    if (!_runtimeStateStale || _disposed)
        return;
    // Cleared before the source is asked, so a change reported while the state is being built
    // isn't wiped out afterwards.
    _runtimeStateStale = false;
    try {
        takeRuntimeState(_runtimeStateSource());
    } catch (...) {
        // The publisher's loop asks for the state too: a state that cannot
        // be built now keeps the last one and is asked for again later,
        // instead of ending the loop.
        _runtimeStateStale = true;
    }
}

void ModerationRelayRuntime::takeRuntimeState(ModeratorRuntimeState state)
{
    QByteArray text = state.jsonText();
    // Equality is judged on the JSON text: a state that would look the same to the moderators
    // raises no revision and wakes nobody.
    if (text == _stateText)
        return;
    _state = std::move(state);
    _stateText = std::move(text);
    ++_runtimeStateRevision;
    _runtimeStatePending = true;
    wakePublisher();
}

void ModerationRelayRuntime::handleLiveChange(const ModeratorLiveProjectionChange &change)
{
    if (!_running)
        return;
    if (!liveAudience()) {
        // Nobody watches: chat is not uploaded to no one (at 200 messages a
        // second that was megabits a second). The first moderator to come
        // online gets one whole snapshot.
        _snapshotPending = true;
        _pendingUpserts.clear();
        return;
    }
    if (change.isSnapshot()) {
        // A snapshot reads the whole projection when it is sent, so single changes collected
        // before it, or arriving while it is pending, need not be kept.
        _snapshotPending = true;
        _pendingUpserts.clear();
    } else if (!_snapshotPending && change.message) {
        // One entry per event id: a message changed twice before the next cycle goes out once, in
        // its first position. Only changes that carry a message get here, which publishPending()
        // relies on when it dereferences it.
        const auto same = std::find_if(_pendingUpserts.begin(), _pendingUpserts.end(), [&](const auto &pending) {
            return pending.message->eventId() == change.message->eventId();
        });
        if (same != _pendingUpserts.end())
            *same = change;
        else
            _pendingUpserts.append(change);
        // Beyond the limit one snapshot replaces the whole list, which bounds the memory and the
        // number of requests while the publisher is slow or backing off.
        if (_pendingUpserts.size() > pendingUpsertLimit) {
            _pendingUpserts.clear();
            _snapshotPending = true;
        }
    }
    wakePublisher();
}

QCoro::Task<ModerationRelayCommandResult> ModerationRelayRuntime::execute(ModerationRelayCommand command)
{
    const LifetimeToken alive = _lifetime.token();
    // One handler call at a time, in arrival order.
    const Completion previous = _handlerIdle;
    const Completion mine;
    // Put in place before the first suspension, so the next caller queues behind this one. Three
    // calls form a chain: the second waits for the first's completion, the third for the second's.
    _handlerIdle = mine;
    co_await previous.wait();
    if (!alive) {
        // Completed even though the runtime is gone, otherwise the calls queued behind would wait
        // forever.
        mine.complete();
        co_return ModerationRelayCommandResult{false, QStringLiteral("command_failed"), std::nullopt};
    }
    ModerationRelayCommandResult result = co_await runHandler(std::move(command));
    mine.complete();
    co_return result;
}

QCoro::Task<ModerationRelayCommandResult> ModerationRelayRuntime::runHandler(ModerationRelayCommand command)
{
    const LifetimeToken alive = _lifetime.token();
    const UtcTime now = _clock.now();
    // Looked up before the expiry check, so a command delivered again after its deadline gets its
    // real result and not "command_expired", and the handler doesn't run twice.
    if (std::optional<ModerationRelayCommandResult> kept = keptResultFor(command, now))
        co_return ModerationRelayCommandResult(*kept);
    ModerationRelayCommandResult result;
    bool refused = false;
    if (command.isExpired(now)) {
        result = {false, QStringLiteral("command_expired"),
                  _localize ? _localize(expiredMessageKey) : expiredMessageKey};
    } else {
        bool failed = false;
        try {
            result = co_await _handler(command);
        } catch (...) {
            failed = true;
        }
        if (!alive)
            co_return ModerationRelayCommandResult{false, QStringLiteral("command_failed"), std::nullopt};
        // Refused means that the handler ran and answered not ok. Such a result isn't kept, so a
        // redelivery asks the handler again; a thrown failure or an expiry is kept and repeated.
        refused = !failed && !result.ok;
        if (failed)
            result = {false, QStringLiteral("command_failed"), _localize ? _localize(failedMessageKey) : failedMessageKey};
    }
    keepResult(command, result, refused);
    co_return result;
}

std::optional<ModerationRelayCommandResult> ModerationRelayRuntime::keptResultFor(
    const ModerationRelayCommand &command, UtcTime now)
{
    // Dropped first, so a result whose time is up can't match any more; one with keepUntil equal
    // to now is already out.
    _results.removeIf([now](const CachedResult &cached) { return cached.keepUntil <= now; });
    for (const CachedResult &cached : std::as_const(_results)) {
        if (isRelayRedelivery(command, cached.command))
            return cached.result;
    }
    return std::nullopt;
}

void ModerationRelayRuntime::keepResult(const ModerationRelayCommand &command,
                                        const ModerationRelayCommandResult &result, bool refused)
{
    // One result per id: whatever was kept for an earlier command under it goes.
    const QString &commandId = command.commandId;
    _results.removeIf([&commandId](const CachedResult &cached) { return cached.command.commandId == commandId; });
    if (refused)
        return;
    _results.append(CachedResult{command, command.expiresAt + resultKeptAfterExpiry, result});
    // Results are appended in the order they finish, so the oldest go first.
    while (_results.size() > resultCacheLimit)
        _results.removeFirst();
}

// Submits a result up to four times, waiting 200, 400 and 600 ms in between, and gives up at once
// on a permanent failure or when the command's deadline is reached. A stop ends it quietly; other
// failures are thrown to runCommands(), which shows the error and backs off.
QCoro::Task<void> ModerationRelayRuntime::acknowledge(ModerationRelayCommand command,
                                                      ModerationRelayCommandResult result)
{
    const LifetimeToken alive = _lifetime.token();
    int attempt = 0;
    while (alive && _running) {
        const Clock::Duration remaining = command.expiresAt - _clock.now();
        if (remaining <= Clock::Duration(0)) {
            throw ModerationRelayTimeoutException(
                QStringLiteral("The moderation result could not be acknowledged before its deadline."));
        }
        // No attempt outlasts the deadline: with 10 s left it gets 3 s, with 1.2 s left it gets
        // 1.2 s.
        const Clock::Duration timeout = std::min<Clock::Duration>(3s, remaining);
        std::exception_ptr failure;
        try {
            const bool accepted = co_await _api->submitResult(command.commandId, result, timeout);
            if (accepted)
                co_return;
            // Caught just below; as a 409 it counts as permanent, so a result the relay declined
            // isn't sent again.
            throw ModerationRelayApiException(QStringLiteral("The Relay no longer accepts this moderation result."),
                                              409);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive || !_running)
            co_return;
        if (relayFailureIsPermanent(failure) || attempt >= 3)
            std::rethrow_exception(failure);
        co_await delayOrStop(200ms * (attempt + 1));
        ++attempt;
    }
}

QCoro::Task<void> ModerationRelayRuntime::runCommands(Completion done)
{
    const LifetimeToken alive = _lifetime.token();
    Clock::Duration backoff = 1s;
    while (alive && _running) {
        std::exception_ptr failure;
        try {
            co_await _api->heartbeat();
            if (!alive || !_running)
                break;
            // Compared before setStatus() below overwrites the old status, since this is how a new
            // connection is recognised. An error in any round leaves connected, so the next good
            // heartbeat comes through here.
            if (_status != ModerationRelayStatus::connected) {
                // After every (re)connection the moderators get everything anew.
                _snapshotPending = true;
                _runtimeStatePending = true;
                wakePublisher();
            }
            setStatus(ModerationRelayStatus::connected, std::nullopt);
            const std::optional<ModerationRelayCommand> command = co_await _api->poll();
            if (!alive || !_running)
                break;
            if (command) {
                const ModerationRelayCommandResult result = co_await execute(*command);
                if (!alive || !_running)
                    break;
                co_await acknowledge(*command, result);
            }
            backoff = 1s;
            continue;
        } catch (...) {
            // Only stored here, because a coroutine can't co_await inside a catch block; the
            // backoff follows outside it.
            failure = std::current_exception();
        }
        if (!alive || !_running)
            break;
        setStatus(ModerationRelayStatus::error, exceptionText(failure));
        co_await delayOrStop(backoff);
        // Repeated failures wait 1, 2, 4, 8 and then 15 s, as 16 is cut to the cap. A complete
        // round sets it back to 1 s.
        backoff = std::min<Clock::Duration>(15s, std::max<Clock::Duration>(1s, backoff * 2));
    }
    done.complete();
}

QCoro::Task<void> ModerationRelayRuntime::publishPending()
{
    const LifetimeToken alive = _lifetime.token();
    // With no moderator online nothing is sent: the first one to come online
    // gets the whole picture (their arrival marks the runtime state pending).
    if (!liveAudience())
        co_return;
    if (_snapshotPending && !snapshotDue()) {
        // The snapshot waits for its spacing; the runtime state goes now.
    } else if (_snapshotPending) {
        // Cleared before the send suspends, so changes arriving meanwhile are collected for the
        // next cycle and not lost.
        _snapshotPending = false;
        _pendingUpserts.clear();
        Json entries = Json::array();
        if (_projection) {
            for (const ModeratorLiveEntry &entry : _projection->snapshot())
                entries.push_back(entry.toJson());
        }
        // Taken before the send, so a snapshot that fails also waits for the spacing before it is
        // tried again.
        _lastSnapshotAt = _clock.monotonicNow();
        co_await _api->publishLiveSnapshot(std::move(entries));
    } else {
        // Moved out, so changes that arrive during the sends go to a fresh list. If a send throws,
        // the rest of this batch is dropped, and the snapshot runPublications() then requests
        // covers it.
        const QList<ModeratorLiveProjectionChange> upserts = std::exchange(_pendingUpserts, {});
        for (const ModeratorLiveProjectionChange &change : upserts) {
            if (!alive || !_running)
                co_return;
            // Built now, as a snapshot's entries are: the message as it is
            // held and moderated at the moment it goes out.
            co_await _api->publishLiveEntry(_projection->messageEntry(*change.message).toJson());
        }
    }
    if (!alive || !_running)
        co_return;
    // Built at the last moment: what goes out is the state as it is now.
    refreshRuntimeState();
    if (_runtimeStatePending) {
        // Cleared before the send for the same reason: a state taken during it is published in the
        // next cycle.
        _runtimeStatePending = false;
        co_await _api->publishRuntimeState(_state.toJson());
    }
}

QCoro::Task<void> ModerationRelayRuntime::runPublications(Completion done)
{
    const LifetimeToken alive = _lifetime.token();
    Clock::Duration backoff = 1s;
    while (alive && _running) {
        // What changed while the last cycle ran or paused is looked at only
        // when someone could be shown it.
        if (liveAudience())
            refreshRuntimeState();
        if (!hasPendingPublications()) {
            const Completion wake;
            // Made reachable to wakePublisher() with no suspension since the check above, so no
            // wake can fall in between. The null clock below makes this wait open-ended.
            _publisherWake = wake;
            const RelayWaitGuards guards = armRelayWait(nullptr, {}, _stop, wake);
            co_await wake.wait();
            if (!alive)
                break;
            // Reset only after the lifetime check, as it touches a member; from here the publisher
            // counts as busy.
            _publisherWake.reset();
            if (!_running)
                break;
        }
        std::exception_ptr failure;
        try {
            co_await publishPending();
            if (!alive || !_running)
                break;
            // Collects bursts into at most about ten cycles a second, and paces the repeated look
            // at a snapshot that is still waiting for its spacing.
            co_await delayOrStop(100ms);
            backoff = 1s;
            continue;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive || !_running)
            break;
        // The next successful cycle publishes everything again.
        _snapshotPending = true;
        _runtimeStatePending = true;
        _pendingUpserts.clear();
        co_await delayOrStop(backoff);
        backoff = std::min<Clock::Duration>(15s, std::max<Clock::Duration>(1s, backoff * 2));
    }
    done.complete();
}

QCoro::Task<void> ModerationRelayRuntime::runPresence(Completion done)
{
    const LifetimeToken alive = _lifetime.token();
    while (alive && _running) {
        std::exception_ptr failure;
        QList<OnlineModerator> moderators;
        _readingPresence = true;
        try {
            moderators = co_await _api->onlineModerators();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive)
            break;
        _readingPresence = false;
        if (!_running)
            break;
        // Taken after the answer, so the time spent reading counts towards an outage. With a last
        // good read at 0 s and quick failures every 2 s, the list survives the one at 8 s and is
        // cleared at 10 s.
        const UtcTime now = _clock.now();
        if (!failure) {
            _lastPresenceRead = now;
            if (moderators != _onlineModerators) {
                _onlineModerators = moderators;
                // A moderator who just came online hasn't seen the state yet, so it is sent again
                // even if its text is unchanged.
                _runtimeStatePending = true;
                wakePublisher();
                notify();
            }
        } else if (!_onlineModerators.isEmpty() && _lastPresenceRead && now - *_lastPresenceRead >= 9s) {
            // Kept through short outages only.
            _onlineModerators.clear();
            // _lastPresenceRead stays set, so the empty list now means no audience, and publishing
            // rests until a read finds someone again.
            notify();
        }
        co_await delayOrStop(2s);
    }
    done.complete();
}

QCoro::Task<void> ModerationRelayRuntime::shutdown()
{
    if (!_shuttingDown) {
        // Set before runShutdown(), which runs inside this call up to its first suspension; a
        // nested or later call only waits for the end.
        _shuttingDown = true;
        // Runs on by itself; every caller waits for the same end.
        runShutdown();
    }
    return _shutdownDone.wait();
}

QCoro::Task<void> ModerationRelayRuntime::runShutdown()
{
    const LifetimeToken alive = _lifetime.token();
    // A copy in the coroutine, so the waiting callers are released even when the runtime is
    // destroyed on the way.
    const Completion done = _shutdownDone;
    stop();
    // Frees loops held up in a request, and comes before offline() so that the goodbye isn't among
    // the cancelled ones.
    _api->cancelPendingRequests();
    QObject::disconnect(_projectionSubscription);
    if (!_apiClosed) {
        const CancellationToken noCancel;
        // The goodbye needs an open client, so closeApi() follows it. It gets 2 s, and neither a
        // failure nor a timeout holds up the rest.
        co_await relayIgnoringFailure(firstOf<void>(_api->offline(), noCancel, _clock, 2s, {}));
        if (!alive) {
            done.complete();
            co_return;
        }
    }
    closeApi();
    // Copied because the runtime may be gone when a wait ends. Each loop gets up to 3 s, so with
    // the goodbye this takes at most about 2 + 3 * 3 = 11 s.
    const QList<Completion> loops = _loopsDone;
    for (const Completion &loop : loops) {
        const CancellationToken noCancel;
        co_await relayIgnoringFailure(firstOf<void>(loop.wait(), noCancel, _clock, 3s, {}));
        if (!alive) {
            done.complete();
            co_return;
        }
    }
    // Comes after the waits for the loops, since the publisher reads its entries from the
    // projection.
    if (_projection)
        co_await _projection->dispose();
    if (alive) {
        _onlineModerators.clear();
        _lastPresenceRead.reset();
        setStatus(ModerationRelayStatus::stopped, std::nullopt);
    }
    done.complete();
}

void ModerationRelayRuntime::dispose()
{
    if (_disposed)
        return;
    // Silences notify() before the teardown begins. The client is closed ahead of shutdown(),
    // which therefore skips the goodbye and finishes the remaining steps with nobody awaiting it
    // here.
    _disposed = true;
    stop();
    closeApi();
    shutdown();
}
