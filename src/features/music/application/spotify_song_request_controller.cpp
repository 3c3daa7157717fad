// The Spotify song request controller's life cycle, work chain, publishing,
// playback poll, account members and views. The other members live beside
// it by job: `_queue` (search and queue), `_playback` (start and
// verification), `_recovery` (device recovery and adoption) and `_controls`
// (skips, pause, resume and volume).

#include "features/music/application/spotify_song_request_controller.h"

#include "core/common/lumora_exception.h"
#include "features/music/application/spotify_song_request_support.h"
#include "features/music/data/spotify_prototype_api.h"
#include "features/music/domain/song_request_list.h"

SpotifySongRequestController::SpotifySongRequestController(SpotifyPrototypeApi &api,
                                                           SpotifyDesktopMediaController &desktop,
                                                           SpotifyRequestStoredState stored, SpotifyRequestStore store,
                                                           Clock &clock, QObject *parent)
    : QObject(parent), _api(api), _desktop(desktop), _store(std::move(store)), _clock(clock),
      _settings(std::move(stored.settings))
{
    // Runs after the settings were moved out of `stored`; the history is a separate member and is
    // still intact here.
    _requests = songRequestsAfterRestart(stored.history, clock.now());
    // The chain starts out completed, so the first step's wait on its predecessor ends at once.
    // Without this the first step would wait for a turn that nobody hands on.
    _workChain.complete();
}

// Work still suspended holds its own token. Ending the lifetime here is what makes that work see a
// dead token when it resumes, before it touches a member.
SpotifySongRequestController::~SpotifySongRequestController() { _lifetime.dispose(); }

// --- Chains, persisting and publishing ------------------------------------------

template <typename T>
QCoro::Task<T> SpotifySongRequestController::serializeResult(std::function<QCoro::Task<T>()> work, T disposedResult)
{
    // Take the turn before the first suspension, so steps follow call order.
    const Completion previous = _workChain;
    const Completion mine;
    // Each call becomes the new tail and waits on the old one. With calls A, B and C, B waits on
    // A's completion and C on B's, whatever order their callers are resumed in.
    _workChain = mine;
    const LifetimeToken alive = _lifetime.token();
    co_await previous.wait();
    // After disposal the work is not run at all, but the turn is still handed on so that steps
    // queued behind this one can end too.
    if (!alive) {
        mine.complete();
        co_return disposedResult;
    }
    std::optional<T> result;
    std::exception_ptr failure;
    QString failureText;
    try {
        // `work` is a by-value parameter, so it lives in this coroutine's frame and its captures
        // last until the work has finished.
        result.emplace(co_await work());
    } catch (const std::exception &error) {
        failure = std::current_exception();
        failureText = exceptionText(error);
    }
    // Reached both when the work succeeded and when it threw a std::exception. A turn kept after a
    // failure would block every later step.
    mine.complete();
    if (failure) {
        // The caller gets the exception in either case; the device error is written only while the
        // controller still exists.
        if (alive) {
            _spotifyDeviceError = failureText;
            publish();
        }
        std::rethrow_exception(failure);
    }
    co_return std::move(*result);
}

QCoro::Task<void> SpotifySongRequestController::serialize(std::function<QCoro::Task<void>()> work)
{
    // serializeResult keeps its result in a std::optional, which cannot hold void, so the work is
    // wrapped to give a bool that nobody reads.
    auto asBool = [work = std::move(work)]() -> QCoro::Task<bool> {
        co_await work();
        co_return true;
    };
    std::function<QCoro::Task<bool>()> step = std::move(asBool);
    try {
        co_await serializeResult<bool>(std::move(step), true);
    } catch (const std::exception &) {
        // Shown as the device error by serializeResult; a plain step never fails.
    }
}

// The result types the controller's files serialize.
template QCoro::Task<bool> SpotifySongRequestController::serializeResult<bool>(std::function<QCoro::Task<bool>()>,
                                                                                bool);
// The template's body is visible in this file only. A step in another file with a new result type
// does not link until it gets its own instantiation here.
template QCoro::Task<std::optional<SpotifySongRequest>>
SpotifySongRequestController::serializeResult<std::optional<SpotifySongRequest>>(
    std::function<QCoro::Task<std::optional<SpotifySongRequest>>()>, std::optional<SpotifySongRequest>);

QCoro::Task<void> SpotifySongRequestController::workSettled() const
{
    // Copies the tail of this moment: steps queued during the wait replace `_workChain` but do not
    // lengthen the wait.
    const Completion tail = _workChain;
    co_await tail.wait();
}

QCoro::Task<void> SpotifySongRequestController::persist()
{
    // This is no coroutine: the store is called directly, with the list and settings as they stand
    // now. Callers therefore change `_requests` first and persist afterwards.
    return _store.writeLoggingFailure(_requests, _settings, QStringLiteral("[DazuzOror][Spotify] "));
}

void SpotifySongRequestController::publish()
{
    if (_disposed)
        return;
    Q_EMIT changed();
    Q_EMIT changes();
}

void SpotifySongRequestController::notifyListeners()
{
    if (!_disposed)
        Q_EMIT changed();
}

