#include "features/music_links/application/music_link_player_state.h"

#include "core/common/cancellation_token.h"
#include "core/common/first_of.h"
#include "core/common/lumora_exception.h"
#include "core/common/saturating_arithmetic.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music/domain/music_request_settings.h"
#include "features/music_links/application/music_link_media_player.h"
#include "features/music_links/application/music_link_page_fields.h"
#include "features/music_links/application/music_link_web_view.h"

#include <QUrlQuery>

#include <limits>

// The limits no page can hold a request past: every page script answers
// within the script limit or the request fails once the page answers no
// probe either; only the request's own page speaks for it, and a page that
// left it for good fails the request; once playback started, the request
// ends or fails by its bound. Part of the state: it hands the end proofs to
// the provider's step.

namespace {

// A page script that did not answer within the limit.
class LinkPageScriptTimeout final : public StateError {
public:
    LinkPageScriptTimeout() : StateError(QStringLiteral("The page did not answer the script in time.")) {}
};

std::exception_ptr linkPageScriptTimeout() { return std::make_exception_ptr(LinkPageScriptTimeout()); }

// What a probe asks: nothing but an answer.
const QString linkPageProbeScript = QStringLiteral("1");

// A timer delay in ms as the clock's duration, never beyond what it holds.
Clock::Duration requestBoundDelay(qint64 delayMs)
{
    constexpr qint64 longestMs = std::numeric_limits<Clock::Duration::rep>::max() / 1000;
    return std::chrono::milliseconds(std::clamp<qint64>(delayMs, 0, longestMs));
}

// VK's sign-in pages: its sign-in host, a "/login" path or an "act=login" query.
bool looksLikeVkSignIn(const QUrl &address)
{
    const QString host = address.host().toLower();
    const QString path = address.path().toLower();
    return host.startsWith(QStringLiteral("id.")) || path.contains(QStringLiteral("/login"))
           || QUrlQuery(address).queryItemValue(QStringLiteral("act")).toLower() == QStringLiteral("login");
}

} // namespace

// --- Script time limit ----------------------------------------------------------

QCoro::Task<Json> MusicLinkPlayerState::runPageScript(QPointer<MusicLinkWebView> view, QString script)
{
    const LifetimeToken alive = _lifetime.token();
    if (!view)
        throw StateError(QStringLiteral("The page is gone."));
    // The request the page answers for now (none while the page is let go).
    const std::optional<QString> id = _webView == view ? _activeRequestId : std::nullopt;
    try {
        co_return co_await firstOf<Json>(view->runScript(std::move(script)), CancellationToken(), _clock,
                                         _options.scriptLimit, &linkPageScriptTimeout);
    } catch (const LinkPageScriptTimeout &) {
        // Handled below: a coroutine may not wait inside a handler.
    }
    if (!alive.isAlive() || !id || !view || _webView != view || !pageStepCurrent(*id, view))
        throw LinkPageScriptTimeout();
    // One slow answer is no proof: a page that answers nothing, not even
    // this, has stopped.
    bool answered = true;
    try {
        co_await firstOf<Json>(view->runScript(linkPageProbeScript), CancellationToken(), _clock, _options.scriptLimit,
                               &linkPageScriptTimeout);
    } catch (const LinkPageScriptTimeout &) {
        answered = false;
    } catch (...) {
        // The page failed the probe (it went): not a page that stopped.
    }
    if (alive.isAlive() && !answered && view && _webView == view && pageStepCurrent(*id, view)) {
        trace(QStringLiteral("page not answering request=") + *id);
        _pageNotAnswering = true;
        failActiveRequest(*id, translated(QStringLiteral("ui.linkPlayerPageNotAnswering")));
    }
    throw LinkPageScriptTimeout();
}

// --- The request's own page ------------------------------------------------------

void MusicLinkPlayerState::onAddressChanged(const QString &id, const QUrl &address)
{
    if (!isBound(id) || _finished)
        return;
    // Only a web page can be left for: a blank or error document of the
    // engine's own is no page at all.
    if (MusicLinkOwnPages::originOf(address).isEmpty() || _ownPages.contains(address))
        return;
    trace(QStringLiteral("page left request=") + id + QStringLiteral(" page=") + address.host() + address.path());
    if (nowPlayingIs(id, MusicLinkProvider::vk) && _ownPages.onSite(address) && looksLikeVkSignIn(address)) {
        failActiveRequest(id, translated(QStringLiteral("ui.vkMusicIsNotSignedInOpen_19a9e5")));
        return;
    }
    failActiveRequest(id, translated(QStringLiteral("ui.linkPlayerPageLeft")));
}

