#include "features/music_links/application/music_link_player_state.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music_links/application/music_link_page_scripts.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music_links/application/music_link_web_view.h"
#include "features/music_links/domain/vk_music_track_locator.h"

#include <cmath>
#include <limits>

// The VK Music runtime: the page scripts, the track's metadata from its row,
// confirmation, kicks and the end fallback (by position, else by time).

namespace {

std::optional<qint64> vkRounded(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end())
        return std::nullopt;
    return jsonRoundedInteger(*it, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                              OutOfRange::refuse);
}

std::optional<QString> vkTrimmedText(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QString vkFlagText(const Json &map, const char *key)
{
    const auto it = map.find(key);
    return it == map.end() ? QStringLiteral("null") : QString::fromStdString(it->dump());
}

} // namespace

QCoro::Task<void> MusicLinkPlayerState::prepareVkPlayback(QPointer<MusicLinkWebView> view, MusicLinkRequest request)
{
    const LifetimeToken alive = _lifetime.token();
    const QString id = request.id();
    co_await _clock.sleep(std::chrono::milliseconds(650));
    if (!alive.isAlive() || !isBound(id) || !view)
        co_return;
    const std::optional<QString> audioId = VkMusicTrackLocator::exactAudioId(request.track().canonicalUrl,
                                                                              request.track().providerItemId);
    if (!audioId)
        co_return;
    try {
        co_await view->runScript(
            MusicLinkPageScripts::vkBridge(_vkBridgeSecret, *audioId, desiredVolume(), coordinatorPaused()));
    } catch (const std::exception &error) {
        if (!alive.isAlive())
            co_return;
        trace(QStringLiteral("vk exact bridge injection failed request=") + id + QStringLiteral(" error=")
              + exceptionText(error));
    }
    if (!alive.isAlive() || !isBound(id) || !view || _webView != view)
        co_return;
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
    for (int attempt = 1; attempt <= 8; ++attempt) {
        co_await _clock.sleep(std::chrono::milliseconds(attempt == 1 ? 800 : 650));
        if (!alive.isAlive() || !isBound(id) || !view)
            co_return;
        try {
            const Json result = co_await view->runScript(MusicLinkPageScripts::vkMetadata(*audioId));
            if (!alive.isAlive() || !isBound(id))
                co_return;
            if (!result.is_object() || result.value("targetFound", false) != true
                || vkTrimmedText(result, "targetIdentity") != audioId)
                continue;
            const std::optional<QString> title = vkTrimmedText(result, "title");
            const std::optional<QString> author = vkTrimmedText(result, "author");
            const std::optional<QString> artwork = vkTrimmedText(result, "artworkUrl");
            std::optional<qint64> duration = vkRounded(result, "durationMs");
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
                if (title && author)
                    co_return;
            }
        } catch (const std::exception &error) {
            if (!alive.isAlive())
                co_return;
            trace(QStringLiteral("vk exact metadata attempt=") + QString::number(attempt) + QStringLiteral(" request=")
                  + id + QStringLiteral(" error=") + exceptionText(error));
        }
    }
}

