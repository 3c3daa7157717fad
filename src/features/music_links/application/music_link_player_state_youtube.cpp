/*
 * Checks YouTube's end and error signals against the page's own timeline before they may finish or
 * fail a request. The bridge script is installed first; later an end or error event triggers up to
 * two page snapshots with a pause between them. Snapshots also feed the remembered furthest
 * position and durations, which the end proof falls back on when a page answers nothing. Both
 * handlers share one generation counter, so a newer verification retires an older one still
 * waiting. Code resuming from a wait rechecks the lifetime token before it touches members,
 * because the object or its request may be gone.
 */
#include "features/music_links/application/music_link_player_state.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music_links/application/music_link_page_scripts.h"
#include "features/music_links/application/music_link_web_view.h"

#include <cmath>
#include <limits>

// The YouTube runtime: the bridge, snapshots, trusted durations, proven ends
// and verified errors. A cold YouTube start reports spurious ends and errors
// (a replaced player frame), so nothing is believed on one signal alone.

namespace {

// A missing key, a non-numeric value, NaN and infinity all become nullopt, so callers can compare
// and round the result without further checks.
std::optional<double> youtubeNumber(const Json &snapshot, const char *key)
{
    const auto it = snapshot.find(key);
    if (it == snapshot.end() || !it->is_number())
        return std::nullopt;
    const double value = it->get<double>();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Prefers maxPosition and uses position only when maxPosition is missing or not a finite number; a
// maxPosition of 0 still wins. Seconds are rounded to milliseconds, so 63.2504 gives 63250.
std::optional<qint64> youtubeSnapshotPositionMs(const std::optional<Json> &snapshot)
{
    if (!snapshot)
        return std::nullopt;
    std::optional<double> seconds = youtubeNumber(*snapshot, "maxPosition");
    if (!seconds)
        seconds = youtubeNumber(*snapshot, "position");
    if (!seconds)
        return std::nullopt;
    return std::llround(*seconds * 1000.0);
}

// Zero and negative durations count as unknown, which lets callers fall back to a remembered
// duration instead of comparing against 0.
std::optional<qint64> youtubeSnapshotDurationMs(const std::optional<Json> &snapshot)
{
    if (!snapshot)
        return std::nullopt;
    const std::optional<double> seconds = youtubeNumber(*snapshot, "duration");
    if (!seconds || *seconds <= 0)
        return std::nullopt;
    return std::llround(*seconds * 1000.0);
}

// State 1 is "playing" in YouTube's IFrame player API. A missing snapshot also gives false, so
// false means "not shown to play", not "stopped".
bool youtubeSnapshotShowsPlaying(const std::optional<Json> &snapshot)
{
    if (!snapshot)
        return false;
    const std::optional<double> state = youtubeNumber(*snapshot, "state");
    return state && *state == 1;
}

// Needs a position in both snapshots and more than 450 ms of progress: 40000 to 40450 is not an
// advance, 40000 to 40451 is. If either position is unknown, no advance is claimed.
bool youtubeSnapshotAdvanced(const std::optional<Json> &first, const std::optional<Json> &second)
{
    const std::optional<qint64> a = youtubeSnapshotPositionMs(first);
    const std::optional<qint64> b = youtubeSnapshotPositionMs(second);
    return a && b && *b > *a + 450;
}

QString youtubeMsText(std::optional<qint64> value)
{
    return value ? QString::number(*value) : QStringLiteral("-");
}

} // namespace

// Tries the bridge script up to three times, after waits of 0, 500 and then 1200 ms, and stops
// early once the page reports a frame or media element. The view is a QPointer and the request a
// copy, since both must stay usable across the waits even if the view is destroyed.
QCoro::Task<void> MusicLinkPlayerState::prepareYouTubePlayback(QPointer<MusicLinkWebView> view, MusicLinkRequest request)
{
    const LifetimeToken alive = _lifetime.token();
    const QString id = request.id();
    for (const int delayMs : {0, 500, 1200}) {
        if (delayMs > 0)
            co_await _clock.sleep(std::chrono::milliseconds(delayMs));
        if (!alive.isAlive() || !pageStepCurrent(id, view))
            co_return;
        Json result;
        // The error is kept as text so that the lifetime check below comes before trace(), which
        // needs this object.
        std::optional<QString> failure;
        try {
            result = co_await runOnOwnPage(view, MusicLinkPageScripts::youtubeBridge(_messageSecret));
        } catch (const std::exception &error) {
            failure = exceptionText(error);
        }
        // The page may answer after the request was released or failed: the
        // answer is dropped then, and nothing more runs on the page.
        if (!alive.isAlive() || !pageStepCurrent(id, view))
            co_return;
        if (failure) {
            trace(QStringLiteral("youtube bridge install failed request=") + id + QStringLiteral(" error=") + *failure);
            continue;
        }
        // Gives -1 for an absent or unusable count, which keeps "no answer" apart from a reported
        // 0 in the trace. Both fail the test for more than 0 and lead to another try.
        const auto count = [&result](const char *key) -> qint64 {
            if (!result.is_object() || !result.contains(key))
                return -1;
            return jsonRoundedInteger(result[key], 0, std::numeric_limits<qint64>::max(), OutOfRange::refuse)
                .value_or(-1);
        };
        const qint64 frames = count("frameCount");
        const qint64 media = count("mediaCount");
        const bool apiReady = result.is_object() && result.value("apiReady", false) == true;
        // The page is told the expected length only from 15 s up, the same threshold
        // youtubeDurationIsTrustworthy uses before it compares against a known duration. A failure
        // here is ignored: the bridge result already in hand still decides whether to retry.
        if (request.track().durationMs.value_or(0) >= 15000) {
            try {
                co_await runPageScript(view, MusicLinkPageScripts::youtubeExpectedDuration(*request.track().durationMs));
            } catch (...) {
            }
            if (!alive.isAlive() || !pageStepCurrent(id, view))
                co_return;
        }
        trace(QStringLiteral("youtube bridge request=") + id + QStringLiteral(" frames=") + QString::number(frames)
              + QStringLiteral(" media=") + QString::number(media) + QStringLiteral(" apiReady=")
              + (apiReady ? QStringLiteral("true") : QStringLiteral("false")));
        if (frames > 0 || media > 0)
            co_return;
    }
}

// Returns nullopt when the request is not bound, the view is not ready, the script throws or its
// answer is not an object. A successful answer is returned without rechecking the request, so
// callers must do that before using it.
QCoro::Task<std::optional<Json>> MusicLinkPlayerState::youtubeSnapshot(QString id)
{
    const LifetimeToken alive = _lifetime.token();
    QPointer<MusicLinkWebView> view = _webView;
    if (!isBound(id) || !view || !view->isInitialized())
        co_return std::nullopt;
    try {
        const Json result = co_await runOnOwnPage(view, MusicLinkPageScripts::youtubeSnapshot());
        if (result.is_object())
            co_return result;
    } catch (const std::exception &error) {
        if (alive.isAlive() && isBound(id))
            trace(QStringLiteral("youtube snapshot failed request=") + id + QStringLiteral(" error=")
                  + exceptionText(error));
    }
    co_return std::nullopt;
}

// Stores positions without checking the id, so callers confirm first that the request is still
// current. The handlers call it before testing for a proven end, because that test may fall back
// on the values kept here.
void MusicLinkPlayerState::acceptYouTubeSnapshotMetadata(const QString &id, const std::optional<Json> &snapshot)
{
    if (!snapshot)
        return;
    if (const std::optional<qint64> position = youtubeSnapshotPositionMs(snapshot)) {
        // Both positions only grow here, so a player frame that restarts at 0 cannot erase
        // progress already seen.
        _lastPositionMs = std::max(_lastPositionMs, *position);
        _youtubeMaxPositionMs = std::max(_youtubeMaxPositionMs, *position);
    }
    const std::optional<qint64> duration = youtubeSnapshotDurationMs(snapshot);
    // Two levels of belief: 1 s is enough for a duration to serve in the end proof, while the
    // observed duration must also pass the trust check. For a 200 s track, a reported 30 s becomes
    // the proof duration but is not passed on as the track's length.
    if (duration && *duration >= 1000)
        _youtubeProofDurationMs = duration;
    if (duration && *duration >= 10000 && youtubeDurationIsTrustworthy(id, *duration)) {
        _observedDurationMs = duration;
        // QCoro tasks start at once and keep running when the task object is destroyed, so nothing
        // waits for this one.
        QCoro::Task<void> detached = acceptObservedDuration(id, *duration);
    }
}

// With a known length of at least 15 s, the observed one must lie close to it. Without one,
// anything from 15 s up is accepted, which keeps out very short clips.
bool MusicLinkPlayerState::youtubeDurationIsTrustworthy(const QString &id, qint64 observedMs) const
{
    const std::optional<MusicLinkRequest> playing = nowPlaying();
    if (!playing || playing->id() != id || playing->track().provider != MusicLinkProvider::youtube)
        return false;
    const std::optional<qint64> expected = playing->track().durationMs;
    if (expected && *expected >= 15000) {
        // The tolerance is 8 percent, held between 3 and 12 s. For 60000 ms it is 4800; for 200000
        // ms the 16000 is cut to 12000, so 188000 to 212000 passes.
        const qint64 tolerance = std::clamp<qint64>(std::llround(static_cast<double>(*expected) * 0.08), 3000, 12000);
        return std::llabs(observedMs - *expected) <= tolerance;
    }
    return observedMs >= 15000;
}

// To be asked after each wait in a verification. A later verification or a finish raises the
// generation, so an older coroutine sees a mismatch and stops without acting.
bool MusicLinkPlayerState::youtubeVerificationCurrent(const QString &id, int generation) const
{
    return _attached && generation == _youtubeVerificationGeneration && isBound(id) && !_finished && nowPlayingIs(id);
}

// Without a position in the snapshot, the furthest one remembered is used; without a duration, the
// last proof duration. Reaching the end of either the page's duration or the request's own is
// enough.
bool MusicLinkPlayerState::youtubeEndIsProven(const std::optional<Json> &snapshot) const
{
    const qint64 position = youtubeSnapshotPositionMs(snapshot).value_or(_youtubeMaxPositionMs);
    const auto reachedTheEndOf = [position](const std::optional<qint64> &duration) {
        if (!duration || *duration < 1000)
            return false;
        // Players often stop slightly short of the stated length, so a margin is allowed, smaller
        // for short media. A 200000 ms track counts as ended from 198200, a 10000 ms one from
        // 9100.
        const qint64 margin = *duration >= 15000 ? 1800 : 900;
        return position >= std::max<qint64>(0, *duration - margin);
    };
    const std::optional<qint64> pageDuration = youtubeSnapshotDurationMs(snapshot) ? youtubeSnapshotDurationMs(snapshot)
                                                                                   : _youtubeProofDurationMs;
    // A page may report no duration, a nonsense one or another video's: the
    // request's own known duration, with the page's position at it, proves
    // the end as well.
    const std::optional<MusicLinkRequest> playing = nowPlaying();
    const std::optional<qint64> known = playing && playing->track().provider == MusicLinkProvider::youtube
                                            ? playing->track().durationMs
                                            : std::nullopt;
    return reachedTheEndOf(pageDuration) || reachedTheEndOf(known);
}

// Tests run from cheapest to slowest: ignore an end before playback started, then judge one
// snapshot, then wait and judge a second. An end that stays unproven is only counted and traced,
// and the request goes on.
QCoro::Task<void> MusicLinkPlayerState::handleYouTubeEnded(QString id)
{
    const LifetimeToken alive = _lifetime.token();
    if (!nowPlayingIs(id, MusicLinkProvider::youtube) || !isBound(id) || _finished)
        co_return;
    if (!_playbackStarted) {
        ++_ignoredEndCount;
        trace(QStringLiteral("ignore youtube ended before playback start request=") + id + QStringLiteral(" count=")
              + QString::number(_ignoredEndCount));
        co_return;
    }
    const int generation = ++_youtubeVerificationGeneration;
    const std::optional<Json> first = co_await youtubeSnapshot(id);
    if (!alive.isAlive() || !youtubeVerificationCurrent(id, generation))
        co_return;
    acceptYouTubeSnapshotMetadata(id, first);
    // Tested before the proof, so a player still running within the end margin is not cut off.
    if (youtubeSnapshotShowsPlaying(first)) {
        trace(QStringLiteral("ignore youtube ended; active iframe is still playing request=") + id);
        co_return;
    }
    if (youtubeEndIsProven(first)) {
        finishYouTubeNaturally(id, QStringLiteral("timeline"));
        co_return;
    }
    co_await _clock.sleep(std::chrono::milliseconds(1800));
    if (!alive.isAlive() || !youtubeVerificationCurrent(id, generation))
        co_return;
    const std::optional<Json> second = co_await youtubeSnapshot(id);
    if (!alive.isAlive() || !youtubeVerificationCurrent(id, generation))
        co_return;
    acceptYouTubeSnapshotMetadata(id, second);
    const QString position = QString::number(youtubeSnapshotPositionMs(second).value_or(_lastPositionMs));
    // Progress between the snapshots counts as playback even when the state does not say playing.
    if (youtubeSnapshotShowsPlaying(second) || youtubeSnapshotAdvanced(first, second)) {
        ++_ignoredEndCount;
        trace(QStringLiteral("ignore stale youtube ended request=") + id + QStringLiteral(" position=") + position
              + QStringLiteral("ms count=") + QString::number(_ignoredEndCount));
        co_return;
    }
    if (youtubeEndIsProven(second)) {
        finishYouTubeNaturally(id, QStringLiteral("verified timeline"));
        co_return;
    }
    ++_ignoredEndCount;
    const std::optional<qint64> duration = youtubeSnapshotDurationMs(second) ? youtubeSnapshotDurationMs(second)
                                                                             : _observedDurationMs;
    trace(QStringLiteral("ignore unverified youtube ended request=") + id + QStringLiteral(" elapsed=")
          + QString::number(effectivePlaybackElapsedMs()) + QStringLiteral("ms position=") + position
          + QStringLiteral("ms duration=") + youtubeMsText(duration) + QStringLiteral(" count=")
          + QString::number(_ignoredEndCount));
}

// Setting _finished first makes a repeated call do nothing, and raising the generation retires
// verifications still waiting. The coordinator is told last, when this state is already final, and
// its task is not awaited.
void MusicLinkPlayerState::finishYouTubeNaturally(const QString &id, const QString &reason)
{
    if (!isBound(id) || _finished || !nowPlayingIs(id))
        return;
    _finished = true;
    ++_youtubeVerificationGeneration;
    cancelWatchdog();
    trace(QStringLiteral("youtube completed request=") + id + QStringLiteral(" reason=") + reason
          + QStringLiteral(" position=") + QString::number(_lastPositionMs) + QStringLiteral("ms duration=")
          + youtubeMsText(_observedDurationMs));
    if (_coordinator)
        QCoro::Task<void> reported = _coordinator->linkPlaybackEnded(id);
}

QCoro::Task<void> MusicLinkPlayerState::handleYouTubeError(QString id, QString message)
{
    const LifetimeToken alive = _lifetime.token();
    if (!isBound(id) || _finished)
        co_return;
    // For the first 20 s after playback started, an error only triggers stabilizing. An error
    // before playback started skips this grace and is verified below.
    if (_playbackStarted && effectivePlaybackElapsedMs() < 20000) {
        trace(QStringLiteral("ignore youtube error during cold-start grace request=") + id + QStringLiteral(" message=")
              + message);
        co_await stabilizeYouTubePlayingSurface(id);
        co_return;
    }
    const int generation = ++_youtubeVerificationGeneration;
    const std::optional<Json> first = co_await youtubeSnapshot(id);
    if (!alive.isAlive() || !youtubeVerificationCurrent(id, generation))
        co_return;
    acceptYouTubeSnapshotMetadata(id, first);
    if (youtubeSnapshotShowsPlaying(first)) {
        trace(QStringLiteral("ignore youtube wrapper error during confirmed playback request=") + id
              + QStringLiteral(" message=") + message);
        co_await stabilizeYouTubePlayingSurface(id);
        co_return;
    }
    co_await _clock.sleep(std::chrono::milliseconds(1400));
    if (!alive.isAlive() || !youtubeVerificationCurrent(id, generation))
        co_return;
    const std::optional<Json> second = co_await youtubeSnapshot(id);
    if (!alive.isAlive() || !youtubeVerificationCurrent(id, generation))
        co_return;
    acceptYouTubeSnapshotMetadata(id, second);
    // An error stands only if the second snapshot shows neither playing nor progress. A missing
    // second snapshot shows neither, so a page that cannot be read lets the request fail, unlike
    // an end, which then relies on remembered positions.
    if (!youtubeSnapshotShowsPlaying(second) && !youtubeSnapshotAdvanced(first, second)) {
        failActiveRequest(id, message);
        co_return;
    }
    trace(QStringLiteral("ignore stale youtube error; playback progressed request=") + id + QStringLiteral(" message=")
          + message);
    co_await stabilizeYouTubePlayingSurface(id);
}

// Runs the stabilizing script in three passes, after waits of 0, 350 and then 1100 ms. A
// successful pass does not end the loop; each object returned is taken in like a snapshot.
QCoro::Task<void> MusicLinkPlayerState::stabilizeYouTubePlayingSurface(QString id)
{
    const LifetimeToken alive = _lifetime.token();
    QPointer<MusicLinkWebView> view = _webView;
    if (!view || !view->isInitialized() || !isBound(id))
        co_return;
    for (const int delayMs : {0, 350, 1100}) {
        if (delayMs > 0)
            co_await _clock.sleep(std::chrono::milliseconds(delayMs));
        // Comparing with _webView stops the loop when the player has moved to another view, even
        // if the old one still exists.
        if (!alive.isAlive() || !isBound(id) || !view || _webView != view || _finished)
            co_return;
        Json result;
        try {
            result = co_await runOnOwnPage(view, MusicLinkPageScripts::youtubeStabilize());
        } catch (...) {
            // A script that failed (its page went with the player) is skipped.
        }
        // Checked after a failure too: the next step's wait uses this state,
        // and a page released or failed meanwhile gets no further pass.
        if (!alive.isAlive() || !pageStepCurrent(id, view))
            co_return;
        if (result.is_object())
            acceptYouTubeSnapshotMetadata(id, result);
    }
}
