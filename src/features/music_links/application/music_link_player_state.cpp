/*
 * Keeps one player, a web page or a media player, matched to the request that is now playing.
 * Coordinator changes, attaching and new services all go through queueSync(), whose single loop
 * calls sync(): this loads a new request, releases when nothing plays, or otherwise just applies
 * volume and pause state. Loading and releasing wait many times, so code that resumes has to check
 * the lifetime token, the load generation or the bound request before it touches shared state. A
 * failure of the bound request ends in failActiveRequest(), which tells the coordinator once.
 */
#include "features/music_links/application/music_link_player_state.h"

#include "core/common/cancellation_token.h"
#include "core/common/first_of.h"
#include "core/common/lumora_exception.h"
#include "core/common/saturating_arithmetic.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music_links/application/music_link_media_player.h"
#include "features/music_links/application/music_link_page_scripts.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music_links/application/music_link_web_view.h"
#include "features/music_links/domain/vk_music_track_locator.h"

#include <QRandomGenerator>

#include <cmath>

// The state: binding, synchronisation with the coordinator, reporting, and
// applying the coordinator's pause state and volume to whatever plays. The
// page messages and the start-up watchdog (_messages) belong to the state
// too. Its steps, one per provider (_youtube, _vk, _yandex), use only the
// state's helpers and the page scripts (_transport), never one another.

namespace {

// Four 32-bit draws from the system generator, each padded to eight hex digits, give 32
// characters. Without the padding a small draw such as 1f would shorten the secret; with it the
// draw becomes 0000001f.
QString newMessageSecret()
{
    QString secret;
    for (int i = 0; i < 4; ++i)
        secret += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, QLatin1Char('0'));
    return secret;
}

// A pop-up or a navigation may take the player's page only to the request's own page.
std::function<bool(const QUrl &)> ownPagesOnly(const MusicLinkOwnPages &own)
{
    // The pages are copied into the closure, so the rule a view holds keeps working after
    // release() has reset _ownPages.
    return [own](const QUrl &popup) { return own.contains(popup); };
}

std::exception_ptr linkPlayerTimeout(const QString &what)
{
    return std::make_exception_ptr(StateError(what + QStringLiteral(" timed out.")));
}

} // namespace

MusicLinkPlayerState::MusicLinkPlayerState(Clock &clock, MusicLinkPlaybackBackends &backends, Options options,
                                           QObject *parent)
    : QObject(parent), _clock(clock), _backends(backends), _options(std::move(options))
{
}

MusicLinkPlayerState::~MusicLinkPlayerState()
{
    // Comes first, so that coroutines still waiting find their token dead when they resume.
    _lifetime.dispose();
    // At once: when the application ends, no event loop turns any more to
    // delete it later, and its page would outlive the web engine's profile.
    delete _webView.data();
    if (_yandexPlayer)
        _yandexPlayer->deleteLater();
}

// A replaced service forces a full reload, even of the request already bound. Before attach() the
// pointers are only stored, and attach() makes the connection.
void MusicLinkPlayerState::setServices(MusicRequestCoordinator *coordinator, MusicLinkRequestController *linkRequests)
{
    if (_coordinator == coordinator && _linkRequests == linkRequests)
        return;
    disconnect(_coordinatorListener);
    _coordinator = coordinator;
    _linkRequests = linkRequests;
    if (_attached && _coordinator)
        _coordinatorListener = connect(_coordinator, &MusicRequestCoordinator::changed, this,
                                       &MusicLinkPlayerState::handleStateChange);
    if (_attached)
        queueSync(true);
}

void MusicLinkPlayerState::attach()
{
    if (_attached)
        return;
    // Has to be set before queueSync(), as the sync loop runs only while attached; otherwise the
    // first request would not be loaded.
    _attached = true;
    if (_coordinator)
        _coordinatorListener = connect(_coordinator, &MusicRequestCoordinator::changed, this,
                                       &MusicLinkPlayerState::handleStateChange);
    queueSync();
}