void MusicLinkPlayerState::onPageLoaded(const MusicLinkRequest &request, const QPointer<MusicLinkWebView> &view,
                                        bool ok)
{
    const QString id = request.id();
    // The first load prepares the page itself; every later one (a reload, an
    // allowed pop-up) gets its bridge again.
    if (!ok || !_pagePrepared || !pageStepCurrent(id, view))
        return;
    trace(QStringLiteral("page loaded again provider=") + toName(request.track().provider) + QStringLiteral(" request=")
          + id);
    if (request.track().provider == MusicLinkProvider::vk) {
        QCoro::Task<void> prepared = prepareVkPlayback(view, request);
    } else if (request.track().provider == MusicLinkProvider::youtube) {
        QCoro::Task<void> prepared = prepareYouTubePlayback(view, request);
        QCoro::Task<void> volume = applyVolume(true);
        QCoro::Task<void> pause = applyPlaybackState(true);
    }
}

// --- The request's bound -------------------------------------------------------------

qint64 MusicLinkPlayerState::requestBoundMs() const
{
    const qint64 limitMs = qint64(_coordinator ? _coordinator->settings().maxTrackMinutes()
                                               : MusicRequestSettings::maxTrackMinutesLimit)
                           * 60000;
    const std::optional<MusicLinkRequest> playing = nowPlaying();
    qint64 known = 0;
    for (const std::optional<qint64> &duration :
         {playing ? playing->track().durationMs : std::nullopt, _observedDurationMs, _vkDurationMs}) {
        if (duration && *duration > 0 && *duration <= limitMs)
            known = std::max(known, *duration);
    }
    const qint64 graceMs = std::chrono::duration_cast<std::chrono::milliseconds>(_options.overrunGrace).count();
    return saturatingAdd(known > 0 ? known : limitMs, graceMs);
}

void MusicLinkPlayerState::armRequestBound(const QString &id)
{
    if (!isBound(id) || _finished || !_playbackStarted || coordinatorPaused())
        return;
    const qint64 remaining = std::max<qint64>(0, saturatingSubtract(requestBoundMs(), effectivePlaybackElapsedMs()));
    const LifetimeToken alive = _lifetime.token();
    _requestBoundTimer = _clock.singleShot(requestBoundDelay(remaining), [this, alive, id] {
        if (alive.isAlive())
            QCoro::Task<void> detached = handleRequestBound(id);
    });
}

QCoro::Task<void> MusicLinkPlayerState::handleRequestBound(QString id)
{
    const LifetimeToken alive = _lifetime.token();
    if (!isBound(id) || _finished || !_playbackStarted || coordinatorPaused())
        co_return;
    const qint64 bound = requestBoundMs();
    const qint64 elapsed = effectivePlaybackElapsedMs();
    // A duration learnt meanwhile may have moved the bound on.
    if (elapsed < bound) {
        armRequestBound(id);
        co_return;
    }
    const std::optional<MusicLinkRequest> playing = nowPlaying();
    if (!playing || playing->id() != id)
        co_return;
    const MusicLinkProvider provider = playing->track().provider;
    // The page's own position may still prove the end.
    if (provider == MusicLinkProvider::youtube) {
        const std::optional<Json> snapshot = co_await youtubeSnapshot(id);
        if (!alive.isAlive() || !isBound(id) || _finished)
            co_return;
        acceptYouTubeSnapshotMetadata(id, snapshot);
        if (youtubeEndIsProven(snapshot)) {
            finishYouTubeNaturally(id, QStringLiteral("bound"));
            co_return;
        }
    } else if (provider == MusicLinkProvider::vk) {
        const std::optional<Json> snapshot = co_await vkSnapshot(id);
        if (!alive.isAlive() || !isBound(id) || _finished)
            co_return;
        if (snapshot) {
            if (const std::optional<qint64> position = music_link_page_fields::roundedInteger(*snapshot, "positionMs"))
                _vkPositionMs = std::max(_vkPositionMs, *position);
        }
        const std::optional<qint64> duration = vkDurationOrTrack();
        if (duration && *duration >= 10000 && _vkPositionMs >= std::max<qint64>(0, *duration - 1800)) {
            trace(QStringLiteral("vk bound verified end request=") + id + QStringLiteral(" position=")
                  + QString::number(_vkPositionMs) + QStringLiteral("ms duration=") + QString::number(*duration)
                  + QStringLiteral("ms"));
            finishVkNaturally(id);
            co_return;
        }
    } else if (QPointer<MusicLinkMediaPlayer> player = _yandexPlayer) {
        const std::optional<qint64> duration = player->durationMs();
        if (duration && *duration >= 10000 && player->positionMs() >= *duration - 1800) {
            _finished = true;
            cancelWatchdog();
            cancelRequestBound();
            trace(QStringLiteral("yandex bound verified end request=") + id);
            if (_coordinator)
                QCoro::Task<void> reported = _coordinator->linkPlaybackEnded(id);
            co_return;
        }
    }
    if (!isBound(id) || _finished || coordinatorPaused())
        co_return;
    trace(QStringLiteral("request bound passed request=") + id + QStringLiteral(" elapsed=") + QString::number(elapsed)
          + QStringLiteral("ms bound=") + QString::number(bound) + QStringLiteral("ms"));
    failActiveRequest(id, translated(QStringLiteral("ui.linkPlayerTrackOverran")));
}
