// The Spotify song request controller's playback start and verification: the
// oldest queued request started on the streamer's device (one retry), checked
// until it really plays, and taken as the managed playback.

#include "features/music/application/spotify_song_request_controller.h"

#include "core/common/lumora_exception.h"
#include "features/music/application/spotify_desktop_media_controller.h"
#include "features/music/application/spotify_song_request_support.h"
#include "features/music/data/spotify_prototype_api.h"
#include "features/music/domain/song_request_list.h"

namespace {

// Thrown below when a start could not be confirmed while the device flag is up. The wording
// matters: lowercased, it contains "no controllable spotify device", which
// isNoControllableDeviceError looks for, so the request is deferred and stays queued. Without that
// phrase the same case would end the request as failed.
const QString noDeviceStartError = QStringLiteral("No controllable Spotify device is currently available.");
// Contains none of the phrases isNoControllableDeviceError looks for, so a track that stays paused
// on a reachable device ends its request as failed instead of deferring it.
const QString pausedSelectedTrackError = QStringLiteral("Spotify selected the requested track but did not start playback.");

} // namespace

// --- Start ------------------------------------------------------------------------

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
    // The controller may be gone when a wait ends. The token is a local of the coroutine and can
    // still be asked then, so it is checked before members are touched again.
    const LifetimeToken alive = _lifetime.token();
    const QString id = head->id();
    const bool hasUri = !head->track().uri.value_or(QString()).trimmed().isEmpty();
    // While the device flag is up, no Web API start is tried straight away. With a live desktop
    // session and a track URI the track is opened in the desktop program; otherwise a status probe
    // has to find a device first.
    if (_spotifyDeviceUnavailable) {
        if (_desktopSessionActive && hasUri) {
            const UtcTime now = _clock.now();
            // A new recovery needs no pending recovery id and a probe time that is unset or
            // reached. If either is missing, the call still returns below and the head stays
            // queued for a later start.
            if (!_desktopRecoveryRequestId && (!_nextDeviceProbeAt || *_nextDeviceProbeAt <= now)) {
                _nextDeviceProbeAt = now + std::chrono::duration_cast<Clock::Duration>(deviceProbeSpacing);
                _desktopRecoveryRequestId = id;
                log(QStringLiteral("auto-activating next queued track through Spotify Desktop request=") + id);
                // Not awaited: the recovery polls through several waits and its adoption is a
                // serialized step of its own, so this start returns and lets it run on.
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
        // An accepted start is not yet playback, so the state is polled until the track is seen
        // playing. No initial state is passed, which makes the check wait before its first read.
        const std::optional<SpotifyPlaybackState> confirmed =
            co_await ensureTrackActuallyPlaying(head->track(), device, std::nullopt);
        if (!alive)
            co_return;
        // Caught by this function's own handler, so an unconfirmed start takes the same route as a
        // rejected one. The flag, which reissueStart may have raised during the check, picks the
        // text and thereby the outcome: deferred when up, failed when down.
        if (!confirmed)
            throw SpotifyPrototypeApiException(_spotifyDeviceUnavailable ? noDeviceStartError
                                                                         : pausedSelectedTrackError);
        takeManagedPlayback(*confirmed, confirmed->progressMs.value_or(0));
        if (!confirmed->device)
            _lastKnownDevice = device;
        // Looked up again by id because the list can change during the waits; a position taken
        // before them could point at another request.
        if (const std::optional<qsizetype> index =
                indexOfSongRequest(_requests, id, SpotifySongRequestStatus::queued)) {
            _requests[*index] = _requests[*index].started(_clock.now());
        }
    } catch (const std::exception &error) {
        // C++ allows no co_await inside a catch handler, so the error is carried out as text and
        // the waits happen below.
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
    // A missing device is not the request's fault: it stays queued and only the flag, the probe
    // time and the shown error change. Any other error ends the request.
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
        // Unlike the recovery at the top, this one does not look at the probe time, which
        // scheduleDeviceProbe has just moved into the future. The pending id still keeps a second
        // recovery from starting beside the first.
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
    // Ending the request takes it out of the queued ones, so a later start moves on to the request
    // behind it instead of repeating this error.
    if (const std::optional<qsizetype> index = indexOfSongRequest(_requests, id, SpotifySongRequestStatus::queued)) {
        _requests[*index] = _requests[*index].ended(SpotifySongRequestStatus::failed, _clock.now(),
                                                    QStringLiteral("Spotify error"), _spotifyDeviceError);
    }
    co_await persist();
    if (alive)
        publish();
}

// Makes up to two start attempts and returns the device that accepted one. If none did, the last
// exception is rethrown with its type intact, and the caller decides from its text between
// deferring and failing.
QCoro::Task<SpotifyPrototypeDevice> SpotifySongRequestController::playTrackWithRetry(SpotifySongRequest request)
{
    const LifetimeToken alive = _lifetime.token();
    // The request is a by-value parameter kept in the coroutine frame, so this reference stays
    // usable across the waits.
    const SpotifyPrototypeTrack &track = request.track();
    const QString trackLabel = track.id ? *track.id : track.uri.value_or(QStringLiteral("-"));
    std::optional<QString> firstFailure;
    std::exception_ptr lastFailure;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        spotify_song_requests::logSpotify(QStringLiteral("start attempt=%1 request=").arg(attempt) + request.id()
                                          + QStringLiteral(" track=") + trackLabel);
        QString failure;
        try {
            const SpotifyPrototypeDevice device = co_await _api.playTrack(track);
            // Uses only frame data and the free log function, no member, because the token has not
            // been checked yet at this point; the caller does that.
            spotify_song_requests::logSpotify(QStringLiteral("start ok attempt=%1 request=").arg(attempt)
                                              + request.id() + QStringLiteral(" device=") + device.label());
            co_return device;
        } catch (const std::exception &error) {
            lastFailure = std::current_exception();
            failure = exceptionText(error);
        }
        if (!firstFailure)
            firstFailure = failure;
        // With the controller gone there is nothing to retry for. Rethrowing ends the coroutine
        // without touching a member, and the caller's own token check stops the rest.
        if (!alive)
            std::rethrow_exception(lastFailure);
        // A second attempt after the short delay is not made for a missing device; the caller
        // defers the request and waits for a probe instead.
        if (isNoControllableDeviceError(failure)) {
            spotify_song_requests::logSpotify(QStringLiteral("start deferred request=") + request.id()
                                              + QStringLiteral(": no active Spotify Connect device"));
            break;
        }
        spotify_song_requests::logSpotify(QStringLiteral("start failed attempt=%1 request=").arg(attempt)
                                          + request.id() + QStringLiteral(" error=") + failure);
        if (attempt == 1) {
            co_await _clock.sleep(spotify_song_requests::clockDelay(startRetryDelay));
            if (!alive)
                std::rethrow_exception(lastFailure);
        }
    }
    // The rethrown exception is the last one. If attempt 1 and attempt 2 failed differently, this
    // line keeps the first cause in the log.
    if (firstFailure && !isNoControllableDeviceError(*firstFailure))
        spotify_song_requests::logSpotify(QStringLiteral("first start failure:\n") + *firstFailure);
    if (lastFailure)
        std::rethrow_exception(lastFailure);
    throw SpotifyPrototypeApiException(QStringLiteral("Spotify playback did not start."));
}

// Errors end here as a log line, so a failed repeat does not break off the running verification. A
// missing device also raises the flag, which startNextIfNeeded later reads to choose its error.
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

// Polls until the track is seen playing, nudging it at most once through the desktop program and
// once through the Web API. An empty result means either not confirmed or controller gone, so
// callers check their own token before they read it.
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
        // A given initial state is judged on pass 0 without a wait or a read. Otherwise passes 0,
        // 1 and 2 each wait shortCheckDelay first, and from pass 3 on longCheckDelay applies.
        if (pass > 0 || !initialPlayback) {
            co_await _clock.sleep(spotify_song_requests::clockDelay(pass < 3 ? shortCheckDelay : longCheckDelay));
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
            // A poll without a reading uses up its pass. The last observed state is kept, but no
            // play command is sent on the strength of it.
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
            // The right track is paused, so the nudges escalate: the first such pass sends the
            // desktop Play command, the next one repeats the Web API start, and later ones only
            // wait and look.
            if (!desktopPlaySent) {
                const bool sent = co_await _desktop.sendAppCommand();
                if (!alive)
                    co_return std::nullopt;
                log(QStringLiteral("selected track is paused; Desktop Play sent=")
                    + spotify_song_requests::flagText(sent) + QStringLiteral(" attempt=%1").arg(attempt));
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
    // Without a confirmation, the device that accepted the start is still remembered. Adoption
    // passes none, so the known device is left as it is there.
    if (fallbackDevice)
        _lastKnownDevice = fallbackDevice;
    co_return std::nullopt;
}

// A start, a resume or an adoption saw the managed track play: that playback
// is the managed one, its device works and the desktop session is live.
void SpotifySongRequestController::takeManagedPlayback(const SpotifyPlaybackState &playing, qint64 maxProgressMs)
{
    _playback = playing;
    // A state without a device keeps the one known before instead of erasing it.
    if (playing.device)
        _lastKnownDevice = playing.device;
    _spotifyDeviceUnavailable = false;
    _nextDeviceProbeAt.reset();
    _desktopSessionActive = true;
    // Progress and pause counting begin anew here, so values left from the previous track cannot
    // carry over into this one.
    _maxProgressMs = maxProgressMs;
    _endPausePolls = 0;
    _managedTrackSeen = true;
    _spotifyDeviceError.reset();
}