void MusicLinkPlayerState::detach()
{
    if (!_attached)
        return;
    _attached = false;
    disconnect(_coordinatorListener);
    // The coroutine runs at once up to its first wait, so the members are already reset when this
    // method returns, while stopping the old page or player goes on in the background. The raised
    // load generation also makes a load in progress give up.
    QCoro::Task<void> detached = release();
}

void MusicLinkPlayerState::setPreviewVisible(bool visible)
{
    if (_previewVisible == visible)
        return;
    _previewVisible = visible;
    if (!visible) {
        // After the next frame, as the surface has then moved the view into its hidden box.
        const LifetimeToken alive = _lifetime.token();
        QMetaObject::invokeMethod(
            this,
            [this, alive] {
                // The call was queued, so by now the preview may be visible again or the player
                // detached; in both cases the view's size must be left alone.
                if (alive.isAlive() && _attached && !_previewVisible)
                    QCoro::Task<void> detached = ensureHiddenWebviewBounds();
            },
            Qt::QueuedConnection);
    }
}

// Null while nothing is bound, and also early in a load, because load() creates the view only
// after the web view environment is ready.
MusicLinkWebView *MusicLinkPlayerState::webView() const { return _webView; }
MusicLinkMediaPlayer *MusicLinkPlayerState::mediaPlayer() const { return _yandexPlayer; }

// Without a request controller nothing counts as playing, which sync() answers by releasing
// whatever is bound.
std::optional<MusicLinkRequest> MusicLinkPlayerState::nowPlaying() const
{
    return _linkRequests ? _linkRequests->nowPlaying() : std::nullopt;
}

// Asks the request controller, not the bound id, so it can tell that the controller has moved on
// before this player has caught up. Without a provider the id alone decides.
bool MusicLinkPlayerState::nowPlayingIs(const QString &id, std::optional<MusicLinkProvider> provider) const
{
    const std::optional<MusicLinkRequest> playing = nowPlaying();
    return playing && playing->id() == id && (!provider || playing->track().provider == *provider);
}

QString MusicLinkPlayerState::translated(const QString &key) const
{
    return _options.translate ? _options.translate(key) : key;
}

QString MusicLinkPlayerState::providerName() const
{
    const std::optional<MusicLinkRequest> playing = nowPlaying();
    return playing ? toName(playing->track().provider) : QString();
}

void MusicLinkPlayerState::trace(const QString &text)
{
    if (_coordinator)
        _coordinator->trace(QStringLiteral("player ") + text);
}

double MusicLinkPlayerState::desiredVolume() const
{
    // Full volume applies while there is no coordinator. The clamp keeps the percent worked out in
    // applyVolume() within 0 to 100.
    return _coordinator ? std::clamp(_coordinator->effectivePlaybackVolume(), 0.0, 1.0) : 1.0;
}

bool MusicLinkPlayerState::coordinatorPaused() const { return _coordinator && _coordinator->playbackPaused(); }

void MusicLinkPlayerState::cancelWatchdog() { _startupWatchdog.reset(); }
void MusicLinkPlayerState::cancelRequestBound() { _requestBoundTimer.reset(); }
void MusicLinkPlayerState::cancelVkEndFallback() { _vkEndFallbackTimer.reset(); }

// --- Synchronisation ---------------------------------------------------------

void MusicLinkPlayerState::handleStateChange() { queueSync(); }

// Calls are merged: while a loop runs, a call only sets flags, and the loop makes one more pass
// however many calls came in. A force stays set until a pass takes it, so a plain call that
// follows cannot weaken it.
void MusicLinkPlayerState::queueSync(bool force)
{
    _syncPending = true;
    if (force)
        _syncForce = true;
    if (_syncRunning)
        return;
    // Set before the coroutine starts, because that runs at once up to its first wait and may
    // already have cleared the flag again when it returns here.
    _syncRunning = true;
    QCoro::Task<void> detached = runSyncLoop();
}

