#pragma once

#include "core/common/lifetime_guard.h"
#include "features/music/data/spotify_request_store.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <QCoroTask>

#include <optional>

class Clock;
class SpotifyPrototypeApi;

// Holds the Spotify request settings and the Spotify requests of the
// account (oldest first) and keeps them in their file. A request that was
// playing when the program last ended comes back skipped, ended now, by
// "Lumora restart"; initialize() stores that.
class SpotifySongRequestController : public QObject {
    Q_OBJECT

public:
    SpotifySongRequestController(SpotifyPrototypeApi &api, SpotifyRequestStoredState stored, SpotifyRequestStore store,
                                 Clock &clock, QObject *parent = nullptr);

    // Writes the file once. Fails with the write's failure.
    QCoro::Task<void> initialize();
    // Keeps the settings normalized (through their JSON form), writes the
    // file and publishes. Fails with the write's failure; the new settings
    // stay in force.
    QCoro::Task<void> updateSettings(SpotifyRequestSettings settings);
    // Marks the controller disposed: it publishes nothing more. Idempotent.
    void dispose();

    const SpotifyRequestSettings &settings() const { return _settings; }
    // Every request, oldest first, whatever its status.
    const QList<SpotifySongRequest> &requests() const { return _requests; }
    SpotifyPrototypeApi &api() { return _api; }

    // The queued requests by ascending sort key (equal keys keep list order).
    QList<SpotifySongRequest> queue() const;
    std::optional<SpotifySongRequest> oldestQueued() const;
    // The newest request that is playing.
    std::optional<SpotifySongRequest> nowPlaying() const;
    // The last queued request of the viewer with that key.
    std::optional<SpotifySongRequest> latestQueuedFor(const QString &userKey) const;
    // queued -> skipped; false when no queued request has that id.
    QCoro::Task<bool> skipQueued(QString requestId, QString actionBy);
    // queued -> revoked; nothing when none is queued with that id.
    QCoro::Task<void> revoke(QString requestId, QString actionBy);
    // Gives queued requests named in the map that order key.
    QCoro::Task<void> setQueueOrderKeys(QHash<QString, qint64> keys);
    // Ends the playing request as skipped; false when none plays.
    QCoro::Task<bool> skipManaged(QString actionBy);

    // Playback state the coordinator reads. The Spotify account link (its
    // status, devices and playback) is not kept by this controller yet: the
    // account counts as not linked, so no device can be controlled and a
    // Spotify head waits while links play.
    bool isLinked() const { return false; }
    bool spotifyDeviceUnavailable() const { return true; }
    std::optional<QString> spotifyDeviceError() const { return std::nullopt; }
    bool desktopSessionActive() const { return false; }
    std::optional<QString> desktopRecoveryRequestId() const { return std::nullopt; }
    bool managedPlaybackPaused() const { return false; }
    // False while the account is not linked.
    QCoro::Task<bool> ensureControllableDevice(bool force = false);
    // Starts the oldest queued request on a controllable device; nothing
    // while the account is not linked.
    QCoro::Task<void> startNext();
    // Whether the volume reached Spotify.
    QCoro::Task<bool> setManagedPlaybackVolume(double volume);
    QCoro::Task<void> pausePlayback();
    // Completes when every write started so far has ended.
    QCoro::Task<void> idle() const { return _store.idle(); }
    bool isDisposed() const { return _disposed; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> persist();
    void publish();

    SpotifyPrototypeApi &_api;
    SpotifyRequestStore _store;
    Clock &_clock;
    SpotifyRequestSettings _settings;
    QList<SpotifySongRequest> _requests;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
