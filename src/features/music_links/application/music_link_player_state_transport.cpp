#include "features/music_links/application/music_link_player_state.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music_links/application/music_link_media_player.h"
#include "features/music_links/application/music_link_page_scripts.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music_links/application/music_link_web_view.h"
#include "features/music_links/domain/music_link_page_message.h"

#include <limits>

// Yandex Music through the media player, the pause state and volume of every
// provider, and the page messages. Repetitions are never cancelled: each
// re-checks after its wait that the binding has not moved on.

namespace {

QString transportFlag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

std::optional<qint64> messageRounded(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end())
        return std::nullopt;
    return jsonRoundedInteger(*it, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                              OutOfRange::refuse);
}

} // namespace

// --- Yandex Music ---------------------------------------------------------------

QCoro::Task<void> MusicLinkPlayerState::loadYandexPlayback(MusicLinkRequest request, int generation)
{
    const LifetimeToken alive = _lifetime.token();
    const QString id = request.id();
    _yandexLoading = true;
    try {
        QPointer<MusicLinkRequestController> links = _linkRequests;
        if (!links)
            throw StateError(QStringLiteral("No link requests."));
        const QString address = co_await links->resolvePlaybackUrl(request.track());
        if (!alive.isAlive() || !isBound(id) || _loadGeneration != generation)
            co_return;
        const QUrl stream(address, QUrl::StrictMode);
        // The address comes from the network: only a secure stream plays.
        if (!isOpenableBrowserAddress(stream, _options.streamPolicy))
            throw StateError(QStringLiteral("The stream address is not a secure https address."));
        QPointer<MusicLinkMediaPlayer> player = _backends.createMediaPlayer();
        _yandexPlayer = player;
        _yandexLoading = false;
        connect(player, &MusicLinkMediaPlayer::playingChanged, this, [this, id, player](bool playing) {
            if (!playing || !isBound(id) || _finished)
                return;
            markPlaybackStarted(id);
            QCoro::Task<void> detached = restoreYandexAudioOutput(player, QStringLiteral("playing-event"), id, true);
        });
        connect(player, &MusicLinkMediaPlayer::completedChanged, this, [this, id, player](bool completed) {
            if (!completed || !isBound(id) || _finished || !player)
                return;
            if (!_playbackStarted) {
                trace(QStringLiteral("ignore yandex completed before playback start request=") + id);
                if (!coordinatorPaused())
                    QCoro::Task<void> detached = player->play();
                return;
            }
            _finished = true;
            cancelWatchdog();
            trace(QStringLiteral("yandex completed request=") + id + QStringLiteral(" position=")
                  + QString::number(player->positionMs()) + QStringLiteral("ms duration=")
                  + QString::number(player->durationMs().value_or(0)) + QStringLiteral("ms"));
            if (_coordinator)
                QCoro::Task<void> reported = _coordinator->linkPlaybackEnded(id);
        });
        connect(player, &MusicLinkMediaPlayer::durationChanged, this, [this, id](qint64 durationMs) {
            if (durationMs >= 10000)
                QCoro::Task<void> detached = acceptYandexDuration(id, durationMs);
        });
        connect(player, &MusicLinkMediaPlayer::errorOccurred, this, [this, id](const QString &message) {
            if (!message.trimmed().isEmpty() && isBound(id) && !_finished)
                failActiveRequest(id, QStringLiteral("Yandex Music playback failed: ") + message);
        });
        armStartupWatchdog(request);
        co_await player->open(stream);
        if (!alive.isAlive() || !isBound(id) || _loadGeneration != generation || !player)
            co_return;
        co_await restoreYandexAudioOutput(player, QStringLiteral("after-open"), id);
        if (!alive.isAlive() || !isBound(id) || !player)
            co_return;
        _appliedPaused = coordinatorPaused();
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
        if (player->isPlaying())
            markPlaybackStarted(id);
    } catch (const std::exception &error) {
        if (!alive.isAlive())
            co_return;
        _yandexLoading = false;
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
    const auto holds = [&] { return alive.isAlive() && _attached && player && _yandexPlayer == player && isBound(id) && !_finished; };
    if (!holds())
        co_return;
    co_await yandexAudioPass(player, reason, QStringLiteral("now"), id);
    if (!retry)
        co_return;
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
    const double volume = desiredVolume();
    const int percent = static_cast<int>(std::lround(volume * 100));
    try {
        co_await player->setMuted(volume <= 0.0001);
        if (!player)
            co_return;
        co_await player->setVolume(volume * 100);
        if (!alive.isAlive() || !player)
            co_return;
        _appliedVolume = volume;
        trace(QStringLiteral("yandex audio sync reason=") + reason + QStringLiteral(" pass=") + pass
              + QStringLiteral(" request=") + id + QStringLiteral(" desired=") + QString::number(percent)
              + QStringLiteral(" state=") + QString::number(std::lround(player->volumePercent()))
              + QStringLiteral(" playing=") + transportFlag(player->isPlaying()));
    } catch (const std::exception &error) {
        if (alive.isAlive())
            trace(QStringLiteral("yandex audio sync failed reason=") + reason + QStringLiteral(" pass=") + pass
                  + QStringLiteral(" request=") + id + QStringLiteral(" error=") + exceptionText(error));
    }
}

// --- Pause state ------------------------------------------------------------------

QCoro::Task<void> MusicLinkPlayerState::applyPlaybackState(bool retry)
{
    const LifetimeToken alive = _lifetime.token();
    const bool paused = coordinatorPaused();
    const bool changed = !_appliedPaused || *_appliedPaused != paused;
    if (!retry && !changed)
        co_return;
    _appliedPaused = paused;
    const qint64 now = nowMs();
    if (paused && _playbackStarted && !_pausedAtMs)
        _pausedAtMs = now;
    if (!paused && _pausedAtMs) {
        _pausedTotalMs += now - *_pausedAtMs;
        _pausedAtMs.reset();
    }
    const QString boundId = _activeRequestId.value_or(QStringLiteral("-"));
    const QString command = paused ? QStringLiteral("pause") : QStringLiteral("resume");
    if (changed)
        trace(QStringLiteral("apply ") + command + QStringLiteral(" request=") + boundId);

    if (QPointer<MusicLinkMediaPlayer> player = _yandexPlayer) {
        try {
            if (!paused) {
                const std::optional<MusicLinkRequest> playing = nowPlaying();
                if (changed && !_playbackStarted && playing && playing->id() == _activeRequestId)
                    armStartupWatchdog(*playing);
                const std::optional<QString> id = _activeRequestId;
                if (id)
                    co_await restoreYandexAudioOutput(player, QStringLiteral("before-resume"), *id);
                if (!alive.isAlive() || !player)
                    co_return;
                co_await player->play();
                if (!alive.isAlive() || !player)
                    co_return;
                if (id && isBound(*id)) {
                    co_await restoreYandexAudioOutput(player, QStringLiteral("after-resume"), *id, true);
                    if (!alive.isAlive() || !player)
                        co_return;
                    if (isBound(*id) && player->isPlaying())
                        markPlaybackStarted(*id);
                }
            } else {
                co_await player->pause();
                if (!alive.isAlive())
                    co_return;
                cancelWatchdog();
            }
        } catch (const std::exception &error) {
            if (alive.isAlive())
                trace(QStringLiteral("yandex ") + command + QStringLiteral(" command failed error=") + exceptionText(error));
        }
        co_return;
    }

    QPointer<MusicLinkWebView> view = _webView;
    if (!view || !view->isInitialized())
        co_return;
    const std::optional<MusicLinkRequest> playing = nowPlaying();
    const QString provider = playing ? toName(playing->track().provider) : QString();
    if (paused) {
        cancelWatchdog();
        cancelVkEndFallback();
    }
    co_await runPauseScript(view, paused);
    if (!alive.isAlive())
        co_return;
    if (!paused && changed && playing && playing->id() == _activeRequestId) {
        if (!_playbackStarted)
            armStartupWatchdog(*playing);
        if (playing->track().provider == MusicLinkProvider::vk) {
            _vkPlaybackAnchorMs = nowMs() - _vkPositionMs;
            scheduleVkEndFallback(playing->id());
        }
    }
    if (provider == QStringLiteral("vk") || !(retry || (provider == QStringLiteral("youtube") && changed)))
        co_return;
    // The repetitions go on by themselves; the caller only waits for the first run.
    QCoro::Task<void> repeated = repeatPauseScript(view, paused);
}

QCoro::Task<void> MusicLinkPlayerState::repeatPauseScript(QPointer<MusicLinkWebView> view, bool paused)
{
    const LifetimeToken alive = _lifetime.token();
    for (const int delayMs : {350, 900}) {
        co_await _clock.sleep(std::chrono::milliseconds(delayMs));
        if (!alive.isAlive() || !_attached || !view || _webView != view || _appliedPaused != paused)
            co_return;
        co_await runPauseScript(view, paused);
        if (!alive.isAlive())
            co_return;
    }
}

QCoro::Task<void> MusicLinkPlayerState::runPauseScript(QPointer<MusicLinkWebView> view, bool paused)
{
    const LifetimeToken alive = _lifetime.token();
    const std::optional<MusicLinkRequest> playing = nowPlaying();
    const QString provider = playing ? toName(playing->track().provider) : QString();
    const QString command = paused ? QStringLiteral("pause") : QStringLiteral("resume");
    const QString id = _activeRequestId.value_or(QStringLiteral("-"));
    try {
        const Json result = co_await view->runScript(MusicLinkPageScripts::pause(provider, paused));
        if (!alive.isAlive())
            co_return;
        if (provider == QStringLiteral("vk"))
            trace(QStringLiteral("vk transport command=") + command + QStringLiteral(" request=") + id
                  + QStringLiteral(" result=") + QString::fromStdString(result.dump()));
        if (!result.is_object() || result.value("handled", false) != true)
            trace(QStringLiteral("web ") + command + QStringLiteral(" had no provider control request=") + id
                  + QStringLiteral(" provider=") + (provider.isEmpty() ? QStringLiteral("-") : provider));
    } catch (const std::exception &error) {
        if (alive.isAlive())
            trace(QStringLiteral("web ") + command + QStringLiteral(" command failed request=") + id
                  + QStringLiteral(" error=") + exceptionText(error));
    }
}

// --- Volume -----------------------------------------------------------------------------

QCoro::Task<void> MusicLinkPlayerState::applyVolume(bool retry)
{
    const LifetimeToken alive = _lifetime.token();
    const double volume = desiredVolume();
    if (!retry && _appliedVolume && *_appliedVolume == volume)
        co_return;
    const bool changed = !_appliedVolume || *_appliedVolume != volume;
    _appliedVolume = volume;
    const int percent = static_cast<int>(std::lround(volume * 100));
    if (!retry && changed)
        trace(QStringLiteral("apply volume=") + QString::number(percent) + QStringLiteral(" request=")
              + _activeRequestId.value_or(QStringLiteral("-")));
    if (QPointer<MusicLinkMediaPlayer> player = _yandexPlayer) {
        if (_activeRequestId)
            co_await restoreYandexAudioOutput(player, retry ? QStringLiteral("volume-force") : QStringLiteral("volume-change"),
                                              *_activeRequestId, retry);
        co_return;
    }
    QPointer<MusicLinkWebView> view = _webView;
    if (!view || !view->isInitialized())
        co_return;
    const std::optional<MusicLinkRequest> playing = nowPlaying();
    const QString provider = playing ? toName(playing->track().provider) : QString();
    co_await runVolumeScript(view, provider, volume);
    if (!alive.isAlive() || !retry || provider == QStringLiteral("vk"))
        co_return;
    for (const int delayMs : {700, 1500}) {
        co_await _clock.sleep(std::chrono::milliseconds(delayMs));
        if (!alive.isAlive() || !_attached || !view || _webView != view)
            co_return;
        co_await runVolumeScript(view, provider, volume);
        if (!alive.isAlive())
            co_return;
    }
}

QCoro::Task<void> MusicLinkPlayerState::runVolumeScript(QPointer<MusicLinkWebView> view, QString provider, double volume)
{
    try {
        co_await view->runScript(
            MusicLinkPageScripts::volume(provider, volume, static_cast<int>(std::lround(volume * 100))));
    } catch (...) {
    }
}

// --- Page messages ------------------------------------------------------------------------

void MusicLinkPlayerState::handleWebMessage(const QString &text, const QString &subscriptionRequestId)
{
    if (!_activeRequestId || subscriptionRequestId != *_activeRequestId)
        return;
    try {
        const std::optional<MusicLinkPageMessage> message
            = MusicLinkPageMessage::parse(text, _messageSecret, providerName(), _vkBridgeSecret);
        if (message)
            handlePageMessage(*message);
    } catch (...) {
        // A message that cannot be handled is dropped.
    }
}

void MusicLinkPlayerState::traceIgnoredVk(const QString &event, const QString &id, const QString &source)
{
    trace(QStringLiteral("ignore unbound vk ") + event + QStringLiteral(" request=") + id + QStringLiteral(" source=")
          + source);
}

void MusicLinkPlayerState::handlePageMessage(const MusicLinkPageMessage &message)
{
    const QString id = *_activeRequestId;
    const QString source = message.source.isEmpty() ? QStringLiteral("-") : message.source;
    const bool paused = coordinatorPaused();
    const bool vk = message.provider == QStringLiteral("vk");
    const bool youtube = message.provider == QStringLiteral("youtube");
    const bool boundOrOther = !vk || message.isBoundVk();
    const QString &event = message.event;
    const Json &body = message.body;

    if (event == QStringLiteral("ready") || event == QStringLiteral("autoplayBlocked")) {
        trace(QStringLiteral("web ") + (event == QStringLiteral("ready") ? QStringLiteral("ready") : QStringLiteral("autoplay blocked"))
              + QStringLiteral(" provider=") + message.provider + QStringLiteral(" request=") + id
              + QStringLiteral(" source=") + source);
        QCoro::Task<void> volume = applyVolume(true);
        QCoro::Task<void> state = applyPlaybackState(true);
    } else if (event == QStringLiteral("state")) {
        const std::optional<qint64> state = message.playerState();
        if (!youtube || state != 1 || paused)
            return;
        trace(QStringLiteral("youtube wrapper PLAYING request=") + id + QStringLiteral(" source=") + source);
        const bool wasStarted = _playbackStarted;
        markPlaybackStarted(id);
        QCoro::Task<void> volume = applyVolume(!wasStarted);
    } else if (event == QStringLiteral("playing")) {
        if (!boundOrOther) {
            trace(QStringLiteral("ignore unbound vk playing request=") + id + QStringLiteral(" source=") + source);
            return;
        }
        trace(QStringLiteral("web playing provider=") + message.provider + QStringLiteral(" request=") + id
              + QStringLiteral(" paused=") + transportFlag(paused));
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
        if (!boundOrOther)
            return;
        const std::optional<qint64> duration = messageRounded(body, "durationMs");
        if (!duration || *duration < 10000 || (youtube && !youtubeDurationIsTrustworthy(id, *duration)))
            return;
        _observedDurationMs = duration;
        if (message.isTrustedYouTube())
            _youtubeProofDurationMs = duration;
        QCoro::Task<void> accepted = acceptObservedDuration(id, *duration);
    } else if (event == QStringLiteral("progress")) {
        if (!boundOrOther)
            return;
        const std::optional<qint64> position = messageRounded(body, "positionMs");
        const std::optional<qint64> duration = messageRounded(body, "durationMs");
        const bool playing = body.value("playing", false) == true;
        if (position && *position >= 0) {
            _lastPositionMs = *position;
            if (message.isTrustedYouTube())
                _youtubeMaxPositionMs = std::max(_youtubeMaxPositionMs, *position);
        }
        if (duration && *duration >= 10000 && (!youtube || youtubeDurationIsTrustworthy(id, *duration))) {
            _observedDurationMs = duration;
            if (message.isTrustedYouTube())
                _youtubeProofDurationMs = duration;
            QCoro::Task<void> accepted = acceptObservedDuration(id, *duration);
        }
        if (playing && !paused)
            markPlaybackStarted(id);
        if (vk) {
            if (position && *position >= 0)
                _vkPositionMs = *position;
            if (playing)
                markVkPlaying(id);
            scheduleVkEndFallback(id);
            if (_vkDurationMs && *_vkDurationMs >= 10000 && _vkPositionMs >= *_vkDurationMs - 900 && !playing)
                finishVkNaturally(id);
        }
    } else if (event == QStringLiteral("debug")) {
        if (message.isBoundVk()) {
            const auto stage = body.find("stage");
            trace(QStringLiteral("vk bridge ")
                  + (stage != body.end() && stage->is_string() ? QString::fromStdString(stage->get<std::string>())
                                                                : QStringLiteral("debug"))
                  + QStringLiteral(" request=") + id + QLatin1Char(' ') + QString::fromStdString(body.dump()));
        }
    } else if (event == QStringLiteral("warning")) {
        const auto code = body.find("code");
        trace(QStringLiteral("web warning provider=") + message.provider + QStringLiteral(" request=") + id
              + QStringLiteral(" code=")
              + (code != body.end() && !code->is_null()
                     ? (code->is_string() ? QString::fromStdString(code->get<std::string>()) : QString::fromStdString(code->dump()))
                     : QStringLiteral("-")));
    } else if (event == QStringLiteral("ended")) {
        if (!boundOrOther) {
            traceIgnoredVk(event, id, source);
            return;
        }
        trace(QStringLiteral("web ended provider=") + message.provider + QStringLiteral(" request=") + id
              + QStringLiteral(" elapsed=") + QString::number(effectivePlaybackElapsedMs()) + QStringLiteral("ms position=")
              + QString::number(_lastPositionMs) + QStringLiteral("ms duration=")
              + (_observedDurationMs ? QString::number(*_observedDurationMs) : QStringLiteral("-")));
        if (youtube) {
            QCoro::Task<void> verified = handleYouTubeEnded(id);
            return;
        }
        cancelWatchdog();
        if (vk) {
            finishVkNaturally(id);
        } else if (!_finished) {
            _finished = true;
            if (_coordinator)
                QCoro::Task<void> reported = _coordinator->linkPlaybackEnded(id);
        }
    } else if (event == QStringLiteral("error")) {
        if (!boundOrOther) {
            traceIgnoredVk(event, id, source);
            return;
        }
        const auto code = body.find("code");
        const bool hasCode = code != body.end() && !code->is_null();
        const QString codeText = !hasCode ? QString()
                                 : code->is_string() ? QString::fromStdString(code->get<std::string>())
                                                     : QString::fromStdString(code->dump());
        const QString text = hasCode ? QStringLiteral("Link player error ") + codeText + QLatin1Char('.')
                                     : QStringLiteral("Link player reported an error.");
        trace(QStringLiteral("web error provider=") + message.provider + QStringLiteral(" request=") + id
              + QStringLiteral(" source=") + source + QStringLiteral(" message=") + text);
        if (youtube)
            QCoro::Task<void> verified = handleYouTubeError(id, text, message.isTrustedYouTube());
        else
            failActiveRequest(id, text);
    } else if (event == QStringLiteral("loginRequired")) {
        // Only the bridge in the top document sees the page VK signed out.
        if (!boundOrOther) {
            traceIgnoredVk(event, id, source);
            return;
        }
        failActiveRequest(id, translated(QStringLiteral("ui.vkMusicIsNotSignedInOpen_19a9e5")));
    }
}
