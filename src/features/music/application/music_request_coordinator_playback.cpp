/*
 * Decides which waiting request plays next, ends or skips what plays, and turns the streamer's
 * pause, volume and mute controls into provider calls or flag changes. Work that frees or fills
 * the queue ends in requestSchedule(), which starts a single drain loop; that loop calls
 * schedule(), which compares the two providers' heads and starts one. Skips and finishes raise
 * _busyCount while they wait, so no new start overlaps them. Spotify volume commands pass through
 * their own chain to keep their order. The coroutines hold a lifetime token and test it after
 * waiting, since the coordinator may be destroyed meanwhile.
 */
#include "features/music/application/music_request_coordinator.h"

#include "core/common/lumora_exception.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music_links/application/music_link_request_controller.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <limits>

// Scheduling, skips, the streamer's controls, the link player's reports and the
// Spotify device warning. Queue edits and the demo data are in
// music_request_coordinator_queue_edits.cpp.

namespace {

QString playbackFlag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Rounds to a whole percent for the trace, so 0.256 gives "26".
QString playbackPercent(double volume) { return QString::number(std::lround(volume * 100)); }

} // namespace

// --- Scheduling ------------------------------------------------------------------

void MusicRequestCoordinator::requestSchedule()
{
    // Leaves a remembered request when the queue has entries and does the idle clean-up when it
    // has none. It does not wait: the drain and the clean-up run as detached tasks.
    if (_disposed || _demoSnapshot)
        return;
    if (queuedCount() > 0) {
        // A restored queue waits for the streamer, so the request is dropped rather than
        // remembered; resuming clears the staged flag and asks again.
        if (_restoredQueueStaged && !hasManagedPlayback()) {
            _scheduleRequested = false;
            return;
        }
        // The flag is set even when the drain cannot start now. A running drain picks it up in its
        // loop, and clean-up and the skip and finish paths ask again when they are done.
        _scheduleRequested = true;
        if (!_scheduleDrainRunning && !_spotifyCleanupRunning && _busyCount == 0 && !hasManagedPlayback()) {
            _scheduleDrainRunning = true;
            QCoro::Task<void> detached = drainSchedule();
        }
        return;
    }
    // With nothing queued there is nothing left to hold back, so the staged flag goes. A pause is
    // cleared only once playback has ended too; otherwise the next request would arrive into a
    // paused state.
    _restoredQueueStaged = false;
    _scheduleRequested = false;
    if (hasManagedPlayback())
        return;
    if (_paused) {
        _paused = false;
        publish();
    }
    if (_managedSpotifyActive && !_spotifyCleanupRunning) {
        QCoro::Task<void> detached = cleanupSpotifyIfManagedQueueEnded();
    }
}

// Runs schedule() until something plays, the queue is empty or no request is left. The flag is
// cleared before each round, so a start that fails is not repeated in a tight loop; only a request
// made during the round causes another.
QCoro::Task<void> MusicRequestCoordinator::drainSchedule()
{
    const LifetimeToken alive = _lifetime.token();
    try {
        while (alive && _scheduleRequested && !_spotifyCleanupRunning && _busyCount == 0) {
            if (hasManagedPlayback() || queuedCount() == 0)
                break;
            _scheduleRequested = false;
            co_await schedule();
            if (!alive || hasManagedPlayback())
                break;
        }
    } catch (const std::exception &error) {
        if (alive) {
            trace(QStringLiteral("schedule drain failed error=") + exceptionText(error));
            qDebug().noquote() << QStringLiteral("[DazuzOror] schedule drain stack:");
        }
    }
    if (!alive)
        co_return;
    // Cleared only after the loop has ended, and also after an exception, because a flag left set
    // would keep requestSchedule() from ever starting another drain.
    _scheduleDrainRunning = false;
    if (_scheduleRequested && !_spotifyCleanupRunning && _busyCount == 0 && !hasManagedPlayback() && queuedCount() > 0
        && !_scheduleRetryPosted) {
        // Once more right after the current task, when a request is left over.
        _scheduleRetryPosted = true;
        // Posted to the event loop instead of called directly, so the retry starts after this
        // coroutine has returned. _scheduleRetryPosted allows one pending retry at a time, and Qt
        // drops the call if the coordinator is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                _scheduleRetryPosted = false;
                requestSchedule();
            },
            Qt::QueuedConnection);
    }
}

