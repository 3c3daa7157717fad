#pragma once

#include "core/common/lifetime_guard.h"
#include "features/music/data/spotify_request_store.h"

#include <QList>
#include <QObject>

#include <QCoroTask>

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
    bool isDisposed() const { return _disposed; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> persist();
    void publish();

    SpotifyPrototypeApi &_api;
    SpotifyRequestStore _store;
    SpotifyRequestSettings _settings;
    QList<SpotifySongRequest> _requests;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
