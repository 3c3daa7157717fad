/*
 * Drives a VK track on the bound page from bridge injection to its reported end. Preparing the
 * page installs the bridge and then applies volume and pause, while a separate polling loop reads
 * the track's metadata. Once playback is marked as started, a timer is set for shortly after the
 * expected end. When it fires, a page snapshot decides between finishing, by position or by
 * elapsed time, and checking again. The finished flags, the playback anchor and the furthest known
 * position are shared by these steps.
 */
#include "features/music_links/application/music_link_player_state.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"
#include "core/common/saturating_arithmetic.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music/domain/music_request_settings.h"
#include "features/music_links/application/music_link_page_fields.h"
#include "features/music_links/application/music_link_page_scripts.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music_links/application/music_link_web_view.h"
#include "features/music_links/domain/vk_music_track_locator.h"

#include <cmath>
#include <limits>

// The VK Music runtime: the page scripts, the track's metadata from its row,
// confirmation, kicks and the end fallback (by position, else by time). It
// uses only the state's helpers.

namespace {

// A timer delay in ms as the clock's duration, never beyond what it holds.
Clock::Duration vkEndFallbackDelay(qint64 delayMs)
{
    // Dividing by 1000 leaves room for a clock tick up to a thousand times finer than a
    // millisecond. A negative delay becomes 0.
    constexpr qint64 longestMs = std::numeric_limits<Clock::Duration::rep>::max() / 1000;
    return std::chrono::milliseconds(std::clamp<qint64>(delayMs, 0, longestMs));
}

} // namespace

QCoro::Task<void> MusicLinkPlayerState::prepareVkPlayback(QPointer<MusicLinkWebView> view, MusicLinkRequest request)
{
    const LifetimeToken alive = _lifetime.token();
    const QString id = request.id();
    co_await _clock.sleep(std::chrono::milliseconds(650));
    // The page may have been rebound or released during the wait, so the step is checked again
    // before the view is used.
    if (!alive.isAlive() || !pageStepCurrent(id, view))
        co_return;
    const std::optional<QString> audioId = VkMusicTrackLocator::exactAudioId(request.track().canonicalUrl,
                                                                              request.track().providerItemId);
    // Without an exact audio id the bridge has no track to aim at, so nothing is injected.
    if (!audioId)
        co_return;
    // The bridge and its secret go only to a VK page, checked now and by the
    // bridge itself against the origin seen here.
    const QUrl shown = view->address();
    if (!_ownPages.contains(shown)) {
        trace(QStringLiteral("vk bridge withheld from page=") + shown.host() + QStringLiteral(" request=") + id);
        co_return;
    }
    // The bridge is built with the current volume and pause state, so it has both from the moment
    // it runs.
    const QString bridge = MusicLinkPageScripts::vkBridge(_vkBridgeSecret, MusicLinkOwnPages::originOf(shown), *audioId,
                                                          desiredVolume(), coordinatorPaused());
    try {
        co_await runPageScript(view, bridge);
    } catch (const std::exception &error) {
        // A failed injection is only logged: control falls through, and volume and pause are still
        // applied below.
        if (!alive.isAlive() || !pageStepCurrent(id, view))
            co_return;
        trace(QStringLiteral("vk exact bridge injection failed request=") + id + QStringLiteral(" error=")
              + exceptionText(error));
    }
    if (!alive.isAlive() || !pageStepCurrent(id, view))
        co_return;
    // Neither task is awaited. QCoro tasks begin running when called and go on after their handle
    // is dropped, so both outlive this function's return.
    QCoro::Task<void> volume = applyVolume(true);
    QCoro::Task<void> pause = applyPlaybackState(true);
}