// Does one scheduling round: picks a provider, prepares it and starts its head. Returning without
// a start is normal; the entry stays for a later request to try, unless the provider's controller
// has dealt with it.
QCoro::Task<void> MusicRequestCoordinator::schedule()
{
    if (hasManagedPlayback() || _restoredQueueStaged)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const std::optional<SpotifySongRequest> spotify = _spotifyRequests.oldestQueued();
    const std::optional<MusicLinkRequest> link = _linkRequests.queueHead();
    if (!spotify && !link) {
        co_await cleanupSpotifyIfManagedQueueEnded();
        if (alive && _paused) {
            _paused = false;
            publish();
        }
        co_return;
    }
    // A Spotify head is deferred when no device can be controlled and no desktop session is
    // active. It keeps its place in the queue but must not block links behind it.
    const bool deferred =
        spotify && _spotifyRequests.spotifyDeviceUnavailable() && !_spotifyRequests.desktopSessionActive();
    if (deferred && link)
        trace(QStringLiteral("spotify deferred (no controllable device); allowing link request=") + link->id()
              + QStringLiteral(" to continue"));
    // The smaller sort key wins and a tie goes to Spotify: Spotify 5 against link 7 picks Spotify,
    // Spotify 7 against link 5 picks the link. A deferred Spotify head loses to any link, whatever
    // the keys, but is still chosen when no link waits.
    const bool spotifyChosen = !link || (spotify && !deferred && link->sortKey() >= spotify->sortKey());
    const QString enter =
        QStringLiteral("schedule enter") + queueLengths() + QStringLiteral(" paused=") + playbackFlag(_paused);
    if (spotifyChosen) {
        QString spotifyId = QStringLiteral("-");
        if (spotify)
            spotifyId = spotify->id();
        // Reached only when no link waits, since a deferred head gives way to one. Recovery is
        // therefore tried just when Spotify is the sole choice, and a failed recovery ends the
        // round.
        if (_spotifyRequests.spotifyDeviceUnavailable() && !_spotifyRequests.desktopSessionActive()) {
            const bool recovered = co_await _spotifyRequests.ensureControllableDevice();
            if (!alive || !recovered)
                co_return;
            trace(QStringLiteral("spotify device recovered; resuming deferred request=") + spotifyId);
        } else if (_spotifyRequests.spotifyDeviceUnavailable()) {
            trace(QStringLiteral("spotify Desktop session is activated but Connect device is sleeping; "
                                 "auto-recovery will start request=")
                  + spotifyId);
        }
        trace(enter);
        trace(QStringLiteral("schedule -> spotify request=") + spotifyId);
        co_await _spotifyRequests.startNext();
        if (!alive)
            co_return;
        // startNext() gives no result that is used here, so success is read from whether the
        // controller now has a playing request.
        const std::optional<SpotifySongRequest> started = _spotifyRequests.nowPlaying();
        if (!started) {
            trace(QStringLiteral("spotify start failed/rejected error=")
                  + _spotifyRequests.spotifyDeviceError().value_or(QStringLiteral("-")));
            // Brings back a warning the streamer dismissed, because a fresh start has failed for
            // want of a device. While a desktop recovery request is set, the warning is left as it
            // is.
            if (_spotifyRequests.spotifyDeviceUnavailable() && !_spotifyRequests.desktopRecoveryRequestId()) {
                _spotifyDeviceWarningDismissed = false;
                publish();
            }
            co_return;
        }
        // Remembers that Spotify's playback was started from this queue, so that it is paused
        // before a link starts or when the queue runs dry.
        _managedSpotifyActive = true;
        _spotifyPauseError.reset();
        trace(QStringLiteral("spotify started request=") + started->id());
        const bool applied = co_await applySpotifyPlaybackVolume(QStringLiteral("track-start"),
                                                                 effectivePlaybackVolume());
        if (!alive)
            co_return;
        // If the volume could not be set, a muted flag would claim silence that Spotify never
        // received, so it is cleared. The track itself goes on.
        if (!applied) {
            if (_muted) {
                _muted = false;
                publish();
            }
            trace(QStringLiteral("spotify track-start volume could not be applied request=") + started->id());
        }
        if (_paused) {
            _paused = false;
            publish();
        }
        co_return;
    }
    trace(enter);
    trace(QStringLiteral("schedule -> link provider=") + toName(link->track().provider) + QStringLiteral(" request=")
          + link->id());
    // Copied before the wait, since the member may change while the pause is under way. It also
    // forces the pause when Spotify's playback state is unknown.
    const bool wasManaged = _managedSpotifyActive;
    const bool pausedSpotify = co_await pauseSpotifyBestEffort(wasManaged);
    if (!alive)
        co_return;
    // The count goes up only when Spotify was started by this queue. With spotifyPauseRounds at 3,
    // failures one and two end the round without starting the link; the third makes 3 < 3 false
    // and falls through.
    if (wasManaged && !pausedSpotify) {
        // A pause that keeps failing must not hold every link back: after a
        // few rounds the failure is shown and the link starts anyway.
        if (++_failedSpotifyPauseRounds < spotifyPauseRounds)
            co_return;
        trace(QStringLiteral("spotify pause failed %1 times; starting link anyway error=").arg(_failedSpotifyPauseRounds)
              + _lastSpotifyPauseError);
        _spotifyPauseError = _lastSpotifyPauseError;
    }
    // Reset on success as well as after giving up, so that only failures in a row count towards
    // the limit.
    _failedSpotifyPauseRounds = 0;
    _managedSpotifyActive = false;
    co_await _linkRequests.start(link->id());
    if (!alive)
        co_return;
    // The start may have been refused or overtaken during the wait, so the staged flag is cleared
    // only if this very link is now playing.
    const std::optional<MusicLinkRequest> playing = _linkRequests.nowPlaying();
    if (!playing || playing->id() != link->id())
        co_return;
    if (_restoredQueueStaged) {
        _restoredQueueStaged = false;
        publish();
    }
}