QCoro::Task<void> MusicLinkPlayerState::runSyncLoop()
{
    const LifetimeToken alive = _lifetime.token();
    std::exception_ptr failure;
    try {
        while (_attached && _syncPending) {
            const bool force = _syncForce;
            // Both flags are taken before sync() waits. A change that arrives during the wait sets
            // them again and gets a pass of its own; clearing them afterwards would lose it.
            _syncPending = false;
            _syncForce = false;
            co_await sync(force);
            if (!alive.isAlive())
                co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // An exception leaves the loop past the check inside it, so the token is tested again before
    // members are written.
    if (!alive.isAlive())
        co_return;
    _syncRunning = false;
    // While attached, only a failed pass can leave work pending here, since the loop otherwise
    // runs until none is left. A new loop takes that work over.
    if (_attached && _syncPending)
        queueSync();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            trace(QStringLiteral("sync failed error=") + exceptionText(error));
        }
    }
}

// Polls the flags each millisecond of the given clock. The token is tested first, so the members
// are not read once the state is gone. Work started without being awaited, such as the repeated
// pause scripts, is not waited for.
QCoro::Task<void> MusicLinkPlayerState::settled()
{
    const LifetimeToken alive = _lifetime.token();
    while (alive.isAlive() && (_syncRunning || _syncPending))
        co_await _clock.sleep(std::chrono::milliseconds(1));
}

QCoro::Task<void> MusicLinkPlayerState::sync(bool force)
{
    const LifetimeToken alive = _lifetime.token();
    const std::optional<MusicLinkRequest> playing = nowPlaying();
    if (playing) {
        // A bound request is loaded again on force or when nothing is there to play it. A media
        // player still loading counts as present, so its load is not started a second time. In the
        // other cases volume and pause state are enough.
        if (force || playing->id() != _activeRequestId || (!_webView && !_yandexPlayer && !_yandexLoading)) {
            co_await load(*playing);
        } else {
            co_await applyVolume();
            if (!alive.isAlive())
                co_return;
            co_await applyPlaybackState();
        }
        co_return;
    }
    // Released only if something is bound, so coordinator changes while idle do not emit
    // surfaceChanged() each time.
    if (_activeRequestId || _webView) {
        co_await release();
        if (alive.isAlive())
            Q_EMIT surfaceChanged();
    }
}

// --- Binding ------------------------------------------------------------------

