/*
 * Turns messages from the bound web page into playback state, and decides whether a request that
 * has stayed silent since loading really started. Text enters through handleWebMessage, which
 * checks binding, provider and page address before handlePageMessage acts on the event. That
 * method updates the shared position, duration and started fields and starts the asynchronous
 * provider steps. The watchdog works from the other side: once armed it waits, asks the page for a
 * snapshot and either marks playback as started or fails the request. Both sides do nothing once
 * another request is bound, so the active id has to be set before either can have an effect.
 */
#include "features/music_links/application/music_link_player_state.h"

#include "core/common/json_number.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music_links/application/music_link_page_fields.h"
#include "features/music_links/domain/music_link_page_message.h"

#include <cmath>
#include <limits>

// The state's page messages and start-up watchdog: what a page reports is
// checked against the binding and handed to the provider's step; a track
// that does not start in time is checked once more, then failed.

namespace {

QString messageFlag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

// --- Page messages ------------------------------------------------------------------------

void MusicLinkPlayerState::handleWebMessage(const QString &text, const QString &subscriptionRequestId)
{
    // The subscription carries the id it was made for, so a message still queued from an earlier
    // binding is dropped here instead of acting on the request that replaced it.
    if (!_activeRequestId || subscriptionRequestId != *_activeRequestId)
        return;
    // Page content is outside this class's control, and a field of an unexpected JSON type can
    // throw while it is read. The catch keeps such a message from ending the event loop's call
    // with an exception.
    try {
        const QString provider = providerName();
        const std::optional<MusicLinkPageMessage> message
            = MusicLinkPageMessage::parse(text, _messageSecret, provider, _vkBridgeSecret);
        if (!message)
            return;
        // Another provider's name gets no rights on this request.
        if (message->provider != provider) {
            trace(QStringLiteral("ignore web message of provider=") + message->provider + QStringLiteral(" request=")
                  + *_activeRequestId + QStringLiteral(" event=") + message->event);
            return;
        }
        // Nor does a page that is not the provider's own (a pop-up's or a redirect's).
        const QUrl shown = _webView ? _webView->address() : QUrl();
        // The address is the one the view shows now, when the message is handled. A correct secret
        // is therefore not enough if the view has since moved to another page.
        if (!_ownPages.contains(shown)) {
            trace(QStringLiteral("ignore web message of page=") + shown.host() + QStringLiteral(" request=")
                  + *_activeRequestId + QStringLiteral(" event=") + message->event);
            return;
        }
        handlePageMessage(*message);
    } catch (...) {
        // A message that cannot be handled is dropped.
    }
}

void MusicLinkPlayerState::traceUnbound(const MusicLinkPageMessage &message, const QString &id)
{
    trace(QStringLiteral("ignore unbound ") + message.provider + QLatin1Char(' ') + message.event + QStringLiteral(" request=")
          + id + QStringLiteral(" source=") + (message.source.isEmpty() ? QStringLiteral("-") : message.source));
}

void MusicLinkPlayerState::handlePageMessage(const MusicLinkPageMessage &message)
{
    // Requires a bound request: the optional is read unchecked because handleWebMessage has tested
    // it. The id is a copy, so it stays usable for the whole call even if a step below changes the
    // binding.
    const QString id = *_activeRequestId;
    const QString source = message.source.isEmpty() ? QStringLiteral("-") : message.source;
    const bool paused = coordinatorPaused();
    const bool vk = message.provider == QStringLiteral("vk");
    const bool youtube = message.provider == QStringLiteral("youtube");
    // Only the provider's bridge acts on the request: the VK bridge (its own
    // secret), the YouTube bridge or the hosted YouTube page.
    const bool fromBridge = vk ? message.isBoundVk() : message.isTrustedYouTube();
    const QString &event = message.event;
    const Json &body = message.body;

    // These two events are accepted without the bridge check, since all they cause is that the
    // coordinator's own volume and pause state are applied again. They never mark playback as
    // started.
    if (event == QStringLiteral("ready") || event == QStringLiteral("autoplayBlocked")) {
        trace(QStringLiteral("web ") + (event == QStringLiteral("ready") ? QStringLiteral("ready") : QStringLiteral("autoplay blocked"))
              + QStringLiteral(" provider=") + message.provider + QStringLiteral(" request=") + id
              + QStringLiteral(" source=") + source);
        // The tasks are not awaited. A QCoro task starts at once and goes on after its task object
        // is dropped, so message handling does not wait for the page's scripts.
        QCoro::Task<void> volume = applyVolume(true);
        QCoro::Task<void> state = applyPlaybackState(true);
        return;
    }
    if (event == QStringLiteral("warning")) {
        // A string code is taken as it is, because dump() would put quotes around it. A number
        // such as 5 goes through dump() and reads "5"; a missing or null code is traced as "-".
        const auto code = body.find("code");
        trace(QStringLiteral("web warning provider=") + message.provider + QStringLiteral(" request=") + id
              + QStringLiteral(" code=")
              + (code != body.end() && !code->is_null()
                     ? (code->is_string() ? QString::fromStdString(code->get<std::string>()) : QString::fromStdString(code->dump()))
                     : QStringLiteral("-")));
        return;
    }
    // Events that may change the request or its trace only through the bridge. An event not listed
    // is dropped without a trace, so a new one needs an entry here as well as a branch below.
    static const QStringList acting{QStringLiteral("state"),    QStringLiteral("playing"), QStringLiteral("duration"),
                                    QStringLiteral("progress"), QStringLiteral("debug"),   QStringLiteral("ended"),
                                    QStringLiteral("error"),    QStringLiteral("loginRequired")};
    if (!acting.contains(event))
        return;
    if (!fromBridge) {
        traceUnbound(message, id);
        return;
    }

    if (event == QStringLiteral("state")) {
        // State 1 is YouTube's code for playing. An empty optional also differs from 1, so a
        // message without a state stops here too.
        const std::optional<qint64> state = message.playerState();
        if (!youtube || state != 1 || paused)
            return;
        trace(QStringLiteral("youtube wrapper PLAYING request=") + id + QStringLiteral(" source=") + source);
        // Read before markPlaybackStarted, so that volume is applied with retry for the report
        // that starts playback and without it for later ones.
        const bool wasStarted = _playbackStarted;
        markPlaybackStarted(id);
        QCoro::Task<void> volume = applyVolume(!wasStarted);
    } else if (event == QStringLiteral("playing")) {
        trace(QStringLiteral("web playing provider=") + message.provider + QStringLiteral(" request=") + id
              + QStringLiteral(" paused=") + messageFlag(paused));
        // The page plays although the coordinator is paused. The pause is sent again and the
        // request is not marked as started, so this report does not count as the start of
        // playback.
        if (paused) {
            QCoro::Task<void> state = applyPlaybackState(true);
            return;
        }
        const bool wasStarted = _playbackStarted;
        markPlaybackStarted(id);
        if (vk)
            markVkPlaying(id);
        QCoro::Task<void> volume = applyVolume(!wasStarted);
    } else if (event == QStringLiteral("duration")) {
        // Durations below ten seconds are ignored: 9999 ms is dropped and 10000 ms passes. A
        // YouTube duration must also pass youtubeDurationIsTrustworthy before it can replace the
        // observed one.
        const std::optional<qint64> duration = music_link_page_fields::roundedInteger(body, "durationMs");
        if (!duration || *duration < 10000 || (youtube && !youtubeDurationIsTrustworthy(id, *duration)))
            return;
        // requestBoundMs reads this field, so a longer duration learnt here can move the request's
        // bound on, provided it is within the track limit.
        _observedDurationMs = duration;
        if (youtube)
            _youtubeProofDurationMs = duration;
        QCoro::Task<void> accepted = acceptObservedDuration(id, *duration);
    } else if (event == QStringLiteral("progress")) {
        const std::optional<qint64> position = music_link_page_fields::roundedInteger(body, "positionMs");
        const std::optional<qint64> duration = music_link_page_fields::roundedInteger(body, "durationMs");
        // Read before any field is changed: if the value has the wrong type and throws, the whole
        // message is dropped and no half of it is stored.
        const bool playing = body.value("playing", false) == true;
        // The last position follows the page backwards as well, while the YouTube maximum only
        // grows: reports of 200000 and then 0 leave 0 in the first and 200000 in the second.
        if (position && *position >= 0) {
            _lastPositionMs = *position;
            if (youtube)
                _youtubeMaxPositionMs = std::max(_youtubeMaxPositionMs, *position);
        }
        // The same test as for the duration event, but a refused duration costs only itself; the
        // position above is kept.
        if (duration && *duration >= 10000 && (!youtube || youtubeDurationIsTrustworthy(id, *duration))) {
            _observedDurationMs = duration;
            if (youtube)
                _youtubeProofDurationMs = duration;
            QCoro::Task<void> accepted = acceptObservedDuration(id, *duration);
        }
        if (playing && !paused)
            markPlaybackStarted(id);
        if (vk) {
            // Unlike the snapshot paths, which keep the larger value, a live report may lower the
            // position, for example after a jump back.
            if (position && *position >= 0)
                _vkPositionMs = *position;
            if (playing)
                markVkPlaying(id);
            scheduleVkEndFallback(id);
            // A stopped track within its last 900 ms counts as ended even without an ended event.
            // With a duration of 200000 ms, a stop at 199100 ms or later finishes it, and one at
            // 199099 ms does not.
            if (_vkDurationMs && *_vkDurationMs >= 10000 && _vkPositionMs >= *_vkDurationMs - 900 && !playing)
                finishVkNaturally(id);
        }
    } else if (event == QStringLiteral("debug")) {
        const auto stage = body.find("stage");
        trace(QStringLiteral("vk bridge ")
              + (stage != body.end() && stage->is_string() ? QString::fromStdString(stage->get<std::string>())
                                                            : QStringLiteral("debug"))
              + QStringLiteral(" request=") + id + QLatin1Char(' ') + QString::fromStdString(body.dump()));
    } else if (event == QStringLiteral("ended")) {
        trace(QStringLiteral("web ended provider=") + message.provider + QStringLiteral(" request=") + id
              + QStringLiteral(" elapsed=") + QString::number(effectivePlaybackElapsedMs()) + QStringLiteral("ms position=")
              + QString::number(_lastPositionMs) + QStringLiteral("ms duration=")
              + (_observedDurationMs ? QString::number(*_observedDurationMs) : QStringLiteral("-")));
        // For YouTube the event is only a claim, so it goes to handleYouTubeEnded and the watchdog
        // is left as it is. VK's event came through the bridge with its own secret and finishes
        // the request directly.
        if (youtube) {
            QCoro::Task<void> verified = handleYouTubeEnded(id);
            return;
        }
        cancelWatchdog();
        finishVkNaturally(id);
    } else if (event == QStringLiteral("error")) {
        const auto code = body.find("code");
        // A null code is treated like a missing one and gives the general text. A code of 5 gives
        // "Link player error 5."
        const bool hasCode = code != body.end() && !code->is_null();
        const QString codeText = !hasCode ? QString()
                                 : code->is_string() ? QString::fromStdString(code->get<std::string>())
                                                     : QString::fromStdString(code->dump());
        const QString text = hasCode ? QStringLiteral("Link player error ") + codeText + QLatin1Char('.')
                                     : QStringLiteral("Link player reported an error.");
        trace(QStringLiteral("web error provider=") + message.provider + QStringLiteral(" request=") + id
              + QStringLiteral(" source=") + source + QStringLiteral(" message=") + text);
        if (youtube)
            QCoro::Task<void> verified = handleYouTubeError(id, text);
        else
            failActiveRequest(id, text);
    } else if (event == QStringLiteral("loginRequired")) {
        failActiveRequest(id, translated(QStringLiteral("ui.vkMusicIsNotSignedInOpen_19a9e5")));
    }
}

// --- Start-up watchdog -------------------------------------------------------------------

QCoro::Task<void> MusicLinkPlayerState::handleStartupWatchdog(MusicLinkRequest request)
{
    // Taken before the first wait, because the state may be destroyed during one. After each wait
    // the token is asked first, before any member is touched.
    const LifetimeToken alive = _lifetime.token();
    const QString id = request.id();
    // A paused request is not expected to start, so its silence is no failure.
    if (!isBound(id) || _playbackStarted || _finished || coordinatorPaused())
        co_return;
    const MusicLinkProvider provider = request.track().provider;
    if (provider == MusicLinkProvider::youtube) {
        const std::optional<Json> snapshot = co_await youtubeSnapshot(id);
        if (!alive.isAlive() || !isBound(id) || _finished)
            co_return;
        if (snapshot) {
            acceptYouTubeSnapshotMetadata(id, snapshot);
            const auto number = [&snapshot](const char *key) { return music_link_page_fields::roundedInteger(*snapshot, key); };
            const auto it = snapshot->find("state");
            const bool statePlaying = it != snapshot->end() && it->is_number() && it->get<double>() == 1;
            // The page gives seconds, and the result is in ms: 0.2 becomes 200. The position key
            // is read only if maxPosition is missing, not a number or refused as out of range; a
            // maxPosition of 0 is an answer and is returned.
            const auto positionOf = [&snapshot]() -> qint64 {
                for (const char *key : {"maxPosition", "position"}) {
                    const auto found = snapshot->find(key);
                    if (found == snapshot->end() || !found->is_number())
                        continue;
                    if (const std::optional<qint64> ms = checkedInteger(std::round(found->get<double>() * 1000.0),
                                                                        std::numeric_limits<qint64>::min(),
                                                                        std::numeric_limits<qint64>::max(),
                                                                        OutOfRange::refuse))
                        return *ms;
                }
                return 0;
            };
            const qint64 position = positionOf();
            const auto durationIt = snapshot->find("duration");
            // Used for the trace only; 0 stands for a duration that is missing, not positive or
            // out of range.
            const qint64 duration = durationIt != snapshot->end() && durationIt->is_number()
                                            && durationIt->get<double>() > 0
                                        ? checkedInteger(std::round(durationIt->get<double>() * 1000.0), 0,
                                                         std::numeric_limits<qint64>::max(), OutOfRange::refuse)
                                              .value_or(0)
                                        : 0;
            const auto lastPlayingIt = snapshot->find("lastPlayingAt");
            const bool hasLastPlaying = lastPlayingIt != snapshot->end() && lastPlayingIt->is_number();
            trace(QStringLiteral("youtube startup snapshot request=") + id + QStringLiteral(" state=")
                  + (it != snapshot->end() && !it->is_null() ? QString::fromStdString(it->dump()) : QStringLiteral("-"))
                  + QStringLiteral(" position=") + QString::number(position) + QStringLiteral("ms duration=")
                  + QString::number(duration) + QStringLiteral("ms lastPlayingAt=")
                  + (hasLastPlaying ? QString::fromStdString(lastPlayingIt->dump()) : QStringLiteral("-")));
            // One sign of playback is enough, since the track may have started and then stalled. A
            // position must exceed 150 ms, so 200 ms counts and 150 ms does not.
            const bool started = statePlaying || position > 150 || snapshot->value("playbackConfirmed", false) == true
                                 || (hasLastPlaying && lastPlayingIt->get<double>() > 0);
            Q_UNUSED(number)
            if (started) {
                markPlaybackStarted(id);
                // Started earlier but not playing at this moment: the coordinator's pause state is
                // applied again with retry instead of failing the request.
                if (!statePlaying)
                    QCoro::Task<void> detached = applyPlaybackState(true);
                co_return;
            }
        }
    } else if (provider == MusicLinkProvider::vk) {
        const std::optional<Json> snapshot = co_await vkSnapshot(id);
        if (!alive.isAlive() || !isBound(id) || _finished)
            co_return;
        if (snapshot) {
            const qint64 position = music_link_page_fields::roundedInteger(*snapshot, "positionMs").value_or(0);
            const std::optional<qint64> duration = music_link_page_fields::roundedInteger(*snapshot, "durationMs");
            const bool found = snapshot->value("targetFound", false) == true;
            const std::optional<QString> target = music_link_page_fields::trimmedText(*snapshot, "targetIdentity");
            const auto lastPlayingIt = snapshot->find("lastPlayingAt");
            // The requested track must be found and identified first. A page that reports playing
            // as true without the target does not confirm the start.
            const bool confirmed = found && target
                                   && (snapshot->value("playing", false) == true
                                       || snapshot->value("everPlayed", false) == true || position > 150
                                       || (lastPlayingIt != snapshot->end() && lastPlayingIt->is_number()
                                           && lastPlayingIt->get<double>() > 0));
            trace(QStringLiteral("vk startup snapshot request=") + id + QStringLiteral(" playing=")
                  + music_link_page_fields::traceText(*snapshot, "playing") + QStringLiteral(" everPlayed=") + music_link_page_fields::traceText(*snapshot, "everPlayed")
                  + QStringLiteral(" targetFound=") + (found ? QStringLiteral("true") : QStringLiteral("false"))
                  + QStringLiteral(" target=") + target.value_or(QStringLiteral("-")) + QStringLiteral(" page=")
                  + music_link_page_fields::trimmedText(*snapshot, "pageIdentity").value_or(QStringLiteral("-"))
                  + QStringLiteral(" mediaBound=") + music_link_page_fields::traceText(*snapshot, "targetMediaBound")
                  + QStringLiteral(" position=") + QString::number(position) + QStringLiteral("ms duration=")
                  + (duration ? QString::number(*duration) : QStringLiteral("-")) + QStringLiteral("ms"));
            if (duration && *duration >= 10000) {
                // The end fallback takes it only within the track limit.
                if (const std::optional<qint64> bounded = vkDurationWithinLimit(duration))
                    _vkDurationMs = bounded;
                // Passed on even when it is beyond the track limit, in which case _vkDurationMs
                // keeps its former value.
                QCoro::Task<void> detached = acceptObservedDuration(id, *duration);
            }
            _vkPositionMs = std::max(_vkPositionMs, position);
            if (confirmed) {
                markVkPlaying(id);
                co_return;
            }
            // Applies only once the kick has been used. A track that is still missing gets its own
            // error text, while one that was found but stays silent falls through to the general
            // timeout failure.
            if (_vkGraceKickUsed && !found) {
                failActiveRequest(id, translated(QStringLiteral("ui.vkTrackUnavailableFull")));
                co_return;
            }
        }
        // Also reached when no snapshot came back. The flag is set before the wait, so another run
        // that enters during the kick does not kick again.
        if (!_vkGraceKickUsed) {
            _vkGraceKickUsed = true;
            trace(QStringLiteral("vk startup grace kick request=") + id);
            co_await kickVkPlayback(id);
            if (!alive.isAlive() || !isBound(id) || _finished)
                co_return;
            // Set directly rather than through armStartupWatchdog, which would give VK its full 40
            // seconds again. The second run comes 12 seconds after the kick and can no longer take
            // this branch, so it confirms or fails.
            _startupWatchdog = _clock.singleShot(std::chrono::seconds(12), [this, alive, request] {
                if (alive.isAlive())
                    QCoro::Task<void> detached = handleStartupWatchdog(request);
            });
            co_return;
        }
    }
    // Reached by YouTube without a sign of playback, by VK after its kick, and by any other
    // provider on the first run, with no snapshot asked for.
    trace(QStringLiteral("startup watchdog provider=") + toName(provider) + QStringLiteral(" request=")
          + id);
    failActiveRequest(id, musicLinkProviderLabel(provider) + QStringLiteral(" did not start playback in time."));
}

void MusicLinkPlayerState::armStartupWatchdog(const MusicLinkRequest &request)
{
    // Cancelled before the early return, so that a timer from an earlier arming does not survive
    // once playback has started or finished.
    cancelWatchdog();
    if (_playbackStarted || _finished)
        return;
    const auto delay = request.track().provider == MusicLinkProvider::vk ? std::chrono::seconds(40)
                                                                         : std::chrono::seconds(30);
    const LifetimeToken alive = _lifetime.token();
    // The callback holds its own copy of the request and tests the token before it uses the state,
    // so it does nothing if the state is gone when the timer fires.
    _startupWatchdog = _clock.singleShot(delay, [this, alive, request] {
        if (alive.isAlive())
            QCoro::Task<void> detached = handleStartupWatchdog(request);
    });
}