// Returns true when Spotify needs no pause or the pause went through, and false only when the
// pause command threw; the error text is then kept for the caller.
QCoro::Task<bool> MusicRequestCoordinator::pauseSpotifyBestEffort(bool force)
{
    if (!_spotifyRequests.isLinked())
        co_return true;
    const std::optional<SpotifyPlaybackState> &playback = _spotifyRequests.playback();
    const bool knownPlaying = playback && playback->playing;
    // Known to be playing: pause, forced or not. Known to be stopped: nothing to do. State
    // unknown: pause only when forced, so an unforced call does not send a command on a guess.
    if (!(!playback || knownPlaying) || !(force || knownPlaying))
        co_return true;
    try {
        co_await _spotifyRequests.pausePlayback();
        _spotifyPauseError.reset();
        co_return true;
    } catch (const std::exception &error) {
        _lastSpotifyPauseError = exceptionText(error);
        co_return false;
    }
}

// Stops Spotify after the last managed track so that it does not play on by itself. It acts only
// when this queue started Spotify and nothing plays or waits.
QCoro::Task<void> MusicRequestCoordinator::cleanupSpotifyIfManagedQueueEnded()
{
    if (!_managedSpotifyActive || _spotifyCleanupRunning || hasManagedPlayback() || queuedCount() > 0)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _spotifyCleanupRunning = true;
    trace(QStringLiteral("spotify cleanup: managed queue truly idle; pausing leftover playback"));
    const bool paused = co_await pauseSpotifyBestEffort(true);
    if (!alive)
        co_return;
    // On a failed pause the flag stays set, so the next requestSchedule() on an empty queue tries
    // the clean-up again.
    if (paused && !hasManagedPlayback())
        _managedSpotifyActive = false;
    _spotifyCleanupRunning = false;
    // A request that came in during the clean-up could not start the drain while
    // _spotifyCleanupRunning was set, so scheduling is asked for again here.
    if (queuedCount() > 0 && !hasManagedPlayback())
        requestSchedule();
}

// --- Skips and finishes -----------------------------------------------------------

QCoro::Task<void> MusicRequestCoordinator::skipCurrent(QString actionBy)
{
    // What plays is skipped directly, with a link looked at before Spotify; only a skip of the
    // waiting head goes through serializedSkip().
    if (_disposed)
        co_return;
    if (_demoSnapshot) {
        skipDemoCurrent(actionBy);
        co_return;
    }
    if (_linkRequests.nowPlaying()) {
        co_await skipActiveLinkImmediately(std::move(actionBy));
    } else if (_spotifyRequests.nowPlaying()) {
        co_await skipActiveSpotifyImmediately(std::move(actionBy));
    } else {
        co_await serializedSkip(std::move(actionBy));
    }
}

