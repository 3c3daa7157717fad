/*
 * Plays a Yandex track through a native media player instead of a web page. Loading resolves the
 * stream address, creates the player, connects its signals, opens the stream and starts it unless
 * playback is paused. From then on the signals report start, duration, completion and errors. Mute
 * and volume are set again after opening and after each start, in one pass or three. Handlers and
 * resumed steps check that their request is still bound, since another may have taken its place.
 */
#include "features/music_links/application/music_link_player_state.h"

#include "core/common/lumora_exception.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music_links/application/music_link_media_player.h"
#include "features/music_links/application/music_link_request_controller.h"

#include <cmath>

// The Yandex Music step: the stream in the media player and its audio
// output. It uses only the state's helpers.

namespace {

QString transportFlag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

QCoro::Task<void> MusicLinkPlayerState::loadYandexPlayback(MusicLinkRequest request, int generation)
{
    const LifetimeToken alive = _lifetime.token();
    const QString id = request.id();
    _yandexLoading = true;
    try {
        QPointer<MusicLinkRequestController> links = _linkRequests;
        // Thrown, not returned, so that the handler below turns it into a failed request.
        if (!links)
            throw StateError(QStringLiteral("No link requests."));
        const QString address = co_await links->resolvePlaybackUrl(request.track());
        // Resolving can take a while. A changed generation means a newer load has begun, even if
        // it is for the same request id.
        if (!alive.isAlive() || !isBound(id) || _loadGeneration != generation)
            co_return;
        const QUrl stream(address, QUrl::StrictMode);
        // The address comes from the network: only a secure stream plays.
        if (!isOpenableBrowserAddress(stream, _options.streamPolicy))
            throw StateError(QStringLiteral("The stream address is not a secure https address."));
        QPointer<MusicLinkMediaPlayer> player = _backends.createMediaPlayer();
        _yandexPlayer = player;
        _yandexLoading = false;
        // The handlers are connected before open(), so signals sent while opening are not missed.
        // Each captures the request id and ignores signals once another request is bound.
        connect(player, &MusicLinkMediaPlayer::playingChanged, this, [this, id, player](bool playing) {
            if (!playing || !isBound(id) || _finished)
                return;
            markPlaybackStarted(id);
            QCoro::Task<void> detached = restoreYandexAudioOutput(player, QStringLiteral("playing-event"), id, true);
        });
        connect(player, &MusicLinkMediaPlayer::completedChanged, this, [this, id, player](bool completed) {
            if (!completed || !isBound(id) || _finished || !player)
                return;
            // A completion before any start is not a real end. Reporting it would skip the track,
            // so play is requested again unless playback is paused.
            if (!_playbackStarted) {
                trace(QStringLiteral("ignore yandex completed before playback start request=") + id);
                if (!coordinatorPaused())
                    QCoro::Task<void> detached = player->play();
                return;
            }
            // Set before the end is reported, so a repeated completed signal is ignored by the
            // check above.
            _finished = true;
            cancelWatchdog();
            trace(QStringLiteral("yandex completed request=") + id + QStringLiteral(" position=")
                  + QString::number(player->positionMs()) + QStringLiteral("ms duration=")
                  + QString::number(player->durationMs().value_or(0)) + QStringLiteral("ms"));
            if (_coordinator)
                QCoro::Task<void> reported = _coordinator->linkPlaybackEnded(id);
        });
        connect(player, &MusicLinkMediaPlayer::durationChanged, this, [this, id](qint64 durationMs) {
            // Values under 10 s, such as 0 from a stream not yet measured, are ignored; VK
            // durations have the same lower limit.
            if (durationMs >= 10000)
                QCoro::Task<void> detached = acceptYandexDuration(id, durationMs);
        });
        connect(player, &MusicLinkMediaPlayer::errorOccurred, this, [this, id](const QString &message) {
            if (!message.trimmed().isEmpty() && isBound(id) && !_finished)
                failActiveRequest(id, QStringLiteral("Yandex Music playback failed: ") + message);
        });
        // Armed before open(), so that a stream which hangs while opening is covered too.
        armStartupWatchdog(request);
        co_await player->open(stream);
        if (!alive.isAlive() || !isBound(id) || _loadGeneration != generation || !player)
            co_return;
        co_await restoreYandexAudioOutput(player, QStringLiteral("after-open"), id);
        if (!alive.isAlive() || !isBound(id) || !player)
            co_return;
        _appliedPaused = coordinatorPaused();
        // A paused track is not expected to start, so the watchdog must not go on waiting for it.
        // The stream stays open with its volume set.
        if (*_appliedPaused) {
            cancelWatchdog();
            co_return;
        }
        co_await player->play();
        if (!alive.isAlive() || !isBound(id) || !player)
            co_return;
        co_await restoreYandexAudioOutput(player, QStringLiteral("initial-play"), id, true);
        if (!alive.isAlive() || !isBound(id) || !player)
            co_return;
        // Marks the start here as well, for a player that is already playing when the audio passes
        // are done.
        if (player->isPlaying())
            markPlaybackStarted(id);
    } catch (const std::exception &error) {
        if (!alive.isAlive())
            co_return;
        _yandexLoading = false;
        // An error from a superseded load must not fail the request that replaced it.
        if (_loadGeneration == generation)
            failActiveRequest(id, QStringLiteral("Yandex Music initialization failed: ") + exceptionText(error));
    }
}

QCoro::Task<void> MusicLinkPlayerState::acceptYandexDuration(QString id, qint64 durationMs)
{
    const LifetimeToken alive = _lifetime.token();
    if (!isBound(id) || _finished || !_coordinator)
        co_return;
    QPointer<MusicRequestCoordinator> coordinator = _coordinator;
    // The coordinator may refuse the duration, in which case the metadata is left as it was.
    const bool accepted = co_await coordinator->linkDurationObserved(id, durationMs);
    if (!alive.isAlive() || !accepted || !isBound(id) || _finished)
        co_return;
    if (QPointer<MusicLinkRequestController> links = _linkRequests)
        co_await links->updateCurrentMetadata(id, durationMs);
}

QCoro::Task<void> MusicLinkPlayerState::restoreYandexAudioOutput(QPointer<MusicLinkMediaPlayer> player, QString reason,
                                                                 QString id, bool retry)
{
    const LifetimeToken alive = _lifetime.token();
    // Tested on entry and after each wait, with the token first. A replaced player, a finished
    // track or a new request ends the remaining passes.
    const auto holds = [&] { return alive.isAlive() && _attached && player && _yandexPlayer == player && isBound(id) && !_finished; };
    if (!holds())
        co_return;
    co_await yandexAudioPass(player, reason, QStringLiteral("now"), id);
    if (!retry)
        co_return;
    // The waits follow one another, so the passes fall at about 0, 120 and 120 + 450 = 570 ms. The
    // trace label gives that total, not the single wait.
    for (const int delayMs : {120, 450}) {
        co_await _clock.sleep(std::chrono::milliseconds(delayMs));
        if (!holds())
            co_return;
        co_await yandexAudioPass(player, reason, QString::number(delayMs == 120 ? 120 : 570) + QStringLiteral("ms"), id);
    }
}

QCoro::Task<void> MusicLinkPlayerState::yandexAudioPass(QPointer<MusicLinkMediaPlayer> player, QString reason,
                                                        QString pass, QString id)
{
    const LifetimeToken alive = _lifetime.token();
    // Read anew in each pass, so a volume changed between passes is picked up by the next one.
    const double volume = desiredVolume();
    const int percent = static_cast<int>(std::lround(volume * 100));
    try {
        // Near-zero volume is muted outright, and any higher value lifts the mute again. The
        // player takes percent: 0.35 becomes 35.
        co_await player->setMuted(volume <= 0.0001);
        if (!player)
            co_return;
        co_await player->setVolume(volume * 100);
        if (!alive.isAlive() || !player)
            co_return;
        // Recorded only after both player calls have returned without an error.
        _appliedVolume = volume;
        trace(QStringLiteral("yandex audio sync reason=") + reason + QStringLiteral(" pass=") + pass
              + QStringLiteral(" request=") + id + QStringLiteral(" desired=") + QString::number(percent)
              + QStringLiteral(" state=") + QString::number(std::lround(player->volumePercent()))
              + QStringLiteral(" playing=") + transportFlag(player->isPlaying()));
    } catch (const std::exception &error) {
        // The error ends here, so a failed pass neither stops the later ones nor fails the load
        // that awaits it.
        if (alive.isAlive())
            trace(QStringLiteral("yandex audio sync failed reason=") + reason + QStringLiteral(" pass=") + pass
                  + QStringLiteral(" request=") + id + QStringLiteral(" error=") + exceptionText(error));
    }
}