QCoro::Task<void> MusicLinkPlayerState::load(MusicLinkRequest request)
{
    const LifetimeToken alive = _lifetime.token();
    // Marks this load as the newest. A later load or an invalidating release raises the number,
    // and this coroutine then stops at its next check.
    const int generation = ++_loadGeneration;
    // Passing true would raise the generation just taken, and this load would abandon itself at
    // the test below.
    co_await release(false);
    if (!alive.isAlive() || !_attached || _loadGeneration != generation)
        co_return;

    const QString id = request.id();
    const MusicLinkTrack track = request.track();
    _activeRequestId = id;
    _errorText.reset();
    // New secrets for each load, so messages still under way from an earlier page no longer match.
    _messageSecret = newMessageSecret();
    _vkBridgeSecret = newMessageSecret();
    _vkPlaying = false;
    _vkFinished = false;
    _vkGraceKickUsed = false;
    _vkPlaybackAnchorMs.reset();
    _vkPositionMs = 0;
    _vkDurationMs = vkDurationWithinLimit(track.durationMs);
    _pagePrepared = false;
    _pageNotAnswering = false;
    _appliedVolume.reset();
    _appliedPaused.reset();
    _playbackStarted = false;
    _finished = false;
    _playbackStartedAtMs.reset();
    _pausedAtMs.reset();
    _pausedTotalMs = 0;
    _lastPositionMs = 0;
    // A YouTube request starts with no known duration even if its track has one; the others start
    // from the track's value. acceptObservedDuration() replaces it once the coordinator accepts a
    // measured one.
    _observedDurationMs = track.provider == MusicLinkProvider::youtube ? std::nullopt : track.durationMs;
    _ignoredEndCount = 0;
    ++_youtubeVerificationGeneration;
    _youtubeMaxPositionMs = 0;
    _youtubeProofDurationMs.reset();
    const QString provider = toName(track.provider);
    trace(QStringLiteral("load provider=") + provider + QStringLiteral(" request=") + id + QStringLiteral(" duration=")
          + (track.durationMs ? QString::number(*track.durationMs) : QStringLiteral("-")));
    Q_EMIT surfaceChanged();

    // Yandex plays through the media player, so the rest of this method deals with web pages only.
    if (track.provider == MusicLinkProvider::yandex) {
        co_await loadYandexPlayback(request, generation);
        co_return;
    }

    QUrl address;
    if (track.provider == MusicLinkProvider::vk) {
        const std::optional<QString> audioId = VkMusicTrackLocator::exactAudioId(track.canonicalUrl,
                                                                                  track.providerItemId);
        // Without an exact audio id there is no page to open, so the request fails before a view
        // is made.
        if (!audioId) {
            failActiveRequest(id, QStringLiteral("VK Music needs a direct track link with an exact audio id."));
            co_return;
        }
        address = VkMusicTrackLocator::mobilePlaybackUri(*audioId, track.canonicalUrl, _options.vkSite);
        trace(QStringLiteral("vk exact target request=") + id + QStringLiteral(" audioId=") + *audioId
              + QStringLiteral(" page=") + address.host() + address.path());
        _ownPages = MusicLinkOwnPages::vk(_options.vkSite, address);
    } else {
        address = playerUrl(track);
        _ownPages = MusicLinkOwnPages::page(address);
    }

    // The address and _ownPages are settled before this wait, as the channel script and the page
    // rule below are built from them.
    co_await _backends.ensureWebViewsReady();
    if (!alive.isAlive() || !_attached || _loadGeneration != generation)
        co_return;

    // A guarded pointer, because release() or the destructor may delete the view during any of the
    // waits below.
    QPointer<MusicLinkWebView> view = _backends.createWebView();
    _webView = view;
    try {
        co_await firstOf<void>(view->initialize(), CancellationToken(), _clock, initializeLimit,
                               [] { return linkPlayerTimeout(QStringLiteral("Web view initialization")); });
        if (!alive.isAlive())
            co_return;
        // Another load or a release took over while the view was initialising. This load disposes
        // of the view it made, if that still exists, and binds nothing.
        if (!_attached || _loadGeneration != generation || !view) {
            if (view) {
                QCoro::Task<void> disposed = view->dispose();
                view->deleteLater();
            }
            co_return;
        }
        view->setBackgroundColor(QColor::fromRgba(backgroundColor));
        // The page channel and its secret, with the scripts that post through it:
        // the top document of the provider's own pages alone.
        QString topScripts = MusicLinkPageScripts::hostedPageChannel();
        // VK pages carry the bootstrap inside the channel, filled with the pause state and volume
        // of this moment; other pages get the hosted page script instead.
        if (track.provider == MusicLinkProvider::vk)
            topScripts = MusicLinkPageScripts::vkBootstrap(coordinatorPaused(), desiredVolume());
        // Document scripts and the page rule have to be in place before load(), since they must
        // already hold for the first document.
        view->addDocumentScript(MusicLinkPageScripts::hostChannel(_messageSecret, _ownPages, topScripts), false);
        view->setPageRule(ownPagesOnly(_ownPages));
        if (track.provider == MusicLinkProvider::vk) {
            view->setUserAgent(QString::fromLatin1(vkUserAgent));
            view->addDocumentScript(MusicLinkPageScripts::userAgentOverride(QString::fromLatin1(vkUserAgent)), true);
        }
        if (!_previewVisible)
            view->setLayoutSize(hiddenSize);
        // Child frames and strangers' pages get the bootstrap too, without any way to the program.
        if (track.provider == MusicLinkProvider::vk)
            view->addDocumentScript(MusicLinkPageScripts::vkBootstrap(coordinatorPaused(), desiredVolume()), true);
        // Each handler carries the id of this load, so a late event can be told apart from those
        // of the request bound by then. release() also disconnects them.
        connect(view, &MusicLinkWebView::pageMessage, this,
                [this, id](const QString &text) { handleWebMessage(text, id); });
        connect(view, &MusicLinkWebView::loadError, this,
                [this, id](const QString &status) { onLoadError(id, status); });
        connect(view, &MusicLinkWebView::addressChanged, this,
                [this, id](const QUrl &shown) { onAddressChanged(id, shown); });
        connect(view, &MusicLinkWebView::pageLoaded, this,
                [this, view, request](bool ok) { onPageLoaded(request, view, ok); });
        if (_attached && isBound(id))
            Q_EMIT surfaceChanged();
        // Running past the limit raises an exception, which the catch below turns into a failed
        // request.
        co_await firstOf<void>(view->load(address), CancellationToken(), _clock, loadLimit,
                               [] { return linkPlayerTimeout(QStringLiteral("Page load")); });
        // A request that failed while its page loaded gets no more scripts.
        if (!alive.isAlive() || !isBound(id) || _loadGeneration != generation || _finished)
            co_return;
        trace(QStringLiteral("webview loaded provider=") + provider + QStringLiteral(" request=") + id);
        if (track.provider == MusicLinkProvider::youtube) {
            co_await prepareYouTubePlayback(view, request);
            if (!alive.isAlive() || !isBound(id) || _loadGeneration != generation || _finished)
                co_return;
        }
        // Armed before the first commands are sent: if the request starts paused,
        // applyPlaybackState() cancels the watchdog again. In the reverse order it would go on
        // running for a player that is meant to be silent.
        armStartupWatchdog(request);
        // Not awaited. With retry set, applyVolume() repeats its script over more than two
        // seconds, and waiting for it would hold up the sync loop and with it the next request.
        QCoro::Task<void> volume = applyVolume(true);
        QCoro::Task<void> pause = applyPlaybackState(true);
        if (track.provider == MusicLinkProvider::vk) {
            QCoro::Task<void> prepared = prepareVkPlayback(view, request);
            QCoro::Task<void> metadata = refreshVkMetadata(view, id);
        }
        _pagePrepared = true;
    } catch (const std::exception &error) {
        // A forced reload can bind the same id again, so the id alone would not keep an old load's
        // error away from the new one; the generation does.
        if (alive.isAlive() && _loadGeneration == generation)
            failActiveRequest(id, QStringLiteral("Player initialization failed: ") + exceptionText(error));
    }
}