QCoro::Task<void> MusicRequestCoordinator::serializedSkip(QString actionBy)
{
    // The lambda holds its own copy of the name because the action may run after this call has
    // returned.
    return serialize([this, actionBy] { return skipCurrentUnlocked(actionBy); });
}

void MusicRequestCoordinator::skipDemoCurrent(const QString &actionBy)
{
    MusicDemoSnapshot &demo = *_demoSnapshot;
    if (demo.hasNowPlaying()) {
        // The ended entry goes to the front of the history, newest first, and the next one takes
        // over the current pause state. With an empty queue the pause is cleared, as nothing is
        // left to hold.
        Json ended = demo.nowPlaying;
        ended["status"] = "skipped";
        ended["actionBy"] = actionBy;
        demo.history.prepend(std::move(ended));
    }
    if (!demo.queue.isEmpty()) {
        Json next = demo.queue.takeFirst();
        next["status"] = demo.paused ? "paused" : "playing";
        demo.nowPlaying = std::move(next);
    } else {
        demo.nowPlaying = Json::object();
        demo.paused = false;
    }
    publish();
}

// Runs as a chain action, by which time something may have started. It therefore looks for a
// playing link or Spotify track again before it touches the queued head.
QCoro::Task<void> MusicRequestCoordinator::skipCurrentUnlocked(QString actionBy)
{
    const std::optional<MusicLinkRequest> link = _linkRequests.nowPlaying();
    if (link) {
        co_await finishActiveLinkImmediately(SpotifySongRequestStatus::skipped, link->id(), actionBy, std::nullopt);
        co_return;
    }
    if (_spotifyRequests.nowPlaying()) {
        co_await skipActiveSpotifyImmediately(std::move(actionBy));
        co_return;
    }
    const std::optional<HeadRef> head = oldestQueuedRef();
    // With an empty queue there is nothing to skip, but the request still lets the idle branch
    // clear a leftover pause and stop leftover Spotify playback.
    if (!head) {
        requestSchedule();
        co_return;
    }
    const LifetimeToken alive = _lifetime.token();
    // Read before the wait, because the skip can change the queue and with it the staged flag.
    const bool wasStaged = _restoredQueueStaged;
    bool skipped = false;
    if (head->provider == QStringLiteral("spotify"))
        skipped = co_await _spotifyRequests.skipQueued(head->id, actionBy);
    else
        skipped = co_await _linkRequests.skipQueued(head->id, actionBy);
    if (!alive || !skipped)
        co_return;
    trace(QStringLiteral("skip queued head provider=") + head->provider + QStringLiteral(" request=") + head->id
          + QStringLiteral(" actionBy=") + actionBy);
    if (queuedCount() == 0) {
        _restoredQueueStaged = false;
        _paused = false;
        publish();
    } else if (wasStaged) {
        _restoredQueueStaged = true;
        _paused = true;
        const std::optional<HeadRef> next = oldestQueuedRef();
        trace(QStringLiteral("restored queue advance paused head=") + HeadRef::textOf(next));
        publish();
    } else {
        _restoredQueueStaged = false;
        _paused = false;
        publish();
        requestSchedule();
    }
}

QCoro::Task<void> MusicRequestCoordinator::skipActiveLinkImmediately(QString actionBy)
{
    const std::optional<MusicLinkRequest> link = _linkRequests.nowPlaying();
    if (!link)
        co_return;
    trace(QStringLiteral("skip link request=") + link->id() + QStringLiteral(" provider=")
          + toName(link->track().provider) + QStringLiteral(" actionBy=") + actionBy);
    co_await finishActiveLinkImmediately(SpotifySongRequestStatus::skipped, link->id(), actionBy, std::nullopt);
}

