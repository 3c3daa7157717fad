#pragma once

#include "core/common/json.h"
#include "core/common/lifetime_guard.h"
#include "features/music/data/music_request_settings_store.h"
#include "features/music/domain/music_demo_snapshot.h"
#include "features/music/domain/music_request_settings.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class MusicLinkRequestController;
class PlatformUser;
class SpotifySongRequestController;
class UnifiedEventBus;

// The account's one view of song requests across providers: the shared
// music request settings (with their file and revision counter), the merged
// queue of the Spotify and link request controllers, the pause state, the
// demo snapshot that stands in for all of it while demo data is shown, and
// the music queue widget state built from that.
//
// Every change is published: `changed()` for the application's listeners,
// then `stateChanges()` for the widget runtime. Nothing is published once
// disposed.
class MusicRequestCoordinator : public QObject {
    Q_OBJECT

public:
    // Whether a viewer may request songs (the viewer's override).
    using PerViewerPolicy = std::function<bool(const PlatformUser &)>;

    MusicRequestCoordinator(PerViewerPolicy perViewerPolicy, UnifiedEventBus &bus, MusicRequestSettings settings,
                            MusicLinkRequestController &linkRequests, MusicRequestSettingsStore settingsStore,
                            SpotifySongRequestController &spotifyRequests, QObject *parent = nullptr);

    // On the first run writes the settings file (a failure is ignored: the
    // next change writes again). A restored queue that is not playing is
    // staged paused, so nothing starts until the streamer resumes.
    QCoro::Task<void> initialize(bool firstRun);
    // Stops publishing and listening. Idempotent.
    void dispose();

    const MusicRequestSettings &settings() const { return _settings; }
    int settingsRevision() const { return _settingsRevision; }
    // Replaces the settings (normalized through their JSON form) unless they
    // are unchanged, bumps the revision, publishes, writes the file and,
    // when one of the shared fields changed, the Spotify request settings.
    // Fails with a write's failure; the new settings stay in force.
    QCoro::Task<void> updateSettings(MusicRequestSettings settings);

    // True when the text, trimmed and in lower case, is the request, revoke
    // or skip command (trimmed, lower case, not empty) or begins with one
    // followed by white space.
    bool isMusicCommandText(const QString &text) const;
    bool allowsRequestsFrom(const PlatformUser &user) const;

    // True while a request plays, or the demo snapshot has a now-playing item.
    bool hasManagedPlayback() const;
    // The shown pause state (the demo snapshot's while one is installed).
    bool playbackPaused() const;
    QCoro::Task<void> setPlaybackPaused(bool paused);
    QCoro::Task<void> togglePlaybackPause();
    // Queued requests of both providers (the demo snapshot's queue while installed).
    int queuedCount() const;

    // The snapshot replaces the real queue, now playing item, pause, mute
    // and volume in every getter and in the widget state; publishes.
    void setDemoSnapshot(MusicDemoSnapshot snapshot);
    // Removes the snapshot (nothing when none); when nothing plays and a
    // real queue exists the queue is staged paused; publishes.
    void clearDemoSnapshot();
    const std::optional<MusicDemoSnapshot> &demoSnapshot() const { return _demoSnapshot; }

    // The music queue state map: "linked", "enabled", "nowPlaying",
    // "queue", "history", "queueLength", "spotifyDeviceUnavailable",
    // "spotifyDeviceWarningVisible", "spotifyDeviceError". `limit` cuts the
    // history, and the queue when no `queueVisibleCount` is given.
    Json widgetState(bool includeHistory, bool showRequester, int limit,
                     std::optional<int> queueVisibleCount = std::nullopt) const;

Q_SIGNALS:
    void changed();
    void stateChanges();
    void settingsRevisionChanged(int revision);

private:
    void publish();
    Json demoWidgetState(bool includeHistory, bool showRequester, int limit, int queueCount) const;
    Json liveWidgetState(bool includeHistory, bool showRequester, int limit, int queueCount) const;

    PerViewerPolicy _perViewerPolicy;
    UnifiedEventBus &_bus; // the bus chat requests arrive on
    MusicRequestSettings _settings;
    MusicLinkRequestController &_linkRequests;
    MusicRequestSettingsStore _settingsStore;
    SpotifySongRequestController &_spotifyRequests;
    int _settingsRevision = 0;
    std::optional<MusicDemoSnapshot> _demoSnapshot;
    bool _paused = false;
    bool _restoredQueueStaged = false;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