// For page steps that resume after a wait. Loading the same request again gives it a new view,
// which the id would not reveal but the pointer comparison does.
bool MusicLinkPlayerState::pageStepCurrent(const QString &id, const QPointer<MusicLinkWebView> &view) const
{
    return isBound(id) && view && _webView == view && !_finished;
}

// A load error does not fail the request here, since a page can miss a resource and still play;
// whether playback starts is left to the watchdog. A YouTube page that is already playing gets its
// surface stabilised again.
void MusicLinkPlayerState::onLoadError(const QString &id, const QString &status)
{
    if (!isBound(id) || _finished)
        return;
    trace(QStringLiteral("ignore ") + providerName() + QStringLiteral(" WebView resource/load error; defer to playback watchdog request=")
          + id + QStringLiteral(" started=") + (_playbackStarted ? QStringLiteral("true") : QStringLiteral("false"))
          + QStringLiteral(" error=") + status);
    if (_playbackStarted && nowPlayingIs(id, MusicLinkProvider::youtube))
        QCoro::Task<void> detached = stabilizeYouTubePlayingSurface(id);
}

QUrl MusicLinkPlayerState::playerUrl(const MusicLinkTrack &track) const
{
    // Without a player path the track's own address is opened. Otherwise one trailing slash of the
    // base is dropped and one is added only if the path has none, so "base/" with "/p" and "base"
    // with "p" both give "base/p".
    const QString path = track.playerPath.value_or(QString());
    if (path.isEmpty())
        return QUrl(track.canonicalUrl);
    QString base = _options.apiBaseUrl;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + (path.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + path);
}