// Skips the playing Spotify track and asks for the next one only if the skip succeeded. An
// exception counts as a failed skip.
QCoro::Task<void> MusicRequestCoordinator::skipActiveSpotifyImmediately(QString actionBy)
{
    const std::optional<SpotifySongRequest> spotify = _spotifyRequests.nowPlaying();
    if (!spotify)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    trace(QStringLiteral("skip spotify request=") + spotify->id() + QStringLiteral(" actionBy=") + actionBy);
    // While the count is above zero, requestSchedule() only records its request, so the next track
    // cannot start halfway through the skip. It is a count, not a flag, because several skips or
    // finishes can overlap.
    ++_busyCount;
    bool skipped = false;
    try {
        skipped = co_await _spotifyRequests.skipManaged(actionBy);
        if (alive && skipped && queuedCount() == 0)
            co_await cleanupSpotifyIfManagedQueueEnded();
    } catch (const std::exception &) {
        skipped = false;
    }
    if (!alive)
        co_return;
    // Must come before requestSchedule(), which would otherwise find the coordinator busy and
    // start nothing.
    _busyCount = std::max(0, _busyCount - 1);
    if (skipped)
        requestSchedule();
}

// The shared end of a link, whether skipped, played or failed. The next request is scheduled only
// when the controller confirms the finish.
QCoro::Task<void> MusicRequestCoordinator::finishActiveLinkImmediately(SpotifySongRequestStatus status,
                                                                       QString requestId,
                                                                       std::optional<QString> actionBy,
                                                                       std::optional<QString> error)
{
    const std::optional<MusicLinkRequest> link = _linkRequests.nowPlaying();
    // The id must match what plays now. A late report about an earlier link would otherwise end
    // the one that followed it.
    if (!link || link->id() != requestId)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    QString finishLine = QStringLiteral("finish link request=") + requestId + QStringLiteral(" status=") + toName(status);
    if (error)
        finishLine += QStringLiteral(" error=") + *error;
    trace(finishLine);
    ++_busyCount;
    bool finished = false;
    try {
        finished = co_await _linkRequests.finishCurrentFor(requestId, status, actionBy, error);
    } catch (const std::exception &failure) {
        if (alive) {
            trace(QStringLiteral("finish link threw request=") + requestId + QStringLiteral(" error=")
                  + exceptionText(failure));
            qDebug().noquote() << QStringLiteral("[DazuzOror] finish link stack:");
        }
    }
    if (!alive)
        co_return;
    // The count is lowered after a failed finish too; if it stayed up, no drain could start again.
    _busyCount = std::max(0, _busyCount - 1);
    if (finished) {
        trace(QStringLiteral("request schedule after finish request=") + requestId + queueLengths());
        requestSchedule();
    }
}

// --- The link player's reports ------------------------------------------------------

QCoro::Task<bool> MusicRequestCoordinator::linkDurationObserved(QString requestId, qint64 durationMs)
{
    const std::optional<MusicLinkRequest> link = _linkRequests.nowPlaying();
    if (!link || link->id() != requestId)
        co_return false;
    // Widened before multiplying so the product is computed in 64 bits. A limit of 10 minutes
    // gives 600000 ms; a track of exactly that length passes and one of 600001 ms is ended as
    // failed.
    const qint64 limit = qint64(_settings.maxTrackMinutes()) * 60000;
    if (durationMs <= limit)
        co_return true;
    co_await finishActiveLinkImmediately(
        SpotifySongRequestStatus::failed, requestId, QStringLiteral("Track too long"),
        QStringLiteral("Track exceeds the shared %1 minute limit.").arg(_settings.maxTrackMinutes()));
    co_return false;
}

// Passes a natural end on with no actor and no error. A report for a link that no longer plays is
// ignored by the id check in finishActiveLinkImmediately().
QCoro::Task<void> MusicRequestCoordinator::linkPlaybackEnded(QString requestId)
{
    co_await finishActiveLinkImmediately(SpotifySongRequestStatus::played, std::move(requestId), std::nullopt,
                                         std::nullopt);
}

QCoro::Task<void> MusicRequestCoordinator::linkPlaybackFailed(QString requestId, QString message)
{
    co_await finishActiveLinkImmediately(SpotifySongRequestStatus::failed, std::move(requestId),
                                         QStringLiteral("Player error"), std::move(message));
}

// --- Pause, volume, mute ----------------------------------------------------------------

QCoro::Task<void> MusicRequestCoordinator::togglePlaybackPause()
{
    co_await setPlaybackPaused(!playbackPaused(), QStringLiteral("toggle"));
}

