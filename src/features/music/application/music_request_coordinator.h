#pragma once

#include "core/common/clock.h"
#include "core/common/completion.h"
#include "core/common/json.h"
#include "core/common/lifetime_guard.h"
#include "features/music/data/music_request_settings_store.h"
#include "features/music/domain/music_demo_snapshot.h"
#include "features/music/domain/music_request_settings.h"
#include "features/music/domain/spotify_request_settings.h"
#include "features/music/domain/spotify_song_request_status.h"
#include "features/music_links/domain/music_link_request.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class MusicLinkRequestController;
class PlatformUser;
class SpotifySongRequestController;
class UnifiedEvent;
class UnifiedEventBus;

// One queue entry named by the streamer's controls: its request id and its
// provider ("spotify", "youtube", "vk" or "yandex").
struct MusicQueueEntryRef {
    QString id;
    QString provider;
    bool operator==(const MusicQueueEntryRef &) const = default;
};

// The account's one song-request engine. It listens to chat on the event
// bus (request, revoke and skip commands under the shared limits and the
// viewer's policy), owns the shared music request settings, sees the Spotify
// and link request controllers as one queue ordered by sort key and starts
// exactly one managed playback at a time from its head. The streamer's
// controls (pause, volume, mute, manual links, reorder, remove, repeat) and
// the link player's reports act on it; a demo snapshot stands in for all of
// it while demo data is shown.
//
// Chat commands and queue edits run one at a time, in arrival order, on the
// action chain; a skip of what plays bypasses it and takes effect at once.
// Every change is published: `changed()` then `stateChanges()`. A diagnostic
// trace keeps the newest 180 lines. Nothing is published once disposed.
class MusicRequestCoordinator : public QObject {
    Q_OBJECT

public:
    // Whether a viewer may request songs (the viewer's override).
    using PerViewerPolicy = std::function<bool(const PlatformUser &)>;
    static constexpr qsizetype traceLimit = 180;
    static constexpr std::chrono::seconds scheduleInterval{1};
    static constexpr std::chrono::milliseconds volumeSyncDelay{180};
    static constexpr double audibleVolume = 0.0001;
    // Scheduling rounds whose Spotify pause failed before a link starts anyway.
    static constexpr int spotifyPauseRounds = 3;

    // The head of the merged queue.
    struct HeadRef {
        QString provider; // "spotify" or the link provider's name
        QString id;
        qint64 orderKey = 0;
        QString text() const { return provider + QLatin1Char(':') + id; }
        // The reference's text, "-" for none.
        static QString textOf(const std::optional<HeadRef> &head);
    };

    MusicRequestCoordinator(PerViewerPolicy perViewerPolicy, UnifiedEventBus &bus, MusicRequestSettings settings,
                            MusicLinkRequestController &linkRequests, MusicRequestSettingsStore settingsStore,
                            SpotifySongRequestController &spotifyRequests, Clock &clock, QObject *parent = nullptr);
    ~MusicRequestCoordinator() override;

    // Whether developer mode is on (Spotify search requests need it); off
    // when never given.
    void setDeveloperMode(std::function<bool()> developerMode) { _developerMode = std::move(developerMode); }

    // On the first run writes the settings file (a failure is ignored: the
    // next change writes again); copies the shared fields into the Spotify
    // request settings; traces a staged restored queue.
    QCoro::Task<void> initialize(bool firstRun);
    // Stops the timers, publishing and listening. Idempotent.
    void dispose();

    const MusicRequestSettings &settings() const { return _settings; }
    int settingsRevision() const { return _settingsRevision; }
    // Normalizes the settings through their JSON form; unchanged settings do
    // nothing. Otherwise they take effect at once (revision bumped,
    // published), are written, and the shared fields reach the Spotify
    // request settings. Fails with the write's failure; the new settings
    // stay in force.
    QCoro::Task<void> updateSettings(MusicRequestSettings settings);

    // True when the text is the request, revoke or skip command, or begins
    // with one followed by one plain space (trimmed, case ignored; an empty
    // command matches nothing).
    bool isMusicCommandText(const QString &text) const;
    static bool matchesCommand(const QString &text, const QString &command);
    bool allowsRequestsFrom(const PlatformUser &user) const;

