#pragma once

#include "core/auth/domain/browser_address_policy.h"
#include "core/common/clock.h"
#include "core/common/json.h"
#include "core/common/lifetime_guard.h"
#include "features/music_links/domain/music_link_own_pages.h"
#include "features/music_links/domain/music_link_request.h"
#include "features/music_links/domain/vk_music_site.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class MusicLinkMediaPlayer;
class MusicLinkPlaybackBackends;
class MusicLinkRequestController;
class MusicLinkWebView;
class MusicRequestCoordinator;
struct MusicLinkPageMessage;

// The link player's binding to the link request now playing: a YouTube or
// VK Music page in a web view, or a Yandex Music stream in a media player.
// It follows the coordinator (what plays, pause, volume) and reports back
// what only the player sees: the real duration, the natural end, failures.
// At most one request is bound; at most one outcome is reported per binding.
//
// Everything runs on the event loop. Asynchronous steps re-check after each
// wait that the state is attached, that the request they work for is still
// bound (and, where it matters, unfinished, on the same web view or player,
// or of the same load generation), and stop without effect otherwise.
class MusicLinkPlayerState : public QObject {
    Q_OBJECT

public:
    static constexpr QSize hiddenSize{960, 640};
    static constexpr const char *vkUserAgent =
        "Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/126.0.0.0 Mobile Safari/537.36";
    static constexpr quint32 backgroundColor = 0xFF050607;
    static constexpr std::chrono::seconds initializeLimit{15};
    static constexpr std::chrono::seconds loadLimit{20};

    struct Options {
        // The product API's base address (the hosted YouTube page lives under it).
        QString apiBaseUrl;
        VkMusicSite vkSite;
        // Which stream addresses may play: https, and under the development
        // policy plain http to a loopback host too.
        BrowserAddressPolicy streamPolicy = BrowserAddressPolicy::production;
        // Looks up a translated text by key.
        std::function<QString(const QString &)> translate;
        // How long a page script may take to answer; a page that answers
        // neither it nor a probe after it fails the request.
        Clock::Duration scriptLimit = std::chrono::seconds(10);
        // How long a request may play past its known duration (pauses left
        // out) before it ends by its page's position or fails.
        Clock::Duration overrunGrace = std::chrono::seconds(60);
    };

    MusicLinkPlayerState(Clock &clock, MusicLinkPlaybackBackends &backends, Options options,
                         QObject *parent = nullptr);
    ~MusicLinkPlayerState() override;

    // The coordinator and link requests of the account (none: nothing plays).
    // A change moves the listener and asks for a forced pass.
    void setServices(MusicRequestCoordinator *coordinator, MusicLinkRequestController *linkRequests);
    // The view is on screen: listens to the coordinator and asks for a pass.
    void attach();
    // The view went away: stops listening and releases the binding.
    void detach();
    bool isAttached() const { return _attached; }

    void setPreviewVisible(bool visible);
    bool previewVisible() const { return _previewVisible; }

    // --- What the surface draws ------------------------------------------
    std::optional<MusicLinkRequest> nowPlaying() const;
    MusicLinkWebView *webView() const;
    const std::optional<QString> &errorText() const { return _errorText; }
    bool vkPlaying() const { return _vkPlaying; }
    const std::optional<QString> &activeRequestId() const { return _activeRequestId; }
    bool playbackStarted() const { return _playbackStarted; }
    bool finished() const { return _finished; }
    int loadGeneration() const { return _loadGeneration; }
    // The secret the page channel of the current load stamps on messages
    // (empty while unbound). Only the top document of the provider's own
    // page has the channel.
    const QString &messageSecret() const { return _messageSecret; }
    // The secret of the VK exact-track bridge alone: no other script of the
    // page knows it (empty while unbound).
    const QString &vkBridgeSecret() const { return _vkBridgeSecret; }
    // The pages the bound request's provider owns: only there do the page
    // channel and the bridges run and only their messages count.
    const MusicLinkOwnPages &ownPages() const { return _ownPages; }
    MusicLinkMediaPlayer *mediaPlayer() const;
    // How long playback has run, pauses left out.
    qint64 effectivePlaybackElapsedMs() const;
    // The address a YouTube track loads.
    QUrl playerUrl(const MusicLinkTrack &track) const;