// Handles the cases in order: demo data, a staged restored queue, a current track or a queue
// without a waiting Spotify head, and last a Spotify head that waits for a device. Only the demo
// and the playing cases can turn a pause into a change; the others react to resume alone.
QCoro::Task<void> MusicRequestCoordinator::setPlaybackPaused(bool paused, QString source)
{
    if (_disposed)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    QString desired = QStringLiteral("resume");
    if (paused)
        desired = QStringLiteral("pause");
    std::optional<MusicLinkRequest> link;
    std::optional<SpotifySongRequest> spotify;
    if (!_demoSnapshot) {
        link = _linkRequests.nowPlaying();
        spotify = _spotifyRequests.nowPlaying();
    }
    // Written before anything changes, so that the observed state in the line is the one from
    // before the request.
    trace(playbackIntentLine(paused, source));

    if (_demoSnapshot) {
        MusicDemoSnapshot &demo = *_demoSnapshot;
        const bool hasNow = demo.hasNowPlaying();
        if ((hasNow || !demo.queue.isEmpty()) && paused != demo.paused) {
            demo.paused = paused;
            if (hasNow)
                demo.nowPlaying["status"] = paused ? "paused" : "playing";
            publish();
        }
        co_return;
    }
    // A staged queue is already held, so pause does nothing. Resume must clear the staged flag
    // before requestSchedule(), which would otherwise drop the request.
    if (!hasManagedPlayback() && _restoredQueueStaged && queuedCount() >= 1) {
        if (paused)
            co_return;
        _restoredQueueStaged = false;
        _paused = false;
        const std::optional<HeadRef> head = oldestQueuedRef();
        trace(QStringLiteral("resume restored queue head=") + HeadRef::textOf(head));
        publish();
        requestSchedule();
        co_return;
    }
    if (hasManagedPlayback() || !hasSpotifyWaitingHead()) {
        if (spotify) {
            // Spotify's pause state is asked of its controller; _paused is compared only for
            // links.
            if (paused == _spotifyRequests.managedPlaybackPaused())
                co_return;
            trace(desired + QStringLiteral(" provider=spotify request=") + spotify->id());
            bool succeeded = false;
            try {
                if (paused)
                    succeeded = co_await _spotifyRequests.pauseManagedPlayback();
                else
                    succeeded = co_await _spotifyRequests.resumeManagedPlayback();
            } catch (const std::exception &) {
                // Kept as the controller's device error.
            }
            if (!alive)
                co_return;
            // A command that failed for lack of a device shows the warning again, even if the
            // streamer had dismissed it.
            if (!succeeded && _spotifyRequests.spotifyDeviceUnavailable())
                _spotifyDeviceWarningDismissed = false;
            // The effective volume is sent again after a resume, so a track resumed while muted is
            // given 0.
            if (succeeded && !paused) {
                co_await applySpotifyPlaybackVolume(QStringLiteral("resume"), effectivePlaybackVolume());
                if (!alive)
                    co_return;
            }
            publish();
        } else if (link) {
            _restoredQueueStaged = false;
            if (paused == _paused) {
                trace(QStringLiteral("playback intent already satisfied provider=") + toName(link->track().provider)
                      + QStringLiteral(" request=") + link->id() + QStringLiteral(" paused=") + playbackFlag(paused));
            } else {
                // A link needs no provider command here: the changed flag and the publication are
                // the whole pause.
                _paused = paused;
                trace(desired + QStringLiteral(" provider=") + toName(link->track().provider)
                      + QStringLiteral(" request=") + link->id());
                publish();
            }
        } else if (!paused && queuedCount() >= 1) {
            trace(QStringLiteral("play control requested queue progress with no managed current"));
            _restoredQueueStaged = false;
            _paused = false;
            publish();
            requestSchedule();
        }
        co_return;
    }
    if (paused)
        co_return;
    trace(QStringLiteral("retry waiting spotify head from play control"));
    // Pressing play is the streamer's retry for a waiting Spotify head. Success only schedules it,
    // and schedule() still makes the choice; failure brings the device warning back.
    const bool available = co_await _spotifyRequests.ensureControllableDevice(true);
    if (!alive)
        co_return;
    if (available) {
        requestSchedule();
    } else {
        _spotifyDeviceWarningDismissed = false;
        publish();
    }
}