void SpotifySongRequestController::log(const QString &line) const { spotify_song_requests::logSpotify(line); }

// --- Life cycle ------------------------------------------------------------------

QCoro::Task<void> SpotifySongRequestController::initialize()
{
    _pollTimer = _clock.periodic(std::chrono::duration_cast<Clock::Duration>(pollInterval), [this] {
        // Dropping the task does not stop the coroutine. A tick that comes while an earlier poll
        // is still running is turned away by `_pollInFlight`.
        QCoro::Task<void> detached = pollPlaybackIfIdle();
    });
    {
        // Detached so that the file write below does not wait for an answer from the service.
        QCoro::Task<void> detached = refreshStatus();
    }
    co_await persist();
}

void SpotifySongRequestController::dispose()
{
    if (_disposed)
        return;
    // Set first, so that anything the next steps set off can no longer publish.
    _disposed = true;
    _pollTimer.reset();
    _lifetime.dispose();
    // Releases the listeners and closes the change stream.
    disconnect(this, nullptr, nullptr, nullptr);
}

QCoro::Task<void> SpotifySongRequestController::refreshStatus()
{
    const LifetimeToken alive = _lifetime.token();
    std::optional<SpotifyPrototypeStatus> read;
    QString failure;
    try {
        read = co_await _api.status();
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!alive)
        co_return;
    // A successful read replaces the status; a failed one leaves the old status, playback and
    // device flag alone and changes only the error text.
    if (read) {
        _status = read;
        if (!read->linked)
            _playback.reset();
        // There are three outcomes: a controllable device clears the flag and the probe delay, a
        // linked account without one sets the flag, and an unlinked account leaves the flag as it
        // was.
        if (hasControllableDevice(_status)) {
            _spotifyDeviceUnavailable = false;
            _nextDeviceProbeAt.reset();
        } else if (read->linked) {
            _spotifyDeviceUnavailable = true;
        }
        // Assigned even when the status carries no error, which clears a message left by an
        // earlier failure.
        _spotifyDeviceError = read->deviceError;
    } else {
        _spotifyDeviceError = failure;
    }
    publish();
}

// --- Playback poll -----------------------------------------------------------------

QCoro::Task<void> SpotifySongRequestController::pollPlaybackIfIdle()
{
    if (_disposed || _pollInFlight)
        co_return;
    // With no known device and no playing request there is nothing to follow. A playing request is
    // still polled, so its end is noticed even while the device is marked unavailable.
    if (_spotifyDeviceUnavailable && !lastPlayingIndex(_requests))
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _pollInFlight = true;
    co_await pollPlayback();
    // The flag is a member, so it may be written only while the controller lives.
    if (alive)
        _pollInFlight = false;
}

QCoro::Task<void> SpotifySongRequestController::pollPlayback()
{
    if (!isLinked()) {
        // Publishes once when the playback is dropped; later polls of an unlinked account find
        // none and stay quiet.
        if (_playback) {
            _playback.reset();
            publish();
        }
        co_return;
    }
    const LifetimeToken alive = _lifetime.token();
    // The old values are copied now because `_playback` is overwritten once the answer is in, and
    // the comparison needs both sides.
    const std::optional<QString> oldId = _playback && _playback->track ? _playback->track->id : std::nullopt;
    const std::optional<QString> oldUri = _playback && _playback->track ? _playback->track->uri : std::nullopt;
    const std::optional<bool> oldPlaying = _playback ? std::optional<bool>(_playback->playing) : std::nullopt;
    const std::optional<bool> oldActive = _playback ? std::optional<bool>(_playback->active) : std::nullopt;
    std::optional<SpotifyPlaybackState> read;
    QString failure;
    try {
        read = co_await _api.playback();
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!alive)
        co_return;
    if (!read) {
        // Shown to the listeners only: a failed poll is no change of the queue.
        _spotifyDeviceError = failure;
        notifyListeners();
        co_return;
    }
    _playback = read;
    _spotifyDeviceError.reset();
    rememberDevice(read->device);
    const std::optional<QString> newId = read->track ? read->track->id : std::nullopt;
    const std::optional<QString> newUri = read->track ? read->track->uri : std::nullopt;
    // Progress is left out on purpose of this comparison: a song that merely plays on would
    // otherwise publish with every poll.
    const bool stateChanged =
        newId != oldId || newUri != oldUri || oldPlaying != read->playing || oldActive != read->active;

    // Looked up after the wait, because a step on the work chain may have started or ended a
    // request meanwhile.
    const std::optional<qsizetype> index = lastPlayingIndex(_requests);
    if (!index) {
        if (stateChanged)
            publish();
        co_return;
    }
    const SpotifyPrototypeTrack managed = _requests[*index].track();
    const qint64 duration = managed.durationMs.value_or(0);
    if (isTrack(managed, _playback)) {
        _managedTrackSeen = true;
        // Keeps the highest position seen, so a player that jumps back to 0 at the end of the song
        // does not lose how far it got.
        _maxProgressMs = std::max(_maxProgressMs, read->progressMs.value_or(0));
        // For a track of 200000 ms this holds from 195000 ms on. A track of unknown length is
        // never near its end.
        const bool nearEnd = duration > 0 && _maxProgressMs >= duration - nearEndMs;
        // Playing on, or a pause in the middle of the song, is no ending and restarts the count of
        // paused polls.
        if (read->playing || !nearEnd) {
            _endPausePolls = 0;
            if (stateChanged)
                publish();
            co_return;
        }
        // One paused reading near the end is not enough: the first raises the count to 1 and
        // waits, the second in a row reaches 2 and ends the request as played.
        if (++_endPausePolls < 2) {
            if (stateChanged)
                publish();
            co_return;
        }
        finishCurrent(SpotifySongRequestStatus::played);
    } else if (!_managedTrackSeen) {
        // Until the managed track has been seen once, a different track may simply be the one from
        // before the start, so it does not count as a replacement.
        if (stateChanged)
            publish();
        co_return;
    } else {
        // With 200000 ms, a highest position of 170000 gives 0.85 and counts as played, while
        // 150000 gives 0.75 and counts as skipped. An unknown length gives 0 and so also skipped.
        const double ratio = duration > 0 ? double(_maxProgressMs) / double(duration) : 0.0;
        if (ratio >= playedRatio)
            finishCurrent(SpotifySongRequestStatus::played);
        else
            finishCurrent(SpotifySongRequestStatus::skipped, QStringLiteral("Spotify / external control"));
    }
    co_await persist();
    if (alive)
        publish();
}

