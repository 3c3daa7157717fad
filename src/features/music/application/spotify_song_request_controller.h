#pragma once

#include "core/common/clock.h"
#include "core/common/completion.h"
#include "core/common/lifetime_guard.h"
#include "features/music/data/spotify_request_store.h"
#include "features/music/domain/spotify_playback_state.h"
#include "features/music/domain/spotify_prototype_device.h"
#include "features/music/domain/spotify_prototype_play_result.h"
#include "features/music/domain/spotify_prototype_status.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SpotifyDesktopMediaController;
class SpotifyPrototypeApi;
class UnifiedEvent;

// The Spotify song requests of the signed-in account: queue and history in
// one list (oldest first), the link status and last known playback, whether
// a controllable Spotify device is known, and the one request whose playback
// it manages. It starts the oldest queued request on the streamer's device
// through the product API (one retry), checks that the track really plays,
// falls back on the Spotify desktop program when the device sleeps or the
// track stays paused, follows the playback with a 2-second poll to learn
// when the song ended or was replaced, and ends requests on skip, revoke and
// failure. Every change is written to its file (in call order, each write a
// snapshot of its moment) and published.
//
// The coordinator decides when a request starts. Start, skips, revoke, the
// adoption step, pause/resume of the managed playback and manual requests
// run one at a time on the work chain; a step that fails shows its error as
// `spotifyDeviceError`. Publishing emits `changed()` (the listeners) and
// then `changes()` (the change stream); a failed playback poll only emits
// `changed()`. Nothing is published after dispose(), and work in flight
// stops at its next wait.
//
// Its members are defined in one file per job: this header's name for the
// life cycle, poll and views, and `_queue`, `_playback`, `_recovery` and
// `_controls` beside it.
class SpotifySongRequestController : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds pollInterval{2};
    static constexpr std::chrono::seconds deviceProbeSpacing{10};
    static constexpr std::chrono::milliseconds startRetryDelay{900};
    static constexpr std::chrono::milliseconds shortCheckDelay{250};
    static constexpr std::chrono::milliseconds longCheckDelay{450};
    static constexpr int verificationPasses = 10;
    static constexpr int adoptionPolls = 14;
    static constexpr int resumeChecks = 10;
    // The poll counts a managed track as ended near its end from this close.
    static constexpr qint64 nearEndMs = 5000;
    // A managed track replaced after this share of its length counts as played.
    static constexpr double playedRatio = 0.82;

    SpotifySongRequestController(SpotifyPrototypeApi &api, SpotifyDesktopMediaController &desktop,
                                 SpotifyRequestStoredState stored, SpotifyRequestStore store, Clock &clock,
                                 QObject *parent = nullptr);
    ~SpotifySongRequestController() override;

    // Starts the playback poll, asks for the link status without waiting and
    // writes the file (requests rewritten at start-up land at once).
    QCoro::Task<void> initialize();
    // Reads the link status; never fails (a failure shows as the device error).
    QCoro::Task<void> refreshStatus();
    // Cancels the poll and stops publishing. Idempotent.
    void dispose();

    // --- Requests -------------------------------------------------------------
    // A chat text search, within the queue, viewer, explicit, length and
    // duplicate rules; none when refused or when the search failed.
    QCoro::Task<std::optional<SpotifySongRequest>> enqueueSearch(UnifiedEvent event, QString query);
    // The streamer queues a track again (no queue, viewer or duplicate check).
    QCoro::Task<std::optional<SpotifySongRequest>> enqueueManual(SpotifyPrototypeTrack track,
                                                                 std::optional<qint64> queueOrderKey);
    // Starts the oldest queued request when nothing plays.
    QCoro::Task<void> startNext();
    // Pauses Spotify and ends the playing request as skipped. When the pause
    // fails the track keeps sounding: the request keeps playing, the error
    // shows, and the result is false.
    QCoro::Task<bool> skipManaged(QString actionBy);
    // queued -> skipped; false when no queued request has that id.
    QCoro::Task<bool> skipQueued(QString requestId, QString actionBy);
    // queued -> revoked; nothing when none is queued with that id.
    QCoro::Task<void> revoke(QString requestId, QString actionBy);
    // Gives queued requests named in the map that order key.
    QCoro::Task<void> setQueueOrderKeys(QHash<QString, qint64> keys);
    QCoro::Task<void> updateSettings(SpotifyRequestSettings settings);

    // --- Playback -------------------------------------------------------------
    // True when a controllable device is known; probes the status at most
    // every 10 s unless forced.
    QCoro::Task<bool> ensureControllableDevice(bool force = false);
    // After the desktop program was told to play a request's track: true
    // when that request now plays under management.
    QCoro::Task<bool> adoptPlaybackAfterExternalLaunch(QString requestId);
    QCoro::Task<bool> pauseManagedPlayback();
    QCoro::Task<bool> resumeManagedPlayback();
    // The product API's pause and nothing else; fails with its error.
    QCoro::Task<void> pausePlayback();
    // Through the service, else the desktop program; true when applied.
    QCoro::Task<bool> setManagedPlaybackVolume(double volume);

    // --- Account ----------------------------------------------------------------
    QCoro::Task<SpotifyPrototypePlayResult> testPlay(QString query);
    QCoro::Task<QUrl> beginLink();
    QCoro::Task<void> unlink();

    // --- Views ------------------------------------------------------------------
    const SpotifyRequestSettings &settings() const { return _settings; }
    // Every request, oldest first, whatever its status.
    const QList<SpotifySongRequest> &requests() const { return _requests; }
    // Every request, newest first.
    QList<SpotifySongRequest> history() const;
    // The queued requests by ascending sort key (equal keys keep list order).
    QList<SpotifySongRequest> queue() const;
    std::optional<SpotifySongRequest> oldestQueued() const;
    // The newest request that is playing (the managed one).
    std::optional<SpotifySongRequest> nowPlaying() const;
    std::optional<SpotifySongRequest> latestQueuedFor(const QString &userKey) const;

    const std::optional<SpotifyPrototypeStatus> &status() const { return _status; }
    bool isLinked() const { return _status && _status->linked; }
    const std::optional<SpotifyPlaybackState> &playback() const { return _playback; }
    const std::optional<SpotifyPrototypeDevice> &lastKnownDevice() const { return _lastKnownDevice; }
    const std::optional<QString> &spotifyDeviceError() const { return _spotifyDeviceError; }
    bool spotifyDeviceUnavailable() const { return _spotifyDeviceUnavailable; }
    bool desktopSessionActive() const { return _desktopSessionActive; }
    const std::optional<QString> &desktopRecoveryRequestId() const { return _desktopRecoveryRequestId; }
    std::optional<UtcTime> nextDeviceProbeAt() const { return _nextDeviceProbeAt; }
    qint64 maxProgressMs() const { return _maxProgressMs; }
    // A request plays, the playback shows its track and is not playing.
    bool managedPlaybackPaused() const;
    bool isDisposed() const { return _disposed; }

    // Completes when every step queued on the work chain so far has ended.
    QCoro::Task<void> workSettled() const;
    // Completes when every write started so far has ended.
    QCoro::Task<void> idle() const { return _store.idle(); }