QCoro::Task<void> MusicLinkPlayerState::refreshVkMetadata(QPointer<MusicLinkWebView> view, QString id)
{
    const LifetimeToken alive = _lifetime.token();
    const std::optional<MusicLinkRequest> playing = nowPlaying();
    if (!playing || playing->id() != id || playing->track().provider != MusicLinkProvider::vk)
        co_return;
    const std::optional<QString> audioId = VkMusicTrackLocator::exactAudioId(playing->track().canonicalUrl,
                                                                              playing->track().providerItemId);
    if (!audioId)
        co_return;
    // Polls because the row may not be there yet. With no early exit the waits total 800 + 7 * 650
    // = 5350 ms, plus the time the scripts take.
    for (int attempt = 1; attempt <= 8; ++attempt) {
        co_await _clock.sleep(std::chrono::milliseconds(attempt == 1 ? 800 : 650));
        if (!alive.isAlive() || !pageStepCurrent(id, view))
            co_return;
        try {
            const Json result = co_await runOnOwnPage(view, MusicLinkPageScripts::vkMetadata(*audioId));
            if (!alive.isAlive() || !pageStepCurrent(id, view))
                co_return;
            // The row must name the very audio id asked for. Another track's row, or one without
            // an identity, costs this attempt and the loop goes on.
            if (!result.is_object() || result.value("targetFound", false) != true
                || music_link_page_fields::trimmedText(result, "targetIdentity") != audioId)
                continue;
            const std::optional<QString> title = music_link_page_fields::trimmedText(result, "title");
            const std::optional<QString> author = music_link_page_fields::trimmedText(result, "author");
            const std::optional<QString> artwork = music_link_page_fields::trimmedText(result, "artworkUrl");
            std::optional<qint64> duration = music_link_page_fields::roundedInteger(result, "durationMs");
            // A duration under 10 s is dropped while the other fields are kept. A longer one must
            // first be accepted by the coordinator; a refusal ends the refresh before any metadata
            // is written.
            if (duration && *duration >= 10000) {
                QPointer<MusicRequestCoordinator> coordinator = _coordinator;
                if (!coordinator)
                    co_return;
                const bool accepted = co_await coordinator->linkDurationObserved(id, *duration);
                if (!alive.isAlive() || !accepted || !isBound(id))
                    co_return;
            } else {
                duration.reset();
            }
            if (title || author || artwork || duration) {
                QPointer<MusicLinkRequestController> links = _linkRequests;
                if (!links)
                    co_return;
                co_await links->updateCurrentMetadata(id, duration, title, author, artwork);
                if (!alive.isAlive())
                    co_return;
                // Title and author together complete the job. Artwork or a duration alone is
                // stored, but polling goes on for the rest.
                if (title && author)
                    co_return;
            }
        } catch (const std::exception &error) {
            // An error uses up one attempt and does not stop the loop, unless the page step is no
            // longer current.
            if (!alive.isAlive() || !pageStepCurrent(id, view))
                co_return;
            trace(QStringLiteral("vk exact metadata attempt=") + QString::number(attempt) + QStringLiteral(" request=")
                  + id + QStringLiteral(" error=") + exceptionText(error));
        }
    }
}

// Reads the page's playback state. An unbound request, an unready view, a script error and a
// non-object answer all give nullopt, which the end check treats as "unknown", not as "stopped".
QCoro::Task<std::optional<Json>> MusicLinkPlayerState::vkSnapshot(QString id)
{
    QPointer<MusicLinkWebView> view = _webView;
    if (!isBound(id) || !view || !view->isInitialized())
        co_return std::nullopt;
    try {
        const Json result = co_await runOnOwnPage(view, MusicLinkPageScripts::vkSnapshot());
        if (result.is_object())
            co_return result;
    } catch (...) {
    }
    co_return std::nullopt;
}

// Asks the page to play again. The pause test keeps the end check from restarting a track that is
// meant to be paused; errors are dropped because the end check calls this again on later rounds.
QCoro::Task<void> MusicLinkPlayerState::kickVkPlayback(QString id)
{
    QPointer<MusicLinkWebView> view = _webView;
    if (!isBound(id) || !view || !view->isInitialized() || coordinatorPaused())
        co_return;
    try {
        co_await runPageScript(view, MusicLinkPageScripts::vkKick());
    } catch (...) {
    }
}

void MusicLinkPlayerState::markVkPlaying(const QString &id)
{
    if (!isBound(id) || _vkFinished)
        return;
    markPlaybackStarted(id);
    // Set only when empty, so repeated playing reports do not restart the elapsed time that the
    // end fallback relies on.
    if (!_vkPlaybackAnchorMs)
        _vkPlaybackAnchorMs = nowMs();
    // Listeners are told only when something visible changes: the first playing report, or one
    // that clears an error.
    if (!_vkPlaying || _errorText) {
        _vkPlaying = true;
        _errorText.reset();
        Q_EMIT surfaceChanged();
    }
    scheduleVkEndFallback(id);
}

std::optional<qint64> MusicLinkPlayerState::vkDurationOrTrack() const
{
    // A duration already stored from the page wins over the one in the request's track, which
    // still has to pass the limit check.
    if (_vkDurationMs)
        return _vkDurationMs;
    const std::optional<MusicLinkRequest> playing = nowPlaying();
    return playing ? vkDurationWithinLimit(playing->track().durationMs) : std::nullopt;
}

std::optional<qint64> MusicLinkPlayerState::vkDurationWithinLimit(std::optional<qint64> durationMs) const
{
    const int minutes = _coordinator ? _coordinator->settings().maxTrackMinutes()
                                     : MusicRequestSettings::maxTrackMinutesLimit;
    // Out-of-range values are rejected, not clamped. With a limit of 10 minutes, 10000 to 600000
    // ms pass. Widening to qint64 before multiplying avoids int overflow.
    if (!durationMs || *durationMs < 10000 || *durationMs > qint64(minutes) * 60000)
        return std::nullopt;
    return durationMs;
}