QString MusicRequestCoordinator::playbackIntentLine(bool paused, const QString &source) const
{
    // Stays "-" with demo data or when nothing plays. A link is named before Spotify, the same
    // order skipCurrent() uses.
    QString provider = QStringLiteral("-");
    if (!_demoSnapshot) {
        if (const std::optional<MusicLinkRequest> link = _linkRequests.nowPlaying())
            provider = toName(link->track().provider);
        else if (_spotifyRequests.nowPlaying())
            provider = QStringLiteral("spotify");
    }
    return QStringLiteral("playback intent source=") + source + QStringLiteral(" desired=")
           + (paused ? QStringLiteral("pause") : QStringLiteral("resume")) + QStringLiteral(" observed=")
           + (playbackPaused() ? QStringLiteral("paused") : QStringLiteral("playing")) + QStringLiteral(" provider=")
           + provider;
}

// Demo data changes only its snapshot, where an audible volume also lifts the mute. Real volume is
// stored through updateSettings().
QCoro::Task<void> MusicRequestCoordinator::setPlaybackVolume(double volume)
{
    const double value = MusicRequestSettings::clampedVolume(volume);
    if (_demoSnapshot) {
        _demoSnapshot->volume = value;
        if (value > audibleVolume)
            _demoSnapshot->muted = false;
        publish();
        co_return;
    }
    // Remembered before the check for no change, and never for silence, so togglePlaybackMute()
    // has an audible level to return to after the slider was pulled to 0.
    if (value > audibleVolume)
        _lastAudibleVolume = value;
    if (std::abs(value - playbackVolume()) < audibleVolume)
        co_return;
    co_await updateSettings(settingsWithVolume(value));
}

MusicRequestSettings MusicRequestCoordinator::settingsWithVolume(double volume) const
{
    MusicRequestSettings::Changes changes;
    changes.playbackVolume = volume;
    return _settings.copyWith(changes);
}

// Mute is a flag beside the stored volume, which stays as it is. The flag is published first and
// taken back if a playing Spotify track does not accept the command; with a link the flag alone is
// changed.
QCoro::Task<void> MusicRequestCoordinator::togglePlaybackMute()
{
    if (_demoSnapshot) {
        _demoSnapshot->muted = !_demoSnapshot->muted;
        publish();
        co_return;
    }
    const LifetimeToken alive = _lifetime.token();
    // A slider value still waiting for its delay would reach Spotify after the mute and make it
    // audible again.
    cancelPendingSpotifyVolumeSync();
    const bool spotifyPlays = _spotifyRequests.nowPlaying().has_value();
    if (_muted) {
        _muted = false;
        publish();
        if (spotifyPlays) {
            const bool applied = co_await applySpotifyPlaybackVolume(QStringLiteral("unmute"), playbackVolume());
            if (alive && !applied) {
                _muted = true;
                trace(QStringLiteral("spotify unmute unavailable; keeping mute state"));
                publish();
            }
        }
    } else if (playbackVolume() > audibleVolume) {
        _muted = true;
        publish();
        if (spotifyPlays) {
            const bool applied = co_await applySpotifyPlaybackVolume(QStringLiteral("mute"), 0.0);
            if (alive && !applied) {
                _muted = false;
                trace(QStringLiteral("spotify mute unavailable; transport left playing"));
                publish();
            }
        }
    } else {
        // The volume itself is at zero, so there is no mute to lift and the last audible level is
        // restored instead. A last level of 0.35 returns as 0.35; one of 0.005 is raised to 0.01.
        co_await setPlaybackVolume(std::clamp(_lastAudibleVolume, 0.01, 1.0));
    }
}