Q_SIGNALS:
    // The listeners: every publish, and a failed playback poll.
    void changed();
    // The change stream: one event per publish.
    void changes();

private:
    template <typename T>
    QCoro::Task<T> serializeResult(std::function<QCoro::Task<T>()> work, T disposedResult);
    QCoro::Task<void> serialize(std::function<QCoro::Task<void>()> work);
    QCoro::Task<void> persist();
    void publish();
    void notifyListeners();
    void log(const QString &line) const;

    QCoro::Task<void> pollPlaybackIfIdle();
    QCoro::Task<void> pollPlayback();
    QCoro::Task<void> startNextIfNeeded();
    QCoro::Task<SpotifyPrototypeDevice> playTrackWithRetry(SpotifySongRequest request);
    QCoro::Task<std::optional<SpotifyPlaybackState>> ensureTrackActuallyPlaying(
        SpotifyPrototypeTrack track, std::optional<SpotifyPrototypeDevice> fallbackDevice,
        std::optional<SpotifyPlaybackState> initialPlayback);
    QCoro::Task<bool> reissueStart(SpotifyPrototypeTrack track, QString okLine, QString failedLine);
    QCoro::Task<void> recoverQueuedTrackViaDesktop(SpotifySongRequest request);
    QCoro::Task<bool> adoptPlayingState(QString requestId, SpotifyPlaybackState state);
    QCoro::Task<bool> skipManagedNow(QString actionBy);
    QCoro::Task<bool> pauseManagedNow();
    QCoro::Task<bool> resumeManagedNow();
    QCoro::Task<std::optional<SpotifySongRequest>> enqueueManualNow(SpotifyPrototypeTrack track,
                                                                    std::optional<qint64> queueOrderKey);
    QCoro::Task<bool> endQueued(QString requestId, SpotifySongRequestStatus status, QString actionBy);

    void finishCurrent(SpotifySongRequestStatus status, std::optional<QString> actionBy = std::nullopt);
    void takeManagedPlayback(const SpotifyPlaybackState &playing, qint64 maxProgressMs);
    // A pause or resume of the managed track failed: shown as the device error; false.
    bool failManagedCommand(const QString &error, const QString &logLine);
    void setManagedPlaybackPaused();
    void rememberDevice(const std::optional<SpotifyPrototypeDevice> &device);
    void scheduleDeviceProbe();
    QString newRequestId();
    bool isNoControllableDeviceError(const QString &text) const;
    static bool isTrack(const SpotifyPrototypeTrack &track, const std::optional<SpotifyPlaybackState> &playback);
    static bool hasControllableDevice(const std::optional<SpotifyPrototypeStatus> &status);

    SpotifyPrototypeApi &_api;
    SpotifyDesktopMediaController &_desktop;
    SpotifyRequestStore _store;
    Clock &_clock;
    SpotifyRequestSettings _settings;
    QList<SpotifySongRequest> _requests;
    std::unique_ptr<ScheduledTimer> _pollTimer;
    Completion _workChain;
    std::optional<SpotifyPrototypeStatus> _status;
    std::optional<SpotifyPlaybackState> _playback;
    std::optional<SpotifyPrototypeDevice> _lastKnownDevice;
    std::optional<QString> _spotifyDeviceError;
    qint64 _requestCounter = 0;
    qint64 _maxProgressMs = 0;
    int _endPausePolls = 0;
    bool _managedTrackSeen = false;
    bool _pollInFlight = false;
    std::optional<UtcTime> _nextDeviceProbeAt;
    bool _spotifyDeviceUnavailable = false;
    bool _desktopSessionActive = false;
    std::optional<QString> _desktopRecoveryRequestId;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