QCoro::Task<std::optional<Json>> MusicLinkPlayerState::vkSnapshot(QString id)
{
    QPointer<MusicLinkWebView> view = _webView;
    if (!isBound(id) || !view || !view->isInitialized())
        co_return std::nullopt;
    try {
        const Json result = co_await view->runScript(MusicLinkPageScripts::vkSnapshot());
        if (result.is_object())
            co_return result;
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<void> MusicLinkPlayerState::kickVkPlayback(QString id)
{
    QPointer<MusicLinkWebView> view = _webView;
    if (!isBound(id) || !view || !view->isInitialized() || coordinatorPaused())
        co_return;
    try {
        co_await view->runScript(MusicLinkPageScripts::vkKick());
    } catch (...) {
    }
}

void MusicLinkPlayerState::markVkPlaying(const QString &id)
{
    if (!isBound(id) || _vkFinished)
        return;
    markPlaybackStarted(id);
    if (!_vkPlaybackAnchorMs)
        _vkPlaybackAnchorMs = nowMs();
    if (!_vkPlaying || _errorText) {
        _vkPlaying = true;
        _errorText.reset();
        Q_EMIT surfaceChanged();
    }
    scheduleVkEndFallback(id);
}

std::optional<qint64> MusicLinkPlayerState::vkDurationOrTrack() const
{
    if (_vkDurationMs)
        return _vkDurationMs;
    const std::optional<MusicLinkRequest> playing = nowPlaying();
    return playing ? playing->track().durationMs : std::nullopt;
}

void MusicLinkPlayerState::scheduleVkEndFallback(const QString &id)
{
    if (!isBound(id) || _vkFinished || coordinatorPaused() || !nowPlayingIs(id, MusicLinkProvider::vk) || !_vkPlaying
        || !_vkPlaybackAnchorMs)
        return;
    const std::optional<qint64> duration = vkDurationOrTrack();
    if (!duration || *duration < 10000)
        return;
    const qint64 elapsed = nowMs() - *_vkPlaybackAnchorMs;
    const qint64 delay = std::clamp<qint64>(*duration - std::max(elapsed, _vkPositionMs) + 8000, 3500, *duration + 8000);
    const LifetimeToken alive = _lifetime.token();
    _vkEndFallbackTimer = _clock.singleShot(std::chrono::milliseconds(delay), [this, alive, id] {
        if (alive.isAlive())
            QCoro::Task<void> detached = verifyVkEndFallback(id);
    });
}

QCoro::Task<void> MusicLinkPlayerState::verifyVkEndFallback(QString id)
{
    const LifetimeToken alive = _lifetime.token();
    if (!isBound(id) || _vkFinished || coordinatorPaused() || !nowPlayingIs(id, MusicLinkProvider::vk))
        co_return;
    const std::optional<Json> snapshot = co_await vkSnapshot(id);
    if (!alive.isAlive() || !isBound(id) || _vkFinished)
        co_return;
    if (snapshot) {
        if (const std::optional<qint64> position = vkRounded(*snapshot, "positionMs"))
            _vkPositionMs = std::max(_vkPositionMs, *position);
        if (const std::optional<qint64> duration = vkRounded(*snapshot, "durationMs"); duration && *duration >= 10000)
            _vkDurationMs = duration;
    }
    const std::optional<qint64> duration = vkDurationOrTrack();
    const bool verifiedByPosition = duration && *duration >= 10000
                                    && _vkPositionMs >= std::max<qint64>(0, *duration - 1800);
    const bool stillPlaying = snapshot && snapshot->value("playing", false) == true;
    if (verifiedByPosition && !stillPlaying) {
        trace(QStringLiteral("vk fallback verified end request=") + id + QStringLiteral(" position=")
              + QString::number(_vkPositionMs) + QStringLiteral("ms duration=") + QString::number(*duration)
              + QStringLiteral("ms"));
        finishVkNaturally(id);
        co_return;
    }
    const qint64 elapsed = _vkPlaybackAnchorMs ? nowMs() - *_vkPlaybackAnchorMs : 0;
    const bool neverPlayed = snapshot && snapshot->value("everPlayed", false) != true;
    if (stillPlaying || !duration || *duration < 10000 || elapsed < *duration + 30000 || neverPlayed) {
        if (!stillPlaying) {
            co_await kickVkPlayback(id);
            if (!alive.isAlive() || !isBound(id) || _vkFinished)
                co_return;
        }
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

QCoro::Task<void> MusicLinkPlayerState::handleStartupWatchdog(MusicLinkRequest request)
{
    const LifetimeToken alive = _lifetime.token();
    const QString id = request.id();
    if (!isBound(id) || _playbackStarted || _finished || coordinatorPaused())
        co_return;
    const MusicLinkProvider provider = request.track().provider;
    if (provider == MusicLinkProvider::youtube) {
        const std::optional<Json> snapshot = co_await youtubeSnapshot(id);
        if (!alive.isAlive() || !isBound(id) || _finished)
            co_return;
        if (snapshot) {
            acceptYouTubeSnapshotMetadata(id, snapshot);
            const auto number = [&snapshot](const char *key) { return vkRounded(*snapshot, key); };
            const auto it = snapshot->find("state");
            const bool statePlaying = it != snapshot->end() && it->is_number() && it->get<double>() == 1;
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
            const bool started = statePlaying || position > 150 || snapshot->value("playbackConfirmed", false) == true
                                 || (hasLastPlaying && lastPlayingIt->get<double>() > 0);
            Q_UNUSED(number)
            if (started) {
                markPlaybackStarted(id);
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
            const qint64 position = vkRounded(*snapshot, "positionMs").value_or(0);
            const std::optional<qint64> duration = vkRounded(*snapshot, "durationMs");
            const bool found = snapshot->value("targetFound", false) == true;
            const std::optional<QString> target = vkTrimmedText(*snapshot, "targetIdentity");
            const auto lastPlayingIt = snapshot->find("lastPlayingAt");
            const bool confirmed = found && target
                                   && (snapshot->value("playing", false) == true
                                       || snapshot->value("everPlayed", false) == true || position > 150
                                       || (lastPlayingIt != snapshot->end() && lastPlayingIt->is_number()
                                           && lastPlayingIt->get<double>() > 0));
            trace(QStringLiteral("vk startup snapshot request=") + id + QStringLiteral(" playing=")
                  + vkFlagText(*snapshot, "playing") + QStringLiteral(" everPlayed=") + vkFlagText(*snapshot, "everPlayed")
                  + QStringLiteral(" targetFound=") + (found ? QStringLiteral("true") : QStringLiteral("false"))
                  + QStringLiteral(" target=") + target.value_or(QStringLiteral("-")) + QStringLiteral(" page=")
                  + vkTrimmedText(*snapshot, "pageIdentity").value_or(QStringLiteral("-"))
                  + QStringLiteral(" mediaBound=") + vkFlagText(*snapshot, "targetMediaBound")
                  + QStringLiteral(" position=") + QString::number(position) + QStringLiteral("ms duration=")
                  + (duration ? QString::number(*duration) : QStringLiteral("-")) + QStringLiteral("ms"));
            if (duration && *duration >= 10000) {
                _vkDurationMs = duration;
                QCoro::Task<void> detached = acceptObservedDuration(id, *duration);
            }
            _vkPositionMs = std::max(_vkPositionMs, position);
            if (confirmed) {
                markVkPlaying(id);
                co_return;
            }
            if (_vkGraceKickUsed && !found) {
                failActiveRequest(id, translated(QStringLiteral("ui.vkTrackUnavailableFull")));
                co_return;
            }
        }
        if (!_vkGraceKickUsed) {
            _vkGraceKickUsed = true;
            trace(QStringLiteral("vk startup grace kick request=") + id);
            co_await kickVkPlayback(id);
            if (!alive.isAlive() || !isBound(id) || _finished)
                co_return;
            _startupWatchdog = _clock.singleShot(std::chrono::seconds(12), [this, alive, request] {
                if (alive.isAlive())
                    QCoro::Task<void> detached = handleStartupWatchdog(request);
            });
            co_return;
        }
    }
    trace(QStringLiteral("startup watchdog provider=") + toName(provider) + QStringLiteral(" request=")
          + id);
    failActiveRequest(id, musicLinkProviderLabel(provider) + QStringLiteral(" did not start playback in time."));
}

void MusicLinkPlayerState::armStartupWatchdog(const MusicLinkRequest &request)
{
    cancelWatchdog();
    if (_playbackStarted || _finished)
        return;
    const auto delay = request.track().provider == MusicLinkProvider::vk ? std::chrono::seconds(40)
                                                                         : std::chrono::seconds(30);
    const LifetimeToken alive = _lifetime.token();
    _startupWatchdog = _clock.singleShot(delay, [this, alive, request] {
        if (alive.isAlive())
            QCoro::Task<void> detached = handleStartupWatchdog(request);
    });
}
