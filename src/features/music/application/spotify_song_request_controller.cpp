#include "features/music/application/spotify_song_request_controller.h"

#include "core/common/lumora_exception.h"
#include "core/events/domain/unified_event.h"
#include "features/music/application/spotify_desktop_media_controller.h"
#include "features/music/data/spotify_prototype_api.h"
#include "features/music/domain/song_request_list.h"

#include <QDebug>

#include <cmath>

namespace {

void logSpotify(const QString &line) { qDebug().noquote() << QStringLiteral("[DazuzOror][Spotify] ") + line; }

QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

constexpr Clock::Duration clockDelay(std::chrono::milliseconds delay)
{
    return std::chrono::duration_cast<Clock::Duration>(delay);
}

const QString noDeviceStartError = QStringLiteral("No controllable Spotify device is currently available.");
const QString pausedSelectedTrackError = QStringLiteral("Spotify selected the requested track but did not start playback.");
const QString desktopStayedPausedError =
    QStringLiteral("Spotify Desktop selected the requested track but remained paused.");

} // namespace

SpotifySongRequestController::SpotifySongRequestController(SpotifyPrototypeApi &api,
                                                           SpotifyDesktopMediaController &desktop,
                                                           SpotifyRequestStoredState stored, SpotifyRequestStore store,
                                                           Clock &clock, QObject *parent)
    : QObject(parent), _api(api), _desktop(desktop), _store(std::move(store)), _clock(clock),
      _settings(std::move(stored.settings))
{
    _requests = songRequestsAfterRestart(stored.history, clock.now());
    _workChain.complete();
}

SpotifySongRequestController::~SpotifySongRequestController() { _lifetime.dispose(); }

// --- Chains, persisting and publishing ------------------------------------------