// --- Account -----------------------------------------------------------------------

QCoro::Task<SpotifyPrototypePlayResult> SpotifySongRequestController::testPlay(QString query)
{
    const LifetimeToken alive = _lifetime.token();
    // A failure goes straight to the caller, leaving the controller's state unchanged.
    SpotifyPrototypePlayResult result = co_await _api.play(std::move(query));
    if (!alive)
        co_return result;
    _lastKnownDevice = result.device;
    _spotifyDeviceUnavailable = false;
    _nextDeviceProbeAt.reset();
    // Builds a playback from the play result so that the views show the track at once; the next
    // successful poll replaces it with the real reading.
    SpotifyPlaybackState state;
    state.active = true;
    state.playing = true;
    state.progressMs = 0;
    state.track = result.track;
    state.device = result.device;
    _playback = state;
    _spotifyDeviceError.reset();
    publish();
    co_return result;
}

QCoro::Task<QUrl> SpotifySongRequestController::beginLink() { co_return co_await _api.beginLink(); }

QCoro::Task<void> SpotifySongRequestController::unlink()
{
    const LifetimeToken alive = _lifetime.token();
    // If the service refuses, the exception leaves here and the local link state stays. On success
    // only link, device and playback state is cleared; the request list is kept.
    co_await _api.unlink();
    if (!alive)
        co_return;
    _status = SpotifyPrototypeStatus::unlinked();
    _playback.reset();
    _lastKnownDevice.reset();
    _nextDeviceProbeAt.reset();
    _desktopRecoveryRequestId.reset();
    _spotifyDeviceUnavailable = false;
    _desktopSessionActive = false;
    publish();
}

// --- Views and helpers ----------------------------------------------------------------

QList<SpotifySongRequest> SpotifySongRequestController::history() const
{
    QList<SpotifySongRequest> newestFirst(_requests.crbegin(), _requests.crend());
    return newestFirst;
}

QList<SpotifySongRequest> SpotifySongRequestController::queue() const { return queuedInOrder(_requests); }

std::optional<SpotifySongRequest> SpotifySongRequestController::oldestQueued() const
{
    return songRequestAt(_requests, queueHeadIndex(_requests));
}

std::optional<SpotifySongRequest> SpotifySongRequestController::nowPlaying() const
{
    return songRequestAt(_requests, lastPlayingIndex(_requests));
}

std::optional<SpotifySongRequest> SpotifySongRequestController::latestQueuedFor(const QString &userKey) const
{
    return songRequestAt(_requests, latestQueuedIndexFor(_requests, userKey));
}

bool SpotifySongRequestController::managedPlaybackPaused() const
{
    const std::optional<SpotifySongRequest> managed = nowPlaying();
    // isTrack is false without a playback, so the dereference behind it is reached only when one
    // exists.
    return managed && isTrack(managed->track(), _playback) && !_playback->playing;
}

bool SpotifySongRequestController::isTrack(const SpotifyPrototypeTrack &track,
                                           const std::optional<SpotifyPlaybackState> &playback)
{
    if (!playback || !playback->track)
        return false;
    const SpotifyPrototypeTrack &other = *playback->track;
    // Differing or missing ids do not settle it: the URI is compared next. Two tracks that share
    // neither an id nor a URI never match, even when both lack them.
    if (track.id && other.id && *track.id == *other.id)
        return true;
    return track.uri && other.uri && *track.uri == *other.uri;
}

bool SpotifySongRequestController::hasControllableDevice(const std::optional<SpotifyPrototypeStatus> &status)
{
    return status && status->firstControllableDevice().has_value();
}

#include "moc_spotify_song_request_controller.cpp"