    // --- What plays and what waits ------------------------------------------
    bool hasManagedPlayback() const;
    int queuedCount() const;
    // queuedCount plus one per provider with a request playing.
    int pendingCount() const;
    double playbackVolume() const;
    // 0 while muted or at most 0.0001.
    double effectivePlaybackVolume() const;
    bool isMuted() const { return _demoSnapshot ? _demoSnapshot->muted : _muted; }
    bool playbackPaused() const;
    bool canTogglePlayback() const;
    bool spotifyDeviceWarningVisible() const;
    bool restoredQueueStaged() const { return _restoredQueueStaged; }
    std::optional<HeadRef> oldestQueuedRef() const;

    // --- The streamer's controls -------------------------------------------
    QCoro::Task<void> setPlaybackPaused(bool paused, QString source = QStringLiteral("api"));
    QCoro::Task<void> togglePlaybackPause();
    // Not a number gives 1.0; clamped to 0..1; a change below 0.0001 does nothing.
    QCoro::Task<void> setPlaybackVolume(double volume);
    QCoro::Task<void> togglePlaybackMute();
    // Skips what plays at once, or the queued head (on the action chain).
    QCoro::Task<void> skipCurrent(QString actionBy = QStringLiteral("Streamer"));
    // The queue edits run on the action chain; refusals change nothing.
    QCoro::Task<void> queueManualLink(MusicLinkTrack track);
    QCoro::Task<void> reorderQueuedItems(QList<MusicQueueEntryRef> items);
    QCoro::Task<void> removeQueuedItem(QString id, QString provider);
    QCoro::Task<void> repeatItem(QString id, QString provider);
    void dismissSpotifyDeviceWarning();
    void restoreSpotifyDeviceWarning();
    QCoro::Task<bool> adoptSpotifyPlaybackAfterExternalLaunch(QString requestId);
    // Revokes the sender's latest queued request (the more recent of the two providers).
    QCoro::Task<void> revokeLatestFor(UnifiedEvent event);

    // --- The link player's reports -----------------------------------------
    // False (and the request failed as too long) above the shared limit.
    QCoro::Task<bool> linkDurationObserved(QString requestId, qint64 durationMs);
    QCoro::Task<void> linkPlaybackEnded(QString requestId);
    QCoro::Task<void> linkPlaybackFailed(QString requestId, QString message);

    // --- Demo data -----------------------------------------------------------
    // The snapshot replaces the real queue, now playing item, pause, mute
    // and volume in every getter, control and the widget state; publishes.
    void setDemoSnapshot(MusicDemoSnapshot snapshot);
    // Removes the snapshot (nothing when none); when nothing plays and a
    // real queue exists the queue is staged paused; publishes.
    void clearDemoSnapshot();
    const std::optional<MusicDemoSnapshot> &demoSnapshot() const { return _demoSnapshot; }

    // --- Diagnostics -----------------------------------------------------------
    // "hh:mm:ss.zzz message", local time; also printed to the debug log.
    void trace(const QString &message);
    QStringList debugTrace() const { return _trace; }
    void clearDebugTrace();

    // The music queue state map: "linked", "enabled", "nowPlaying",
    // "queue", "history", "queueLength", "spotifyDeviceUnavailable",
    // "spotifyDeviceWarningVisible", "spotifyDeviceError". `limit` cuts the
    // history, and the queue when no `queueVisibleCount` is given.
    Json widgetState(bool includeHistory, bool showRequester, int limit,
                     std::optional<int> queueVisibleCount = std::nullopt) const;

    // Completes when every action queued on the chain so far has finished.
    QCoro::Task<void> actionsSettled() const;

Q_SIGNALS:
    void changed();
    void stateChanges();
    void settingsRevisionChanged(int revision);
    // A viewer's chat link that the resolver refused, with the refusal's
    // words: the streamer is told, as the request never reaches the queue.
    void linkRequestRefused(const QString &reason);

private:
    using Action = std::function<QCoro::Task<void>()>;
    // What a chat message asks of the song requests.
    enum class ChatCommand { none, request, revoke, skip };