// Unbinds first and cleans up afterwards. The members are moved out or reset before the first
// wait, so a new load can bind its own player while the old one is still stopping, and the cleanup
// works on the local pointers.
QCoro::Task<void> MusicLinkPlayerState::release(bool invalidateGeneration)
{
    const LifetimeToken alive = _lifetime.token();
    if (invalidateGeneration)
        ++_loadGeneration;
    if (_activeRequestId)
        trace(QStringLiteral("release request=") + *_activeRequestId);
    QPointer<MusicLinkWebView> view = std::exchange(_webView, nullptr);
    QPointer<MusicLinkMediaPlayer> player = std::exchange(_yandexPlayer, nullptr);
    _yandexLoading = false;
    _activeRequestId.reset();
    _messageSecret.clear();
    _vkBridgeSecret.clear();
    _ownPages = MusicLinkOwnPages();
    cancelWatchdog();
    cancelVkEndFallback();
    cancelRequestBound();
    _pagePrepared = false;
    // Read out as it is cleared, because the stop script further down is awaited and must not be
    // sent to a page marked as not answering.
    const bool answers = !std::exchange(_pageNotAnswering, false);
    _vkPlaying = false;
    _vkFinished = false;
    _vkPlaybackAnchorMs.reset();
    _vkPositionMs = 0;
    _vkDurationMs.reset();
    _appliedVolume.reset();
    _appliedPaused.reset();
    _playbackStarted = false;
    _finished = false;
    _playbackStartedAtMs.reset();
    _pausedAtMs.reset();
    _pausedTotalMs = 0;
    _lastPositionMs = 0;
    _observedDurationMs.reset();
    _ignoredEndCount = 0;
    ++_youtubeVerificationGeneration;
    _youtubeMaxPositionMs = 0;
    _youtubeProofDurationMs.reset();

    if (player) {
        // Disconnected before the stop, so that signals caused by stopping do not reach the
        // handlers.
        player->disconnect(this);
        // Errors are dropped step by step so that a failed stop does not prevent the disposal. The
        // pointer is tested again each time, as the object may be deleted during a wait.
        try {
            co_await player->stop();
        } catch (...) {
        }
        if (player) {
            try {
                co_await player->dispose();
            } catch (...) {
            }
        }
        if (player)
            player->deleteLater();
    }
    if (view) {
        view->disconnect(this);
        try {
            if (view->isInitialized() && answers)
                co_await runPageScript(view, MusicLinkPageScripts::stop());
        } catch (...) {
        }
        if (view) {
            try {
                co_await view->stop();
            } catch (...) {
            }
        }
        if (view) {
            try {
                co_await view->dispose();
            } catch (...) {
            }
        }
        if (view)
            view->deleteLater();
    }
    Q_UNUSED(alive)
}

void MusicLinkPlayerState::failActiveRequest(const QString &id, const QString &message)
{
    // The request also has to be the one the controller is playing, so no failure is reported for
    // one it has already left.
    if (!isBound(id) || _finished || !nowPlayingIs(id))
        return;
    // Set before anything is emitted or reported, so a further failure of this request, even one
    // caused by a listener, stops at the test above. The page or player stays in place until a
    // later sync releases it.
    _finished = true;
    cancelWatchdog();
    cancelVkEndFallback();
    cancelRequestBound();
    trace(QStringLiteral("failed request=") + id + QStringLiteral(" message=") + message);
    _errorText = message;
    Q_EMIT surfaceChanged();
    if (_coordinator)
        QCoro::Task<void> reported = _coordinator->linkPlaybackFailed(id, message);
}

// May be called again while playing: repeated calls only cancel the watchdog, while the trace, the
// time bound and the surface step happen once per load. The start time is kept from the first
// call.
void MusicLinkPlayerState::markPlaybackStarted(const QString &id)
{
    if (!isBound(id) || _finished)
        return;
    const bool first = !_playbackStarted;
    _playbackStarted = true;
    if (!_playbackStartedAtMs)
        _playbackStartedAtMs = nowMs();
    cancelWatchdog();
    if (first) {
        trace(QStringLiteral("playing request=") + id);
        armRequestBound(id);
        if (nowPlayingIs(id, MusicLinkProvider::youtube))
            QCoro::Task<void> detached = stabilizeYouTubePlayingSurface(id);
    }
}