    // Completes when no pass runs and none is pending.
    QCoro::Task<void> settled();

Q_SIGNALS:
    // The binding, the error text or the VK cover changed: the view redraws.
    void surfaceChanged();

private:
    // The state: synchronisation with the coordinator, binding, reporting
    // and the helpers its steps use. The steps below (YouTube, VK Music,
    // Yandex Music) call only these and the transport, never one another.
    void handleStateChange();
    void queueSync(bool force = false);
    QCoro::Task<void> runSyncLoop();
    QCoro::Task<void> sync(bool force);
    QCoro::Task<void> load(MusicLinkRequest request);
    QCoro::Task<void> release(bool invalidateGeneration = true);
    void failActiveRequest(const QString &id, const QString &message);
    void markPlaybackStarted(const QString &id);
    QCoro::Task<void> acceptObservedDuration(QString id, qint64 durationMs);
    QCoro::Task<void> ensureHiddenWebviewBounds();
    void trace(const QString &text);
    bool isBound(const QString &id) const { return _attached && _activeRequestId == id; }
    // Whether a page step of request `id` may go on after a wait: the
    // request is still bound, on `view`, and has not ended or failed. Asked
    // only once the step's lifetime token holds.
    bool pageStepCurrent(const QString &id, const QPointer<MusicLinkWebView> &view) const;
    bool nowPlayingIs(const QString &id, std::optional<MusicLinkProvider> provider = std::nullopt) const;
    void onLoadError(const QString &id, const QString &status);
    void cancelWatchdog();
    void cancelVkEndFallback();
    qint64 nowMs() const { return _clock.now().millis(); }
    QString translated(const QString &key) const;
    QString providerName() const;
    // Applies the coordinator's pause state and volume to whatever plays.
    QCoro::Task<void> applyPlaybackState(bool retry = false);
    QCoro::Task<void> applyVolume(bool retry = false);
    double desiredVolume() const;
    bool coordinatorPaused() const;
    // Runs a script on the view while it shows the request's own page;
    // fails when it does not, before the run or after it (a stranger's page
    // that took the view's place never answers for it).
    QCoro::Task<Json> runOnOwnPage(QPointer<MusicLinkWebView> view, QString script);

    // The limits no page can hold a request past (_limits): every script
    // run within the script limit, the own page as the one page of the
    // request, and the bound after playback started.
    QCoro::Task<Json> runPageScript(QPointer<MusicLinkWebView> view, QString script);
    void onAddressChanged(const QString &id, const QUrl &address);
    void onPageLoaded(const MusicLinkRequest &request, const QPointer<MusicLinkWebView> &view, bool ok);
    // The longest a request plays, pauses left out: its known duration
    // (the track limit when none) and the overrun grace.
    qint64 requestBoundMs() const;
    void armRequestBound(const QString &id);
    void cancelRequestBound();
    QCoro::Task<void> handleRequestBound(QString id);

    // Page messages and the start-up watchdog (the state hands each to its step).
    void handleWebMessage(const QString &text, const QString &subscriptionRequestId);
    void handlePageMessage(const MusicLinkPageMessage &message);
    // A message that acts on the request but did not come from the
    // provider's bridge (the VK bridge, the YouTube bridge or hosted page).
    void traceUnbound(const MusicLinkPageMessage &message, const QString &id);
    void armStartupWatchdog(const MusicLinkRequest &request);
    QCoro::Task<void> handleStartupWatchdog(MusicLinkRequest request);

    // YouTube.
    QCoro::Task<void> prepareYouTubePlayback(QPointer<MusicLinkWebView> view, MusicLinkRequest request);
    QCoro::Task<std::optional<Json>> youtubeSnapshot(QString id);
    void acceptYouTubeSnapshotMetadata(const QString &id, const std::optional<Json> &snapshot);
    bool youtubeDurationIsTrustworthy(const QString &id, qint64 observedMs) const;
    bool youtubeVerificationCurrent(const QString &id, int generation) const;
    bool youtubeEndIsProven(const std::optional<Json> &snapshot) const;
    QCoro::Task<void> handleYouTubeEnded(QString id);
    void finishYouTubeNaturally(const QString &id, const QString &reason);
    QCoro::Task<void> handleYouTubeError(QString id, QString message);
    QCoro::Task<void> stabilizeYouTubePlayingSurface(QString id);