    void publish();
    QCoro::Task<void> serialize(Action action);
    void consumeEvent(const UnifiedEvent &event);
    // The command a chat text is under the current settings: a request
    // needs its command, one space and more; none while requests are off.
    ChatCommand chatCommandOf(const QString &text) const;
    QCoro::Task<void> handleChatCommand(UnifiedEvent event);
    QCoro::Task<void> handleLinkRequest(UnifiedEvent event, QString query);
    QCoro::Task<void> handleSpotifyRequest(UnifiedEvent event, QString query);
    bool withinLimits(const UnifiedEvent &event) const;
    bool linkTrackAllowed(const MusicLinkTrack &track) const;
    bool isDuplicateLink(const MusicLinkTrack &track) const;
    QCoro::Task<void> syncLegacySpotifySettings();
    SpotifyRequestSettings legacySpotifySettings() const;
    MusicRequestSettings settingsWithVolume(double volume) const;
    qint64 nextQueueOrderKey() const;
    bool hasSpotifyWaitingHead() const;
    void providerChanged();

    // Scheduling and skips.
    void requestSchedule();
    QCoro::Task<void> drainSchedule();
    QCoro::Task<void> schedule();
    QCoro::Task<bool> pauseSpotifyBestEffort(bool force);
    QCoro::Task<void> cleanupSpotifyIfManagedQueueEnded();
    QCoro::Task<void> skipCurrentUnlocked(QString actionBy);
    QCoro::Task<void> serializedSkip(QString actionBy);
    QCoro::Task<void> skipActiveLinkImmediately(QString actionBy);
    QCoro::Task<void> skipActiveSpotifyImmediately(QString actionBy);
    QCoro::Task<void> finishActiveLinkImmediately(SpotifySongRequestStatus status, QString requestId, std::optional<QString> actionBy,
                                                  std::optional<QString> error);
    QCoro::Task<bool> applySpotifyPlaybackVolume(QString reason, double volume);
    void scheduleSpotifyVolumeSync(double volume);
    QCoro::Task<void> drainSpotifyVolumeSync();
    void cancelPendingSpotifyVolumeSync();
    void skipDemoCurrent(const QString &actionBy);
    QString queueLengths() const;
    // New order keys of a reorder, by provider; none when fewer than two are queued.
    struct QueueOrderKeys {
        QHash<QString, qint64> spotify;
        QHash<QString, qint64> links;
        QStringList names;
    };
    std::optional<QueueOrderKeys> reorderedKeys(const QList<MusicQueueEntryRef> &items) const;
    std::optional<MusicLinkRequest> linkRequestById(const QString &id) const;
    void reorderDemoQueue(const QList<MusicQueueEntryRef> &items);
    void removeDemoItem(const QString &id, const QString &provider);
    void repeatDemoItem(const QString &id, const QString &provider);
    QString playbackIntentLine(bool paused, const QString &source) const;

    Json demoWidgetState(bool includeHistory, bool showRequester, int limit, int queueCount) const;
    Json liveWidgetState(bool includeHistory, bool showRequester, int limit, int queueCount) const;

    PerViewerPolicy _perViewerPolicy;
    UnifiedEventBus &_bus; // the bus chat requests arrive on
    MusicRequestSettings _settings;
    MusicLinkRequestController &_linkRequests;
    MusicRequestSettingsStore _settingsStore;
    SpotifySongRequestController &_spotifyRequests;
    Clock &_clock;
    std::function<bool()> _developerMode;
    QMetaObject::Connection _eventSubscription;
    Completion _actionChain;
    Completion _spotifyVolumeChain;
    std::unique_ptr<ScheduledTimer> _scheduleTimer;
    std::unique_ptr<ScheduledTimer> _volumeSyncTimer;
    std::optional<double> _pendingSpotifyVolume;
    bool _volumeSyncDraining = false;
    bool _scheduleDrainRunning = false;
    bool _scheduleRequested = false;
    bool _scheduleRetryPosted = false;
    int _busyCount = 0;
    bool _managedSpotifyActive = false;
    int _failedSpotifyPauseRounds = 0;
    QString _lastSpotifyPauseError;
    // The pause failure shown after a link started over a sounding Spotify track.
    std::optional<QString> _spotifyPauseError;
    bool _spotifyCleanupRunning = false;
    bool _paused = false;
    bool _muted = false;
    double _lastAudibleVolume = 1.0;
    bool _restoredQueueStaged = false;
    bool _spotifyDeviceWarningDismissed = false;
    int _settingsRevision = 0;
    std::optional<MusicDemoSnapshot> _demoSnapshot;
    QStringList _trace;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