QCoro::Task<void> MusicLinkPlayerState::acceptObservedDuration(QString id, qint64 durationMs)
{
    const LifetimeToken alive = _lifetime.token();
    if (!isBound(id) || _finished || !_coordinator || !_linkRequests)
        co_return;
    QPointer<MusicRequestCoordinator> coordinator = _coordinator;
    const bool accepted = co_await coordinator->linkDurationObserved(id, durationMs);
    // The coordinator decides whether the duration counts; a refused one leaves the known value as
    // it was. The request is tested again because it may have ended or changed during the wait.
    if (!alive.isAlive() || !accepted || !isBound(id) || _finished)
        co_return;
    _observedDurationMs = durationMs;
    if (nowPlayingIs(id, MusicLinkProvider::vk)) {
        _vkDurationMs = durationMs;
        // The VK end fallback is scheduled anew now that the duration has changed.
        scheduleVkEndFallback(id);
    }
    if (QPointer<MusicLinkRequestController> links = _linkRequests)
        co_await links->updateCurrentMetadata(id, durationMs);
}

// Time since the start less all pauses, including one still open. Started at 1000, with 2000 ms of
// earlier pauses and a pause open since 9000, at 10000 this gives 10000 - 1000 - 3000 = 6000 ms.
// The result is never negative.
qint64 MusicLinkPlayerState::effectivePlaybackElapsedMs() const
{
    if (!_playbackStartedAtMs)
        return 0;
    const qint64 now = nowMs();
    qint64 paused = _pausedTotalMs + (_pausedAtMs ? now - *_pausedAtMs : 0);
    return std::max<qint64>(0, now - *_playbackStartedAtMs - paused);
}

QCoro::Task<void> MusicLinkPlayerState::ensureHiddenWebviewBounds()
{
    // A view that is not initialised yet can be skipped, because load() gives it the hidden size
    // itself afterwards.
    if (_previewVisible || !_webView || !_webView->isInitialized())
        co_return;
    try {
        _webView->setLayoutSize(hiddenSize);
    } catch (const std::exception &error) {
        trace(QStringLiteral("hidden WebView bounds failed error=") + exceptionText(error));
    }
}

QCoro::Task<Json> MusicLinkPlayerState::runOnOwnPage(QPointer<MusicLinkWebView> view, QString script)
{
    // A copy: nothing of this object is read once the script has run.
    const MusicLinkOwnPages own = _ownPages;
    if (!view || !view->isInitialized() || !own.contains(view->address()))
        throw StateError(QStringLiteral("The page is not the provider's own."));
    Json result = co_await runPageScript(view, std::move(script));
    // Checked a second time because the page may have navigated while the script ran. Its result
    // is then thrown away, as it could come from a page that is not the provider's.
    if (!view || !own.contains(view->address()))
        throw StateError(QStringLiteral("The page is not the provider's own."));
    co_return result;
}

// --- Pause state and volume ----------------------------------------------------