    // VK Music.
    QCoro::Task<void> prepareVkPlayback(QPointer<MusicLinkWebView> view, MusicLinkRequest request);
    QCoro::Task<void> refreshVkMetadata(QPointer<MusicLinkWebView> view, QString id);
    QCoro::Task<std::optional<Json>> vkSnapshot(QString id);
    QCoro::Task<void> kickVkPlayback(QString id);
    void markVkPlaying(const QString &id);
    void scheduleVkEndFallback(const QString &id);
    QCoro::Task<void> verifyVkEndFallback(QString id);
    void finishVkNaturally(const QString &id);
    std::optional<qint64> vkDurationOrTrack() const;
    // A duration from a page snapshot or a track record, kept only when the
    // end fallback may use it: 10 s up to the track limit.
    std::optional<qint64> vkDurationWithinLimit(std::optional<qint64> durationMs) const;

    // Yandex Music.
    QCoro::Task<void> loadYandexPlayback(MusicLinkRequest request, int generation);
    QCoro::Task<void> acceptYandexDuration(QString id, qint64 durationMs);
    QCoro::Task<void> restoreYandexAudioOutput(QPointer<MusicLinkMediaPlayer> player, QString reason, QString id,
                                               bool retry = false);
    QCoro::Task<void> yandexAudioPass(QPointer<MusicLinkMediaPlayer> player, QString reason, QString pass,
                                      QString id);

    // The transport: the pause and volume scripts on the bound page.
    QCoro::Task<void> runPauseScript(QPointer<MusicLinkWebView> view, bool paused);
    QCoro::Task<void> repeatPauseScript(QPointer<MusicLinkWebView> view, bool paused);
    QCoro::Task<void> runVolumeScript(QPointer<MusicLinkWebView> view, QString provider, double volume);

    Clock &_clock;
    MusicLinkPlaybackBackends &_backends;
    Options _options;
    QPointer<MusicRequestCoordinator> _coordinator;
    QPointer<MusicLinkRequestController> _linkRequests;
    QMetaObject::Connection _coordinatorListener;
    bool _attached = false;
    bool _previewVisible = false;

    QPointer<MusicLinkWebView> _webView;
    QPointer<MusicLinkMediaPlayer> _yandexPlayer;
    bool _yandexLoading = false;
    std::optional<QString> _activeRequestId;
    std::optional<QString> _errorText;
    QString _messageSecret;
    QString _vkBridgeSecret;
    MusicLinkOwnPages _ownPages;
    bool _vkPlaying = false;
    bool _vkFinished = false;
    bool _vkGraceKickUsed = false;
    std::optional<qint64> _vkPlaybackAnchorMs;
    qint64 _vkPositionMs = 0;
    std::optional<qint64> _vkDurationMs;
    std::unique_ptr<ScheduledTimer> _vkEndFallbackTimer;
    std::unique_ptr<ScheduledTimer> _startupWatchdog;
    std::unique_ptr<ScheduledTimer> _requestBoundTimer;
    // The first load's preparation ran: later loads of the page prepare again.
    bool _pagePrepared = false;
    // The page answered neither a script nor the probe after it: its release
    // runs no script on it.
    bool _pageNotAnswering = false;
    int _loadGeneration = 0;
    std::optional<double> _appliedVolume;
    std::optional<bool> _appliedPaused;
    bool _playbackStarted = false;
    bool _finished = false;
    std::optional<qint64> _playbackStartedAtMs;
    std::optional<qint64> _pausedAtMs;
    qint64 _pausedTotalMs = 0;
    qint64 _lastPositionMs = 0;
    std::optional<qint64> _observedDurationMs;
    int _ignoredEndCount = 0;
    int _youtubeVerificationGeneration = 0;
    qint64 _youtubeMaxPositionMs = 0;
    std::optional<qint64> _youtubeProofDurationMs;
    bool _syncRunning = false;
    bool _syncPending = false;
    bool _syncForce = false;
    LifetimeGuard _lifetime;
};
