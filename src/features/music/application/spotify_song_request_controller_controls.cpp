// The Spotify song request controller's skips, pause, resume and volume of
// the managed playback.

#include "features/music/application/spotify_song_request_controller.h"

#include "core/common/lumora_exception.h"
#include "features/music/application/spotify_desktop_media_controller.h"
#include "features/music/application/spotify_song_request_support.h"
#include "features/music/data/spotify_prototype_api.h"
#include "features/music/domain/song_request_list.h"

// --- Skips ------------------------------------------------------------------------

QCoro::Task<bool> SpotifySongRequestController::skipManaged(QString actionBy)
{
    // The name is captured by value because the step may run long after this call has returned. A
    // step that finds the controller disposed gives false.
    return serializeResult<bool>([this, actionBy] { return skipManagedNow(actionBy); }, false);
}

QCoro::Task<bool> SpotifySongRequestController::skipManagedNow(QString actionBy)
{
    const std::optional<qsizetype> index = lastPlayingIndex(_requests);
    if (!index)
        co_return false;
    const LifetimeToken alive = _lifetime.token();
    // Copied before the wait, since the list may change while the pause is under way.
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
        // Must come before finishCurrent: it finds its track through nowPlaying() and may use
        // `_maxProgressMs`, and finishCurrent ends that request and zeroes the progress.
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
    // Looks up the playing request again instead of reusing `index`, which may be out of date
    // after the wait.
    finishCurrent(SpotifySongRequestStatus::skipped, actionBy);
    co_await persist();
    // The write may outlast the controller, so only the publishing depends on the token; the skip
    // itself is already done and gives true.
    if (alive)
        publish();
    co_return true;
}

void SpotifySongRequestController::finishCurrent(SpotifySongRequestStatus status, std::optional<QString> actionBy)
{
    // Changes memory only, so the caller has to persist and publish. Without a playing request it
    // does nothing, and the progress tracking stays as it is.
    const std::optional<qsizetype> index = lastPlayingIndex(_requests);
    if (!index)
        return;
    _requests[*index] = _requests[*index].ended(status, _clock.now(), std::move(actionBy));
    // These three belong to the ended request. Left standing, a high position or
    // `_managedTrackSeen` would make the poll judge the next request by the last one's progress.
    _maxProgressMs = 0;
    _endPausePolls = 0;
    _managedTrackSeen = false;
    // The recovery id is kept as long as requests are still waiting in the queue.
    if (queuedCountOf(_requests) == 0)
        _desktopRecoveryRequestId.reset();
}

bool SpotifySongRequestController::failManagedCommand(const QString &error, const QString &logLine)
{
    _spotifyDeviceError = error;
    log(logLine);
    publish();
    // Gives false each time, so a caller can report the failure and end with a single co_return.
    return false;
}

void SpotifySongRequestController::setManagedPlaybackPaused()
{
    const std::optional<SpotifySongRequest> managed = nowPlaying();
    if (!managed)
        return;
    // Written from what is known locally, without asking the service, so the views show the pause
    // before the next poll.
    SpotifyPlaybackState paused;
    paused.active = _playback ? _playback->active : true;
    paused.playing = false;
    // The known position counts only if the playback shows the managed track; the position of
    // another song would be wrong here, so the highest one seen stands in.
    paused.progressMs = isTrack(managed->track(), _playback) ? _playback->progressMs : std::optional(_maxProgressMs);
    paused.track = managed->track();
    // Falls back on the last known device when the playback names none.
    paused.device = _playback && _playback->device ? _playback->device : _lastKnownDevice;
    _playback = paused;
}

// --- Volume and pause ------------------------------------------------------------

QCoro::Task<bool> SpotifySongRequestController::setManagedPlaybackVolume(double volume)
{
    // Normalized once, so the service and the desktop program are given the same level.
    const double v = SpotifyDesktopMediaController::normalizedVolume(volume);
    const QString percent = QString::number(SpotifyPrototypeApi::volumePercent(v)) + QLatin1Char('%');
    const LifetimeToken alive = _lifetime.token();
    QString failure;
    try {
        co_await _api.setVolume(v);
        // log() is a member and needs a living controller; the service has accepted the volume
        // either way, so the result is true.
        if (alive)
            log(QStringLiteral("Connect volume synced value=") + percent);
        co_return true;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    spotify_song_requests::logSpotify(QStringLiteral("Connect volume command failed; trying local Desktop session: ")
                                      + failure);
    const bool ok = co_await _desktop.setVolume(v);
    if (ok)
        spotify_song_requests::logSpotify(QStringLiteral("local Desktop volume fallback synced value=") + percent);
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
    // Unlike a skip, a pause that failed for lack of a device counts as a failure here too.
    if (!paused)
        co_return failManagedCommand(failure, QStringLiteral("pause failed request=") + managed->id()
                                                  + QStringLiteral(" error=") + failure);
    setManagedPlaybackPaused();
    // A pause that went through also clears the error of an earlier failed command.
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
    // Only a reading that shows the managed track is taken over, and its device is remembered only
    // when it names one.
    if (read && isTrack(managed->track(), read)) {
        _playback = read;
        if (read->device)
            _lastKnownDevice = read->device;
    }
    if (!isTrack(managed->track(), _playback))
        co_return failManagedCommand(QStringLiteral("Spotify is no longer on the Lumora-managed track."),
                                     QStringLiteral("resume rejected request=") + id
                                         + QStringLiteral(": current Spotify track changed"));
    // The position before the resume, or the highest one seen when the playback has none; isTrack
    // above has made sure that `_playback` holds a value.
    const qint64 from = _playback->progressMs.value_or(_maxProgressMs);
    const bool sent = co_await _desktop.sendAppCommand();
    if (!alive)
        co_return false;
    if (!sent) {
        _spotifyDeviceError = QStringLiteral("Could not resume Spotify Desktop. Open Spotify and try again.");
        log(QStringLiteral("Desktop resume command failed request=") + id);
        // Forced, so the probe is not held back by the 10-second spacing and the device state is
        // current when the error is shown.
        co_await ensureControllableDevice(true);
        if (!alive)
            co_return false;
        // The probe may have cleared the error; the failed resume still shows.
        _spotifyDeviceError = QStringLiteral("Could not resume Spotify Desktop. Open Spotify and try again.");
        publish();
        co_return false;
    }
    std::optional<QString> lastFailure;
    // An accepted Play command does not prove that the song sounds, so the playback is read up to
    // 10 times, 250 ms apart: about 2.5 seconds plus the time of the reads.
    for (int check = 0; check < resumeChecks; ++check) {
        co_await _clock.sleep(spotify_song_requests::clockDelay(shortCheckDelay));
        if (!alive)
            co_return false;
        std::optional<SpotifyPlaybackState> state;
        try {
            state = co_await _api.playback();
        } catch (const std::exception &error) {
            // One failed read does not end the loop; its text is kept in case no later check
            // succeeds.
            lastFailure = exceptionText(error);
        }
        if (!alive)
            co_return false;
        if (!state || !state->playing || !isTrack(managed->track(), state))
            continue;
        // The highest position must not fall. With 60000 stored, a reading of 61000 gives 61000; a
        // reading of 58000 with `from` at 62000 gives 62000; if neither is higher, 60000 stays.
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
    // A read that failed in any of the checks supplies the text. The fixed sentence is for the
    // case where every read worked but none showed the track playing.
    const QString error = lastFailure.value_or(QStringLiteral("Spotify Desktop did not resume playback."));
    co_return failManagedCommand(error, QStringLiteral("resume verification failed request=") + id
                                            + QStringLiteral(" error=") + error);
}