QCoro::Task<void> MusicLinkPlayerState::applyPlaybackState(bool retry)
{
    const LifetimeToken alive = _lifetime.token();
    const bool paused = coordinatorPaused();
    // After a load nothing has been applied yet, which counts as a change.
    const bool changed = !_appliedPaused || *_appliedPaused != paused;
    if (!retry && !changed)
        co_return;
    // Stored before the commands are awaited, so another call during the wait does not send the
    // same state again unless it asks for a retry.
    _appliedPaused = paused;
    const qint64 now = nowMs();
    // A pause before playback has started is not timed, as there is no playing time to take it
    // from.
    if (paused && _playbackStarted && !_pausedAtMs)
        _pausedAtMs = now;
    // Closes the open pause: paused at 5000 and resumed at 8000 adds 3000 ms to the total.
    if (!paused && _pausedAtMs) {
        _pausedTotalMs += now - *_pausedAtMs;
        _pausedAtMs.reset();
    }
    // The bound counts playing time only.
    if (paused)
        cancelRequestBound();
    else if (_playbackStarted && _activeRequestId && !_finished)
        armRequestBound(*_activeRequestId);
    const QString boundId = _activeRequestId.value_or(QStringLiteral("-"));
    const QString command = paused ? QStringLiteral("pause") : QStringLiteral("resume");
    if (changed)
        trace(QStringLiteral("apply ") + command + QStringLiteral(" request=") + boundId);

    if (QPointer<MusicLinkMediaPlayer> player = _yandexPlayer) {
        try {
            if (!paused) {
                const std::optional<MusicLinkRequest> playing = nowPlaying();
                // A request loaded while paused had its watchdog cancelled, so its start is
                // watched from the first resume on.
                if (changed && !_playbackStarted && playing && playing->id() == _activeRequestId)
                    armStartupWatchdog(*playing);
                // A copy, because _activeRequestId may be reset or changed while the player is
                // awaited.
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
                    // A finished play() call is not taken as proof; only a player that reports
                    // playing marks the start.
                    if (isBound(*id) && player->isPlaying())
                        markPlaybackStarted(*id);
                }
            } else {
                co_await player->pause();
                if (!alive.isAlive())
                    co_return;
                // A paused player is not expected to start, so the watchdog must not run out on
                // it.
                cancelWatchdog();
            }
        } catch (const std::exception &error) {
            // A failed command is traced but does not by itself fail the request.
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
    // Both are cancelled before the script is awaited, so neither can run out while the pause is
    // on its way to the page.
    if (paused) {
        cancelWatchdog();
        cancelVkEndFallback();
    }
    co_await runPauseScript(view, paused);
    if (!alive.isAlive() || !view || _webView != view)
        co_return;
    if (!paused && changed && playing && playing->id() == _activeRequestId) {
        if (!_playbackStarted)
            armStartupWatchdog(*playing);
        if (playing->track().provider == MusicLinkProvider::vk) {
            // The anchor is the time at which position 0 would have played. Resuming at 50000 with
            // 12000 ms already played gives 38000, so the time since the anchor goes on from
            // 12000.
            _vkPlaybackAnchorMs = saturatingSubtract(nowMs(), _vkPositionMs);
            scheduleVkEndFallback(playing->id());
        }
    }
    // VK gets the script once. The others get repetitions on a retry, and YouTube also after a
    // real change.
    if (provider == QStringLiteral("vk") || !(retry || (provider == QStringLiteral("youtube") && changed)))
        co_return;
    // The repetitions go on by themselves; the caller only waits for the first run.
    QCoro::Task<void> repeated = repeatPauseScript(view, paused);
}

QCoro::Task<void> MusicLinkPlayerState::applyVolume(bool retry)
{
    const LifetimeToken alive = _lifetime.token();
    const double volume = desiredVolume();
    // An unchanged volume is skipped unless a retry is asked for, so coordinator changes about
    // other things send no script.
    if (!retry && _appliedVolume && *_appliedVolume == volume)
        co_return;
    const bool changed = !_appliedVolume || *_appliedVolume != volume;
    _appliedVolume = volume;
    // Rounded, not cut off: 0.29 * 100 comes out just below 29 in floating point, and a plain cast
    // would give 28.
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
    // The delays add up, so the repetitions come about 700 and 2200 ms after the first run. They
    // end as soon as the view is replaced or the player detached.
    for (const int delayMs : {700, 1500}) {
        co_await _clock.sleep(std::chrono::milliseconds(delayMs));
        if (!alive.isAlive() || !_attached || !view || _webView != view)
            co_return;
        co_await runVolumeScript(view, provider, volume);
        if (!alive.isAlive())
            co_return;
    }
}

#include "moc_music_link_player_state.cpp"