void MusicLinkPlayerState::scheduleVkEndFallback(const QString &id)
{
    if (!isBound(id) || _vkFinished || _finished || coordinatorPaused() || !nowPlayingIs(id, MusicLinkProvider::vk)
        || !_vkPlaying || !_vkPlaybackAnchorMs)
        return;
    const std::optional<qint64> duration = vkDurationOrTrack();
    if (!duration || *duration < 10000)
        return;
    // A page's position and the wall clock are outside numbers: the
    // arithmetic saturates rather than wrap into an early end.
    const qint64 elapsed = saturatingSubtract(nowMs(), *_vkPlaybackAnchorMs);
    // Uses whichever is further along, clock or page. For a 200000 ms track with 60000 elapsed and
    // position 50000, 140000 remain and the timer is set to 148000 ms.
    const qint64 remaining = saturatingSubtract(*duration, std::max(elapsed, _vkPositionMs));
    // The floor of 3500 ms applies when the track should already be over. The ceiling matters if
    // the wall clock was set back, which makes the elapsed time negative. As the duration is at
    // least 10000, the floor stays below the ceiling, as std::clamp requires.
    const qint64 delay = std::clamp<qint64>(saturatingAdd(remaining, 8000), 3500, saturatingAdd(*duration, 8000));
    const LifetimeToken alive = _lifetime.token();
    _vkEndFallbackTimer = _clock.singleShot(vkEndFallbackDelay(delay), [this, alive, id] {
        if (alive.isAlive())
            QCoro::Task<void> detached = verifyVkEndFallback(id);
    });
}

// Decides whether the track is over. It finishes by position when the page is near the end and not
// playing, or by time when the clock is well past the duration; otherwise it sets itself to run
// again.
QCoro::Task<void> MusicLinkPlayerState::verifyVkEndFallback(QString id)
{
    const LifetimeToken alive = _lifetime.token();
    if (!isBound(id) || _vkFinished || _finished || coordinatorPaused() || !nowPlayingIs(id, MusicLinkProvider::vk))
        co_return;
    const std::optional<Json> snapshot = co_await vkSnapshot(id);
    if (!alive.isAlive() || !isBound(id) || _vkFinished || _finished)
        co_return;
    if (snapshot) {
        // The position only moves forward here, so a page that jumps back to 0 after the end still
        // counts as having reached it.
        if (const std::optional<qint64> position = music_link_page_fields::roundedInteger(*snapshot, "positionMs"))
            _vkPositionMs = std::max(_vkPositionMs, *position);
        // Bounded as a page's duration message is: within the track limit.
        if (const std::optional<qint64> duration =
                vkDurationWithinLimit(music_link_page_fields::roundedInteger(*snapshot, "durationMs")))
            _vkDurationMs = duration;
    }
    const std::optional<qint64> duration = vkDurationOrTrack();
    // The last 1800 ms count as the end: a 200000 ms track qualifies from 198200.
    const bool verifiedByPosition = duration && *duration >= 10000
                                    && _vkPositionMs >= std::max<qint64>(0, *duration - 1800);
    // Without a snapshot this is false, so a position stored earlier can be enough to finish.
    const bool stillPlaying = snapshot && snapshot->value("playing", false) == true;
    if (verifiedByPosition && !stillPlaying) {
        trace(QStringLiteral("vk fallback verified end request=") + id + QStringLiteral(" position=")
              + QString::number(_vkPositionMs) + QStringLiteral("ms duration=") + QString::number(*duration)
              + QStringLiteral("ms"));
        finishVkNaturally(id);
        co_return;
    }
    // With no anchor the elapsed time is 0, which rules out an end by time.
    const qint64 elapsed = _vkPlaybackAnchorMs ? saturatingSubtract(nowMs(), *_vkPlaybackAnchorMs) : 0;
    // True only if a snapshot was read and does not report "everPlayed". A failed snapshot
    // therefore does not block the end by time.
    const bool neverPlayed = snapshot && snapshot->value("everPlayed", false) != true;
    // The end by time needs the duration plus 30 s, so 230000 ms for a 200000 ms track, and a page
    // that is not playing now but has not been seen as never played.
    if (stillPlaying || !duration || *duration < 10000 || elapsed < saturatingAdd(*duration, 30000) || neverPlayed) {
        // A silent page gets a kick before the next round. The kick suspends, so the binding and
        // the finished flags are checked again afterwards.
        if (!stillPlaying) {
            co_await kickVkPlayback(id);
            if (!alive.isAlive() || !isBound(id) || _vkFinished || _finished)
                co_return;
        }
        // Again in 5 s; the request's bound ends this, a page that never
        // played included.
        _vkEndFallbackTimer = _clock.singleShot(std::chrono::seconds(5), [this, alive, id] {
            if (alive.isAlive())
                QCoro::Task<void> detached = verifyVkEndFallback(id);
        });
        co_return;
    }
    trace(QStringLiteral("vk conservative fallback end request=") + id + QStringLiteral(" elapsed=")
          + QString::number(elapsed) + QStringLiteral("ms duration=") + QString::number(*duration) + QStringLiteral("ms"));
    finishVkNaturally(id);
}

// Single exit for both kinds of end. The flags are set before the coordinator is told, so a second
// call for the same track returns at once and the end is reported once. The report itself is not
// awaited.
void MusicLinkPlayerState::finishVkNaturally(const QString &id)
{
    if (_vkFinished || !isBound(id) || !nowPlayingIs(id))
        return;
    _vkFinished = true;
    _finished = true;
    cancelWatchdog();
    cancelVkEndFallback();
    if (_coordinator)
        QCoro::Task<void> reported = _coordinator->linkPlaybackEnded(id);
}
