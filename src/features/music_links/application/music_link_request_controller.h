#pragma once

#include "core/common/lifetime_guard.h"
#include "features/music_links/data/music_link_request_store.h"

#include <QList>
#include <QObject>

#include <QCoroTask>

class Clock;
class MusicLinkApi;

// Holds the link settings and the link requests of the account (oldest
// first) and keeps them in their file. A request that was playing when the
// program last ended comes back skipped, ended now, by "Lumora restart";
// initialize() stores that.
class MusicLinkRequestController : public QObject {
    Q_OBJECT

public:
    MusicLinkRequestController(MusicLinkApi &api, MusicLinkStoredState stored, MusicLinkRequestStore store,
                               Clock &clock, QObject *parent = nullptr);

    // Writes the file once. Fails with the write's failure.
    QCoro::Task<void> initialize();
    // Keeps the settings normalized (through their JSON form), writes the
    // file, then publishes. Fails with the write's failure; the new settings
    // stay in force.
    QCoro::Task<void> updateSettings(MusicLinkSettings settings);
    // Marks the controller disposed: it publishes nothing more. Idempotent.
    void dispose();

    const MusicLinkSettings &settings() const { return _settings; }
    // Every request, oldest first, whatever its status.
    const QList<MusicLinkRequest> &requests() const { return _requests; }
    // Every request, newest first.
    QList<MusicLinkRequest> history() const;
    MusicLinkApi &api() { return _api; }
    bool isDisposed() const { return _disposed; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> persist();
    void publish();

    MusicLinkApi &_api;
    MusicLinkRequestStore _store;
    MusicLinkSettings _settings;
    QList<MusicLinkRequest> _requests;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