// Sends volume commands one after another: each call leaves its own completion as the new tail and
// waits for the one before. A slider value followed by a mute thus arrives in that order. Returns
// false when the command was refused, threw or had nothing to act on.
QCoro::Task<bool> MusicRequestCoordinator::applySpotifyPlaybackVolume(QString reason, double volume)
{
    const double value = MusicRequestSettings::clampedVolume(volume);
    const Completion previous = _spotifyVolumeChain;
    const Completion mine;
    // Must be stored before the wait, so that a call arriving meanwhile queues behind this one and
    // not beside it.
    _spotifyVolumeChain = mine;
    const LifetimeToken alive = _lifetime.token();
    co_await previous.wait();
    bool applied = false;
    // Checked after the wait, because the track may have ended while earlier commands ran.
    if (alive && (_spotifyRequests.nowPlaying() || _spotifyRequests.desktopSessionActive())) {
        try {
            applied = co_await _spotifyRequests.setManagedPlaybackVolume(value);
            if (alive)
                trace(QStringLiteral("spotify volume reason=") + reason + QStringLiteral(" value=")
                      + playbackPercent(value) + QStringLiteral("% applied=") + playbackFlag(applied));
        } catch (const std::exception &error) {
            applied = false;
            if (alive)
                trace(QStringLiteral("spotify volume command failed reason=") + reason + QStringLiteral(" value=")
                      + playbackPercent(value) + QStringLiteral("% error=") + exceptionText(error));
        }
    }
    // Reached after a failure or the coordinator's end as well; without it, callers queued behind
    // this one would wait forever. It touches only the local completion, not a member.
    mine.complete();
    co_return applied;
}

// Gathers quick slider moves: each call overwrites the waiting value and restarts the delay. Moves
// to 0.3, 0.4 and 0.5 within 180 ms send just 0.5.
void MusicRequestCoordinator::scheduleSpotifyVolumeSync(double volume)
{
    _pendingSpotifyVolume = MusicRequestSettings::clampedVolume(volume);
    _volumeSyncTimer = _clock.singleShot(volumeSyncDelay, [this] {
        QCoro::Task<void> detached = drainSpotifyVolumeSync();
    });
}

QCoro::Task<void> MusicRequestCoordinator::drainSpotifyVolumeSync()
{
    // A timer that fires while a drain is running can return at once, since the running loop picks
    // up the new value.
    if (_volumeSyncDraining || _disposed)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _volumeSyncDraining = true;
    while (alive && _pendingSpotifyVolume) {
        const double value = *_pendingSpotifyVolume;
        // Emptied before the wait; clearing it afterwards would lose a value set while the command
        // was under way.
        _pendingSpotifyVolume.reset();
        co_await applySpotifyPlaybackVolume(QStringLiteral("slider"), value);
    }
    if (alive)
        _volumeSyncDraining = false;
}

// Drops both the timer and the value, as a drain already running would still take the value in its
// next round. A command already sent is not recalled.
void MusicRequestCoordinator::cancelPendingSpotifyVolumeSync()
{
    _volumeSyncTimer.reset();
    _pendingSpotifyVolume.reset();
}

// --- Spotify device warning and adoption ----------------------------------------------

void MusicRequestCoordinator::dismissSpotifyDeviceWarning()
{
    if (_spotifyDeviceWarningDismissed)
        return;
    _spotifyDeviceWarningDismissed = true;
    trace(QStringLiteral("spotify device warning dismissed by user"));
    publish();
}

void MusicRequestCoordinator::restoreSpotifyDeviceWarning()
{
    if (!_spotifyDeviceWarningDismissed)
        return;
    _spotifyDeviceWarningDismissed = false;
    trace(QStringLiteral("spotify device warning restored"));
    publish();
}

// Takes over a track that began playing outside the coordinator as if schedule() had started it.
// The result tells whether the controller accepted the request.
QCoro::Task<bool> MusicRequestCoordinator::adoptSpotifyPlaybackAfterExternalLaunch(QString requestId)
{
    trace(QStringLiteral("spotify external launch; waiting to adopt request=") + requestId);
    const LifetimeToken alive = _lifetime.token();
    const bool adopted = co_await _spotifyRequests.adoptPlaybackAfterExternalLaunch(requestId);
    // The result is still handed back when the coordinator is gone, but none of its state may be
    // touched.
    if (!alive)
        co_return adopted;
    if (!adopted) {
        trace(QStringLiteral("spotify external launch not adopted request=") + requestId);
        publish();
        co_return false;
    }
    // Brings the flags in line with a running managed track: nothing staged, nothing paused, and
    // Spotify to be stopped once the queue ends. The device warning is hidden because playback has
    // been found.
    _restoredQueueStaged = false;
    _paused = false;
    _managedSpotifyActive = true;
    _spotifyDeviceWarningDismissed = true;
    trace(QStringLiteral("spotify external playback adopted request=") + requestId);
    // Uses the delayed sync, so the adopted track gets the current volume, or 0 while muted,
    // without holding up the result.
    scheduleSpotifyVolumeSync(effectivePlaybackVolume());
    publish();
    co_return true;
}
