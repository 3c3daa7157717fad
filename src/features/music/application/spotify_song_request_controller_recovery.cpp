// The Spotify song request controller's device recovery: a queued track
// opened through the Spotify desktop program, playback started outside taken
// over, and the status probe for a controllable device.

#include "features/music/application/spotify_song_request_controller.h"

#include "core/common/lumora_exception.h"
#include "features/music/application/spotify_desktop_media_controller.h"
#include "features/music/application/spotify_song_request_support.h"
#include "features/music/data/spotify_prototype_api.h"
#include "features/music/domain/song_request_list.h"

namespace {

const QString desktopStayedPausedError =
    QStringLiteral("Spotify Desktop selected the requested track but remained paused.");

} // namespace

// --- Recovery ---------------------------------------------------------------------

QCoro::Task<void> SpotifySongRequestController::recoverQueuedTrackViaDesktop(SpotifySongRequest request)
{
    // startNextIfNeeded runs this without awaiting it, so nobody would receive an exception.
    // Failures from opening or adopting are therefore caught and logged here.
    const LifetimeToken alive = _lifetime.token();
    const QString id = request.id();
    const QString uri = request.track().uri.value_or(QString()).trimmed();
    // Stays false for an empty URI, a program that did not open it, an error and a timeout alike,
    // so all four reach the same fallback at the end.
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
    // The pending id blocks further recoveries while it is set. It is released on success and
    // failure alike, but only if it still belongs to this request.
    if (_desktopRecoveryRequestId == id)
        _desktopRecoveryRequestId.reset();
    // The request is not ended: it stays in the queue, and the raised flag with a new probe time
    // spaces out the next try.
    if (!adopted) {
        _spotifyDeviceUnavailable = true;
        scheduleDeviceProbe();
        publish();
    }
}

// Polls until the request's track is seen playing and then attaches it as the managed playback.
// The polling runs outside the serialized steps; only the final attachment is one.
QCoro::Task<bool> SpotifySongRequestController::adoptPlaybackAfterExternalLaunch(QString requestId)
{
    // The request may already be the playing one or still be queued; if it is neither, there is
    // nothing to adopt.
    std::optional<SpotifySongRequest> request = nowPlaying();
    if (!request || request->id() != requestId)
        request = songRequestAt(_requests, indexOfSongRequest(_requests, requestId, SpotifySongRequestStatus::queued));
    if (!request || !isLinked())
        co_return false;
    const LifetimeToken alive = _lifetime.token();
    const SpotifyPrototypeTrack track = request->track();
    // Kept across polls, unlike the state. If poll 0 throws and the later ones merely show another
    // track, the closing log still names that error instead of a timeout.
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
            // The opened track is selected but paused. The state just read is handed on, so the
            // check acts on it at once without another wait. If it cannot get the track playing,
            // adoption gives up instead of spending its remaining polls.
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
                // Holds its own copies because the step may have to wait its turn. By then the
                // request can have been ended, which is why adoptPlayingState looks it up again.
                std::function<QCoro::Task<bool>()> adoption = [this, requestId, playing] {
                    return adoptPlayingState(requestId, playing);
                };
                const bool adopted = co_await serializeResult<bool>(std::move(adoption), false);
                co_return adopted;
            }
            // Another track is playing, but on a usable device. That is enough to lower the flag,
            // so a later start can use the Web API again, while this loop keeps waiting for its
            // own track.
            if (!stop && state->device && state->device->isUsable()) {
                _lastKnownDevice = state->device;
                _spotifyDeviceUnavailable = false;
                _nextDeviceProbeAt.reset();
            }
        }
        if (stop)
            break;
        co_await _clock.sleep(spotify_song_requests::clockDelay(longCheckDelay));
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

// Takes the seen playback as the managed one, provided the request is still open or playing, and
// returns false otherwise. A request that was still queued is also marked as started and saved.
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
    // Done before the status read, so a failure of that read costs only the refreshed status and
    // not the adoption.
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
        // A controllable device named by the status replaces the one taken from the playback
        // state.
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
        + QStringLiteral(" playing=") + spotify_song_requests::flagText(state.playing));
    publish();
    co_return true;
}

// Answers from what is known where possible and otherwise asks for the status, at most once per
// probe spacing. Force skips the spacing, but not the link check or the early yes.
QCoro::Task<bool> SpotifySongRequestController::ensureControllableDevice(bool force)
{
    if (!isLinked())
        co_return false;
    // Both are needed: a failed start raises the flag while the last status read may still list a
    // device.
    if (!_spotifyDeviceUnavailable && hasControllableDevice(_status))
        co_return true;
    const UtcTime now = _clock.now();
    // Before the probe time the answer is no without a request; at exactly that time a probe is
    // allowed.
    if (!force && _nextDeviceProbeAt && now < *_nextDeviceProbeAt)
        co_return false;
    const LifetimeToken alive = _lifetime.token();
    // Set before the wait, so a second unforced call arriving during the read is turned away by
    // the test above.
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
            // The shown error is replaced only if the status brings its own text; otherwise the
            // earlier one remains.
            if (const QString error = read->deviceError.value_or(QString()).trimmed(); !error.isEmpty())
                _spotifyDeviceError = error;
            log(QStringLiteral("still waiting for controllable device; next status probe in 10s"));
        }
    } else {
        // A failed probe counts as no device. The old status is kept, but the flag overrides it in
        // the check at the top.
        _spotifyDeviceUnavailable = true;
        log(QStringLiteral("device availability probe failed: ") + failure);
    }
    publish();
    co_return !_spotifyDeviceUnavailable;
}

void SpotifySongRequestController::rememberDevice(const std::optional<SpotifyPrototypeDevice> &device)
{
    if (!device)
        return;
    // An unusable device is remembered too, but only a usable one lowers the flag and drops the
    // probe time. The flag is not raised here.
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
    // The decision rests on the error text, compared without regard to case. "No active device
    // found" matches the last phrase and defers the request; a text with none of the three ends it
    // as failed.
    const QString lower = text.toLower();
    return lower.contains(QStringLiteral("no controllable spotify device"))
           || lower.contains(QStringLiteral("no active spotify device"))
           || lower.contains(QStringLiteral("no active device"));
}