template <typename T>
QCoro::Task<T> SpotifySongRequestController::serializeResult(std::function<QCoro::Task<T>()> work, T disposedResult)
{
    // Take the turn before the first suspension, so steps follow call order.
    const Completion previous = _workChain;
    const Completion mine;
    _workChain = mine;
    const LifetimeToken alive = _lifetime.token();
    co_await previous.wait();
    if (!alive) {
        mine.complete();
        co_return disposedResult;
    }
    std::optional<T> result;
    std::exception_ptr failure;
    QString failureText;
    try {
        result.emplace(co_await work());
    } catch (const std::exception &error) {
        failure = std::current_exception();
        failureText = exceptionText(error);
    }
    mine.complete();
    if (failure) {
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

QCoro::Task<void> SpotifySongRequestController::workSettled() const
{
    const Completion tail = _workChain;
    co_await tail.wait();
}

QCoro::Task<void> SpotifySongRequestController::persist()
{
    return _store.writeLoggingFailure(_requests, _settings, QStringLiteral("[DazuzOror][Spotify] persistence failed:"));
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

void SpotifySongRequestController::log(const QString &line) const { logSpotify(line); }

// --- Life cycle ------------------------------------------------------------------

QCoro::Task<void> SpotifySongRequestController::initialize()
{
    _pollTimer = _clock.periodic(std::chrono::duration_cast<Clock::Duration>(pollInterval), [this] {
        QCoro::Task<void> detached = pollPlaybackIfIdle();
    });
    {
        QCoro::Task<void> detached = refreshStatus();
    }
    co_await persist();
}

void SpotifySongRequestController::dispose()
{
    if (_disposed)
        return;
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
    if (read) {
        _status = read;
        if (!read->linked)
            _playback.reset();
        if (hasControllableDevice(_status)) {
            _spotifyDeviceUnavailable = false;
            _nextDeviceProbeAt.reset();
        } else if (read->linked) {
            _spotifyDeviceUnavailable = true;
        }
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
    if (_spotifyDeviceUnavailable && !lastPlayingIndex(_requests))
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _pollInFlight = true;
    co_await pollPlayback();
    if (alive)
        _pollInFlight = false;
}

QCoro::Task<void> SpotifySongRequestController::pollPlayback()
{
    if (!isLinked()) {
        if (_playback) {
            _playback.reset();
            publish();
        }
        co_return;
    }
    const LifetimeToken alive = _lifetime.token();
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
    const bool stateChanged =
        newId != oldId || newUri != oldUri || oldPlaying != read->playing || oldActive != read->active;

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
        _maxProgressMs = std::max(_maxProgressMs, read->progressMs.value_or(0));
        const bool nearEnd = duration > 0 && _maxProgressMs >= duration - nearEndMs;
        if (read->playing || !nearEnd) {
            _endPausePolls = 0;
            if (stateChanged)
                publish();
            co_return;
        }
        if (++_endPausePolls < 2) {
            if (stateChanged)
                publish();
            co_return;
        }
        finishCurrent(SpotifySongRequestStatus::played);
    } else if (!_managedTrackSeen) {
        if (stateChanged)
            publish();
        co_return;
    } else {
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

// --- Requests ------------------------------------------------------------------------

QString SpotifySongRequestController::newRequestId()
{
    return QString::number(_clock.now().micros()) + QLatin1Char('-') + QString::number(_requestCounter++);
}

QCoro::Task<std::optional<SpotifySongRequest>> SpotifySongRequestController::enqueueSearch(UnifiedEvent event,
                                                                                           QString query)
{
    int active = 0;
    for (const SpotifySongRequest &request : std::as_const(_requests))
        active += request.isOpen() ? 1 : 0;
    if (!isLinked() || active >= _settings.queueLimit())
        co_return std::nullopt;
    const PlatformUser &user = event.user();
    if (openCountOf(_requests, user.key()) >= _settings.perViewerLimit())
        co_return std::nullopt;
    const LifetimeToken alive = _lifetime.token();
    std::optional<SpotifyPrototypeTrack> found;
    QString failure;
    try {
        found = co_await _api.search(query);
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!alive)
        co_return std::nullopt;
    if (!found) {
        _spotifyDeviceError = failure;
        publish();
        co_return std::nullopt;
    }
    if (!_settings.allowExplicit() && found->explicitContent)
        co_return std::nullopt;
    if (found->durationMs.value_or(0) > qint64(_settings.maxTrackMinutes()) * 60 * 1000)
        co_return std::nullopt;
    if (!_settings.allowDuplicates() && found->id) {
        for (const SpotifySongRequest &request : std::as_const(_requests)) {
            if (request.isOpen() && request.track().id == found->id)
                co_return std::nullopt;
        }
    }
    SpotifySongRequester requester;
    requester.userKey = user.key();
    requester.displayName = user.displayName().trimmed().isEmpty() ? QStringLiteral("Viewer")
                                                                    : user.displayName().trimmed();
    requester.platform = event.platform();
    requester.avatarUrl = user.avatarUrl();
    const UtcTime now = _clock.now();
    SpotifySongRequest request(newRequestId(), *found, requester, now, SpotifySongRequestStatus::queued);
    _requests.append(request);
    _spotifyDeviceError.reset();
    co_await persist();
    if (alive)
        publish();
    co_return request;
}

QCoro::Task<std::optional<SpotifySongRequest>> SpotifySongRequestController::enqueueManual(
    SpotifyPrototypeTrack track, std::optional<qint64> queueOrderKey)
{
    return serializeResult<std::optional<SpotifySongRequest>>(
        [this, track, queueOrderKey] { return enqueueManualNow(track, queueOrderKey); }, std::nullopt);
}

QCoro::Task<std::optional<SpotifySongRequest>> SpotifySongRequestController::enqueueManualNow(
    SpotifyPrototypeTrack track, std::optional<qint64> queueOrderKey)
{
    if (!isLinked() || (track.explicitContent && !_settings.allowExplicit())
        || track.durationMs.value_or(0) > qint64(_settings.maxTrackMinutes()) * 60 * 1000)
        co_return std::nullopt;
    const LifetimeToken alive = _lifetime.token();
    SpotifySongRequester streamer;
    streamer.userKey = QStringLiteral("streamer");
    streamer.displayName = QStringLiteral("Streamer");
    streamer.platform = StreamPlatform::twitch;
    SpotifySongRequest request(newRequestId(), std::move(track), streamer, _clock.now(),
                               SpotifySongRequestStatus::queued, queueOrderKey);
    _requests.append(request);
    _spotifyDeviceError.reset();
    co_await persist();
    if (alive)
        publish();
    co_return request;
}

QCoro::Task<bool> SpotifySongRequestController::skipQueued(QString requestId, QString actionBy)
{
    return serializeResult<bool>(
        [this, requestId, actionBy] { return endQueued(requestId, SpotifySongRequestStatus::skipped, actionBy); },
        false);
}

QCoro::Task<void> SpotifySongRequestController::revoke(QString requestId, QString actionBy)
{
    return serialize([this, requestId, actionBy]() -> QCoro::Task<void> {
        co_await endQueued(requestId, SpotifySongRequestStatus::revoked, actionBy);
    });
}

QCoro::Task<bool> SpotifySongRequestController::endQueued(QString requestId, SpotifySongRequestStatus status,
                                                          QString actionBy)
{
    const std::optional<qsizetype> index = indexOfSongRequest(_requests, requestId, SpotifySongRequestStatus::queued);
    if (!index)
        co_return false;
    const LifetimeToken alive = _lifetime.token();
    _requests[*index] = _requests[*index].ended(status, _clock.now(), std::move(actionBy));
    co_await persist();
    if (alive)
        publish();
    co_return true;
}

QCoro::Task<void> SpotifySongRequestController::setQueueOrderKeys(QHash<QString, qint64> keys)
{
    if (keys.isEmpty() || !applyQueueOrderKeys(_requests, keys))
        co_return;
    publish();
    QCoro::Task<void> detached = persist();
}

QCoro::Task<void> SpotifySongRequestController::updateSettings(SpotifyRequestSettings settings)
{
    const LifetimeToken alive = _lifetime.token();
    _settings = SpotifyRequestSettings::fromJson(settings.toJson());
    co_await persist();
    if (alive)
        publish();
}

QCoro::Task<bool> SpotifySongRequestController::skipManaged(QString actionBy)
{
    return serializeResult<bool>([this, actionBy] { return skipManagedNow(actionBy); }, false);
}

QCoro::Task<bool> SpotifySongRequestController::skipManagedNow(QString actionBy)
{
    const std::optional<qsizetype> index = lastPlayingIndex(_requests);
    if (!index)
        co_return false;
    const LifetimeToken alive = _lifetime.token();
    const QString id = _requests[*index].id();
    QString failure;
    bool paused = false;
    try {
        co_await _api.pause();
        paused = true;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!alive)
        co_return false;
    if (paused) {
        setManagedPlaybackPaused();
        log(QStringLiteral("paused managed playback before skip request=") + id);
    } else {
        _spotifyDeviceError = failure;
        log(QStringLiteral("pause-before-skip failed request=") + id + QStringLiteral(" error=") + failure);
        // Without a device nothing sounds, so the skip stands. Any other
        // failure leaves the track sounding: it is not reported as skipped.
        if (!isNoControllableDeviceError(failure)) {
            publish();
            co_return false;
        }
    }
    finishCurrent(SpotifySongRequestStatus::skipped, actionBy);
    co_await persist();
    if (alive)
        publish();
    co_return true;
}

void SpotifySongRequestController::finishCurrent(SpotifySongRequestStatus status, std::optional<QString> actionBy)
{
    const std::optional<qsizetype> index = lastPlayingIndex(_requests);
    if (!index)
        return;
    _requests[*index] = _requests[*index].ended(status, _clock.now(), std::move(actionBy));
    _maxProgressMs = 0;
    _endPausePolls = 0;
    _managedTrackSeen = false;
    if (queuedCountOf(_requests) == 0)
        _desktopRecoveryRequestId.reset();
}

// A start, a resume or an adoption saw the managed track play: that playback
// is the managed one, its device works and the desktop session is live.
void SpotifySongRequestController::takeManagedPlayback(const SpotifyPlaybackState &playing, qint64 maxProgressMs)
{
    _playback = playing;
    if (playing.device)
        _lastKnownDevice = playing.device;
    _spotifyDeviceUnavailable = false;
    _nextDeviceProbeAt.reset();
    _desktopSessionActive = true;
    _maxProgressMs = maxProgressMs;
    _endPausePolls = 0;
    _managedTrackSeen = true;
    _spotifyDeviceError.reset();
}

bool SpotifySongRequestController::failManagedCommand(const QString &error, const QString &logLine)
{
    _spotifyDeviceError = error;
    log(logLine);
    publish();
    return false;
}

void SpotifySongRequestController::setManagedPlaybackPaused()
{
    const std::optional<SpotifySongRequest> managed = nowPlaying();
    if (!managed)
        return;
    SpotifyPlaybackState paused;
    paused.active = _playback ? _playback->active : true;
    paused.playing = false;
    paused.progressMs = isTrack(managed->track(), _playback) ? _playback->progressMs : std::optional(_maxProgressMs);
    paused.track = managed->track();
    paused.device = _playback && _playback->device ? _playback->device : _lastKnownDevice;
    _playback = paused;
}

// --- Volume and pause ------------------------------------------------------------

QCoro::Task<bool> SpotifySongRequestController::setManagedPlaybackVolume(double volume)
{
    const double v = SpotifyDesktopMediaController::normalizedVolume(volume);
    const QString percent = QString::number(SpotifyPrototypeApi::volumePercent(v)) + QLatin1Char('%');
    const LifetimeToken alive = _lifetime.token();
    QString failure;
    try {
        co_await _api.setVolume(v);
        if (alive)
            log(QStringLiteral("Connect volume synced value=") + percent);
        co_return true;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    logSpotify(QStringLiteral("Connect volume command failed; trying local Desktop session: ") + failure);
    const bool ok = co_await _desktop.setVolume(v);
    if (ok)
        logSpotify(QStringLiteral("local Desktop volume fallback synced value=") + percent);
    co_return ok;
}

QCoro::Task<void> SpotifySongRequestController::pausePlayback() { co_await _api.pause(); }

QCoro::Task<bool> SpotifySongRequestController::pauseManagedPlayback()
{
    return serializeResult<bool>([this] { return pauseManagedNow(); }, false);
}

QCoro::Task<bool> SpotifySongRequestController::pauseManagedNow()
{
    const std::optional<SpotifySongRequest> managed = nowPlaying();
    if (!managed)
        co_return false;
    const LifetimeToken alive = _lifetime.token();
    QString failure;
    bool paused = false;
    try {
        co_await _api.pause();
        paused = true;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!alive)
        co_return false;
    if (!paused)
        co_return failManagedCommand(failure, QStringLiteral("pause failed request=") + managed->id()
                                                  + QStringLiteral(" error=") + failure);
    setManagedPlaybackPaused();
    _spotifyDeviceError.reset();
    log(QStringLiteral("pause synced request=") + managed->id());
    publish();
    co_return true;
}

QCoro::Task<bool> SpotifySongRequestController::resumeManagedPlayback()
{
    return serializeResult<bool>([this] { return resumeManagedNow(); }, false);
}

QCoro::Task<bool> SpotifySongRequestController::resumeManagedNow()
{
    const std::optional<SpotifySongRequest> managed = nowPlaying();
    if (!managed)
        co_return false;
    const LifetimeToken alive = _lifetime.token();
    const QString id = managed->id();
    std::optional<SpotifyPlaybackState> read;
    try {
        read = co_await _api.playback();
    } catch (const std::exception &) {
        // The known state stays as it was.
    }
    if (!alive)
        co_return false;
    if (read && isTrack(managed->track(), read)) {
        _playback = read;
        if (read->device)
            _lastKnownDevice = read->device;
    }
    if (!isTrack(managed->track(), _playback))
        co_return failManagedCommand(QStringLiteral("Spotify is no longer on the Lumora-managed track."),
                                     QStringLiteral("resume rejected request=") + id
                                         + QStringLiteral(": current Spotify track changed"));
    const qint64 from = _playback->progressMs.value_or(_maxProgressMs);
    const bool sent = co_await _desktop.sendAppCommand();
    if (!alive)
        co_return false;
    if (!sent) {
        _spotifyDeviceError = QStringLiteral("Could not resume Spotify Desktop. Open Spotify and try again.");
        log(QStringLiteral("Desktop resume command failed request=") + id);
        co_await ensureControllableDevice(true);
        if (!alive)
            co_return false;
        // The probe may have cleared the error; the failed resume still shows.
        _spotifyDeviceError = QStringLiteral("Could not resume Spotify Desktop. Open Spotify and try again.");
        publish();
        co_return false;
    }
    std::optional<QString> lastFailure;
    for (int check = 0; check < resumeChecks; ++check) {
        co_await _clock.sleep(clockDelay(shortCheckDelay));
        if (!alive)
            co_return false;
        std::optional<SpotifyPlaybackState> state;
        try {
            state = co_await _api.playback();
        } catch (const std::exception &error) {
            lastFailure = exceptionText(error);
        }
        if (!alive)
            co_return false;
        if (!state || !state->playing || !isTrack(managed->track(), state))
            continue;
        qint64 maxProgressMs = _maxProgressMs;
        if (state->progressMs && *state->progressMs > maxProgressMs)
            maxProgressMs = *state->progressMs;
        else if (from > maxProgressMs)
            maxProgressMs = from;
        takeManagedPlayback(*state, maxProgressMs);
        log(QStringLiteral("resumed Desktop playback request=") + id + QStringLiteral(" from=") + QString::number(from)
            + QStringLiteral("ms now=")
            + (state->progressMs ? QString::number(*state->progressMs) : QStringLiteral("-")) + QStringLiteral("ms"));
        publish();
        co_return true;
    }
    const QString error = lastFailure.value_or(QStringLiteral("Spotify Desktop did not resume playback."));
    co_return failManagedCommand(error, QStringLiteral("resume verification failed request=") + id
                                            + QStringLiteral(" error=") + error);
}

// --- Start and recovery ---------------------------------------------------------

QCoro::Task<void> SpotifySongRequestController::startNext()
{
    return serialize([this] { return startNextIfNeeded(); });
}

QCoro::Task<void> SpotifySongRequestController::startNextIfNeeded()
{
    if (lastPlayingIndex(_requests) || !isLinked())
        co_return;
    const std::optional<SpotifySongRequest> head = oldestQueued();
    if (!head)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const QString id = head->id();
    const bool hasUri = !head->track().uri.value_or(QString()).trimmed().isEmpty();
    if (_spotifyDeviceUnavailable) {
        if (_desktopSessionActive && hasUri) {
            const UtcTime now = _clock.now();
            if (!_desktopRecoveryRequestId && (!_nextDeviceProbeAt || *_nextDeviceProbeAt <= now)) {
                _nextDeviceProbeAt = now + std::chrono::duration_cast<Clock::Duration>(deviceProbeSpacing);
                _desktopRecoveryRequestId = id;
                log(QStringLiteral("auto-activating next queued track through Spotify Desktop request=") + id);
                QCoro::Task<void> detached = recoverQueuedTrackViaDesktop(*head);
            }
            co_return;
        }
        const bool available = co_await ensureControllableDevice();
        if (!alive || !available)
            co_return;
    }

    QString failure;
    try {
        const SpotifyPrototypeDevice device = co_await playTrackWithRetry(*head);
        if (!alive)
            co_return;
        const std::optional<SpotifyPlaybackState> confirmed =
            co_await ensureTrackActuallyPlaying(head->track(), device, std::nullopt);
        if (!alive)
            co_return;
        if (!confirmed)
            throw SpotifyPrototypeApiException(_spotifyDeviceUnavailable ? noDeviceStartError
                                                                         : pausedSelectedTrackError);
        takeManagedPlayback(*confirmed, confirmed->progressMs.value_or(0));
        if (!confirmed->device)
            _lastKnownDevice = device;
        if (const std::optional<qsizetype> index =
                indexOfSongRequest(_requests, id, SpotifySongRequestStatus::queued)) {
            _requests[*index] = _requests[*index].started(_clock.now());
        }
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!alive)
        co_return;
    if (failure.isEmpty()) {
        co_await persist();
        if (alive)
            publish();
        co_return;
    }

    _spotifyDeviceError = failure;
    if (isNoControllableDeviceError(failure)) {
        log(QStringLiteral("playback deferred request=") + id + QStringLiteral(": no active Spotify Connect device"));
        _spotifyDeviceUnavailable = true;
        scheduleDeviceProbe();
        log(QStringLiteral("deferring queued Spotify playback until an active controllable device appears"));
        std::optional<SpotifyPrototypeStatus> read;
        try {
            read = co_await _api.status();
        } catch (const std::exception &) {
            // Only a refresh of what is shown; the deferral stands either way.
        }
        if (!alive)
            co_return;
        if (read)
            _status = read;
        if (_desktopSessionActive && hasUri && !_desktopRecoveryRequestId) {
            _desktopRecoveryRequestId = id;
            log(QStringLiteral("scheduling Desktop URI recovery request=") + id);
            QCoro::Task<void> detached = recoverQueuedTrackViaDesktop(*head);
        }
        publish();
        co_return;
    }
    log(QStringLiteral("request failed request=") + id + QStringLiteral(" error=") + failure);
    _spotifyDeviceUnavailable = false;
    _nextDeviceProbeAt.reset();
    if (const std::optional<qsizetype> index = indexOfSongRequest(_requests, id, SpotifySongRequestStatus::queued)) {
        _requests[*index] = _requests[*index].ended(SpotifySongRequestStatus::failed, _clock.now(),
                                                    QStringLiteral("Spotify error"), _spotifyDeviceError);
    }
    co_await persist();
    if (alive)
        publish();
}

QCoro::Task<SpotifyPrototypeDevice> SpotifySongRequestController::playTrackWithRetry(SpotifySongRequest request)
{
    const LifetimeToken alive = _lifetime.token();
    const SpotifyPrototypeTrack &track = request.track();
    const QString trackLabel = track.id ? *track.id : track.uri.value_or(QStringLiteral("-"));
    std::optional<QString> firstFailure;
    std::exception_ptr lastFailure;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        logSpotify(QStringLiteral("start attempt=%1 request=").arg(attempt) + request.id() + QStringLiteral(" track=")
                   + trackLabel);
        QString failure;
        try {
            const SpotifyPrototypeDevice device = co_await _api.playTrack(track);
            logSpotify(QStringLiteral("start ok attempt=%1 request=").arg(attempt) + request.id()
                       + QStringLiteral(" device=") + device.label());
            co_return device;
        } catch (const std::exception &error) {
            lastFailure = std::current_exception();
            failure = exceptionText(error);
        }
        if (!firstFailure)
            firstFailure = failure;
        if (!alive)
            std::rethrow_exception(lastFailure);
        if (isNoControllableDeviceError(failure)) {
            logSpotify(QStringLiteral("start deferred request=") + request.id()
                       + QStringLiteral(": no active Spotify Connect device"));
            break;
        }
        logSpotify(QStringLiteral("start failed attempt=%1 request=").arg(attempt) + request.id()
                   + QStringLiteral(" error=") + failure);
        if (attempt == 1) {
            co_await _clock.sleep(clockDelay(startRetryDelay));
            if (!alive)
                std::rethrow_exception(lastFailure);
        }
    }
    if (firstFailure && !isNoControllableDeviceError(*firstFailure))
        logSpotify(QStringLiteral("first start failure:\n") + *firstFailure);
    if (lastFailure)
        std::rethrow_exception(lastFailure);
    throw SpotifyPrototypeApiException(QStringLiteral("Spotify playback did not start."));
}

QCoro::Task<bool> SpotifySongRequestController::reissueStart(SpotifyPrototypeTrack track, QString okLine,
                                                             QString failedLine)
{
    const LifetimeToken alive = _lifetime.token();
    QString failure;
    try {
        const SpotifyPrototypeDevice device = co_await _api.playTrack(track);
        if (!alive)
            co_return false;
        _lastKnownDevice = device;
        log(okLine + device.label());
        co_return true;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!alive)
        co_return false;
    log(failedLine + failure);
    if (isNoControllableDeviceError(failure)) {
        _spotifyDeviceUnavailable = true;
        scheduleDeviceProbe();
    }
    co_return false;
}

QCoro::Task<std::optional<SpotifyPlaybackState>> SpotifySongRequestController::ensureTrackActuallyPlaying(
    SpotifyPrototypeTrack track, std::optional<SpotifyPrototypeDevice> fallbackDevice,
    std::optional<SpotifyPlaybackState> initialPlayback)
{
    const LifetimeToken alive = _lifetime.token();
    std::optional<SpotifyPlaybackState> observed = initialPlayback;
    bool desktopPlaySent = false;
    bool reissued = false;
    for (int pass = 0; pass < verificationPasses; ++pass) {
        if (!alive)
            co_return std::nullopt;
        const int attempt = pass + 1;
        if (pass > 0 || !initialPlayback) {
            co_await _clock.sleep(clockDelay(pass < 3 ? shortCheckDelay : longCheckDelay));
            if (!alive)
                co_return std::nullopt;
            std::optional<SpotifyPlaybackState> read;
            QString failure;
            try {
                read = co_await _api.playback();
            } catch (const std::exception &error) {
                failure = exceptionText(error);
            }
            if (!alive)
                co_return std::nullopt;
            if (!read) {
                log(QStringLiteral("autoplay verification poll failed attempt=%1 error=").arg(attempt) + failure);
                continue;
            }
            observed = read;
            rememberDevice(read->device);
        }
        if (isTrack(track, observed)) {
            if (observed->playing) {
                log(QStringLiteral("autoplay confirmed attempt=%1 progress=%2ms")
                        .arg(attempt)
                        .arg(observed->progressMs.value_or(0)));
                co_return observed;
            }
            if (!desktopPlaySent) {
                const bool sent = co_await _desktop.sendAppCommand();
                if (!alive)
                    co_return std::nullopt;
                log(QStringLiteral("selected track is paused; Desktop Play sent=") + flagText(sent)
                    + QStringLiteral(" attempt=%1").arg(attempt));
                desktopPlaySent = true;
            } else if (!reissued) {
                co_await reissueStart(track,
                                      QStringLiteral("re-issued Web API start for paused selected track device="),
                                      QStringLiteral("Web API autoplay recovery failed error="));
                if (!alive)
                    co_return std::nullopt;
                reissued = true;
            }
        } else if (!reissued && pass >= 2) {
            co_await reissueStart(track, QStringLiteral("re-issued Web API start while waiting for target track device="),
                                  QStringLiteral("target-track autoplay retry failed error="));
            if (!alive)
                co_return std::nullopt;
            reissued = true;
        }
    }
    if (isTrack(track, observed) && observed->playing)
        co_return observed;
    if (fallbackDevice)
        _lastKnownDevice = fallbackDevice;
    co_return std::nullopt;
}

QCoro::Task<void> SpotifySongRequestController::recoverQueuedTrackViaDesktop(SpotifySongRequest request)
{
    const LifetimeToken alive = _lifetime.token();
    const QString id = request.id();
    const QString uri = request.track().uri.value_or(QString()).trimmed();
    bool adopted = false;
    if (!uri.isEmpty()) {
        QString failure;
        try {
            const bool opened = co_await _desktop.openTrackUri(uri);
            if (!alive)
                co_return;
            if (!opened) {
                log(QStringLiteral("Desktop URI recovery could not open request=") + id);
            } else {
                log(QStringLiteral("Desktop URI recovery opened request=") + id + QStringLiteral("; waiting for adoption"));
                adopted = co_await adoptPlaybackAfterExternalLaunch(id);
                if (!alive)
                    co_return;
                if (adopted)
                    log(QStringLiteral("Desktop URI recovery adopted request=") + id);
            }
        } catch (const std::exception &error) {
            failure = exceptionText(error);
        }
        if (!alive)
            co_return;
        if (!failure.isEmpty())
            log(QStringLiteral("Desktop URI recovery failed request=") + id + QStringLiteral(" error=") + failure);
    }
    if (_desktopRecoveryRequestId == id)
        _desktopRecoveryRequestId.reset();
    if (!adopted) {
        _spotifyDeviceUnavailable = true;
        scheduleDeviceProbe();
        publish();
    }
}

QCoro::Task<bool> SpotifySongRequestController::adoptPlaybackAfterExternalLaunch(QString requestId)
{
    std::optional<SpotifySongRequest> request = nowPlaying();
    if (!request || request->id() != requestId)
        request = songRequestAt(_requests, indexOfSongRequest(_requests, requestId, SpotifySongRequestStatus::queued));
    if (!request || !isLinked())
        co_return false;
    const LifetimeToken alive = _lifetime.token();
    const SpotifyPrototypeTrack track = request->track();
    std::optional<QString> lastFailure;
    for (int poll = 0; poll < adoptionPolls; ++poll) {
        if (!alive)
            co_return false;
        std::optional<SpotifyPlaybackState> state;
        try {
            state = co_await _api.playback();
        } catch (const std::exception &error) {
            lastFailure = exceptionText(error);
        }
        if (!alive)
            co_return false;
        bool stop = false;
        if (state) {
            if (isTrack(track, state) && !state->playing) {
                const std::optional<SpotifyPlaybackState> confirmed =
                    co_await ensureTrackActuallyPlaying(track, std::nullopt, state);
                if (!alive)
                    co_return false;
                if (confirmed)
                    state = confirmed;
                else {
                    lastFailure = desktopStayedPausedError;
                    stop = true;
                }
            }
            if (!stop && isTrack(track, state) && state->playing) {
                // A named step: no temporary lives across the wait.
                const SpotifyPlaybackState playing = *state;
                std::function<QCoro::Task<bool>()> adoption = [this, requestId, playing] {
                    return adoptPlayingState(requestId, playing);
                };
                const bool adopted = co_await serializeResult<bool>(std::move(adoption), false);
                co_return adopted;
            }
            if (!stop && state->device && state->device->isUsable()) {
                _lastKnownDevice = state->device;
                _spotifyDeviceUnavailable = false;
                _nextDeviceProbeAt.reset();
            }
        }
        if (stop)
            break;
        co_await _clock.sleep(clockDelay(longCheckDelay));
    }
    if (!alive)
        co_return false;
    if (!lastFailure)
        log(QStringLiteral("external playback adoption timed out request=") + requestId);
    else
        log(QStringLiteral("external playback adoption did not attach request=") + requestId + QStringLiteral(" error=")
            + *lastFailure);
    co_return false;
}

QCoro::Task<bool> SpotifySongRequestController::adoptPlayingState(QString requestId, SpotifyPlaybackState state)
{
    std::optional<qsizetype> index;
    for (qsizetype i = 0; i < _requests.size(); ++i) {
        if (_requests[i].id() == requestId && _requests[i].isOpen()) {
            index = i;
            break;
        }
    }
    const std::optional<SpotifySongRequest> playing = nowPlaying();
    if (!index && !(playing && playing->id() == requestId))
        co_return false;
    const LifetimeToken alive = _lifetime.token();
    takeManagedPlayback(state, state.progressMs.value_or(0));
    std::optional<SpotifyPrototypeStatus> read;
    QString failure;
    try {
        read = co_await _api.status();
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!alive)
        co_return false;
    if (read) {
        _status = read;
        if (const std::optional<SpotifyPrototypeDevice> device = read->firstControllableDevice())
            _lastKnownDevice = device;
    } else {
        log(QStringLiteral("status refresh after Desktop adoption failed: ") + failure);
    }
    if (index && _requests[*index].status() == SpotifySongRequestStatus::queued) {
        _requests[*index] = _requests[*index].started(_clock.now());
        co_await persist();
        if (!alive)
            co_return false;
    }
    const QString device = state.device ? state.device->label() : QStringLiteral("-");
    log(QStringLiteral("adopted external playback request=") + requestId + QStringLiteral(" device=") + device
        + QStringLiteral(" playing=") + flagText(state.playing));
    publish();
    co_return true;
}

QCoro::Task<bool> SpotifySongRequestController::ensureControllableDevice(bool force)
{
    if (!isLinked())
        co_return false;
    if (!_spotifyDeviceUnavailable && hasControllableDevice(_status))
        co_return true;
    const UtcTime now = _clock.now();
    if (!force && _nextDeviceProbeAt && now < *_nextDeviceProbeAt)
        co_return false;
    const LifetimeToken alive = _lifetime.token();
    scheduleDeviceProbe();
    std::optional<SpotifyPrototypeStatus> read;
    QString failure;
    try {
        read = co_await _api.status();
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!alive)
        co_return false;
    if (read) {
        _status = read;
        if (hasControllableDevice(_status)) {
            _spotifyDeviceUnavailable = false;
            _nextDeviceProbeAt.reset();
            _spotifyDeviceError.reset();
            log(QStringLiteral("controllable device recovered; queued playback may resume"));
        } else {
            _spotifyDeviceUnavailable = true;
            if (const QString error = read->deviceError.value_or(QString()).trimmed(); !error.isEmpty())
                _spotifyDeviceError = error;
            log(QStringLiteral("still waiting for controllable device; next status probe in 10s"));
        }
    } else {
        _spotifyDeviceUnavailable = true;
        log(QStringLiteral("device availability probe failed: ") + failure);
    }
    publish();
    co_return !_spotifyDeviceUnavailable;
}

// --- Account -----------------------------------------------------------------------

QCoro::Task<SpotifyPrototypePlayResult> SpotifySongRequestController::testPlay(QString query)
{
    const LifetimeToken alive = _lifetime.token();
    SpotifyPrototypePlayResult result = co_await _api.play(std::move(query));
    if (!alive)
        co_return result;
    _lastKnownDevice = result.device;
    _spotifyDeviceUnavailable = false;
    _nextDeviceProbeAt.reset();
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
    return managed && isTrack(managed->track(), _playback) && !_playback->playing;
}

void SpotifySongRequestController::rememberDevice(const std::optional<SpotifyPrototypeDevice> &device)
{
    if (!device)
        return;
    _lastKnownDevice = device;
    if (device->isUsable()) {
        _spotifyDeviceUnavailable = false;
        _nextDeviceProbeAt.reset();
    }
}

void SpotifySongRequestController::scheduleDeviceProbe()
{
    _nextDeviceProbeAt = _clock.now() + std::chrono::duration_cast<Clock::Duration>(deviceProbeSpacing);
}

bool SpotifySongRequestController::isNoControllableDeviceError(const QString &text) const
{
    const QString lower = text.toLower();
    return lower.contains(QStringLiteral("no controllable spotify device"))
           || lower.contains(QStringLiteral("no active spotify device"))
           || lower.contains(QStringLiteral("no active device"));
}

bool SpotifySongRequestController::isTrack(const SpotifyPrototypeTrack &track,
                                           const std::optional<SpotifyPlaybackState> &playback)
{
    if (!playback || !playback->track)
        return false;
    const SpotifyPrototypeTrack &other = *playback->track;
    if (track.id && other.id && *track.id == *other.id)
        return true;
    return track.uri && other.uri && *track.uri == *other.uri;
}

bool SpotifySongRequestController::hasControllableDevice(const std::optional<SpotifyPrototypeStatus> &status)
{
    return status && status->firstControllableDevice().has_value();
}

#include "moc_spotify_song_request_controller.cpp"
