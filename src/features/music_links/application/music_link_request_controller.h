#pragma once

#include "core/common/lifetime_guard.h"
#include "features/music_links/data/music_link_request_store.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <QCoroTask>

#include <functional>

#include <optional>

class Clock;
class MusicLinkApi;
class UnifiedEvent;

// Holds the link settings and every link request of the account (oldest
// first, whatever its status) and keeps them in their file. It never chooses
// what plays: the coordinator orders starts, finishes, skips and revocations.
// A request that was playing when the program last ended comes back skipped,
// ended now, by "Lumora restart"; initialize() stores that.
//
// Writes go one after another, each with the state of its own call; a failed
// write is logged and does not stop later ones (the list in memory stays
// authoritative).
class MusicLinkRequestController : public QObject {
    Q_OBJECT

public:
    MusicLinkRequestController(MusicLinkApi &api, MusicLinkStoredState stored, MusicLinkRequestStore store,
                               Clock &clock, QObject *parent = nullptr);

    // Writes the file once.
    QCoro::Task<void> initialize();
    // Keeps the settings normalized (through their JSON form), writes the
    // file, then publishes.
    QCoro::Task<void> updateSettings(MusicLinkSettings settings);
    // Marks the controller disposed: it publishes nothing more. Idempotent.
    void dispose();

    const MusicLinkSettings &settings() const { return _settings; }
    // Every request, oldest first, whatever its status.
    const QList<MusicLinkRequest> &requests() const { return _requests; }
    // Every request, newest first.
    QList<MusicLinkRequest> history() const;
    // The queued requests by ascending sort key (equal keys keep list order).
    QList<MusicLinkRequest> queue() const;
    // The first of queue().
    std::optional<MusicLinkRequest> queueHead() const;
    // The last request of the list that is playing.
    std::optional<MusicLinkRequest> nowPlaying() const;
    // The last queued request of the viewer with that key, whatever its order key.
    std::optional<MusicLinkRequest> latestQueuedFor(const QString &userKey) const;
    // The text of the last failed resolution; cleared by a successful one, a
    // new request or a start.
    const std::optional<QString> &lastError() const { return _lastError; }
    MusicLinkApi &api() { return _api; }
    bool isDisposed() const { return _disposed; }

    // Whether Yandex Music tracks can play here: this build can sign their
    // stream links. When not, Yandex Music requests are not taken whatever
    // the stored switch says (each would only fail at its turn).
    void setYandexPlayable(bool playable) { _yandexPlayable = playable; }
    bool yandexPlayable() const { return _yandexPlayable; }
    // The settings in force: the stored ones, with Yandex Music off while
    // its tracks cannot play.
    MusicLinkSettings effectiveSettings() const
    {
        return _yandexPlayable ? _settings : _settings.copyWith({.allowYandex = false});
    }

    bool acceptsUrl(const QString &url) const { return effectiveSettings().acceptsUrl(url); }
    // The track behind a link. A failure is kept as the last error,
    // published, and passed on.
    QCoro::Task<MusicLinkTrack> resolve(QString url);
    // The address the link player opens for a track (MusicLinkApi). A failed
    // Yandex Music address first tells the Yandex Music connection (see
    // setYandexPlaybackFailed) so it re-reads the account, then passes the
    // failure on unchanged.
    QCoro::Task<QString> resolvePlaybackUrl(MusicLinkTrack track);
    // Called, without waiting, when a Yandex Music stream address could not
    // be had (the application points it at the Yandex Music connection's
    // status refresh).
    void setYandexPlaybackFailed(std::function<void()> onFailure) { _yandexPlaybackFailed = std::move(onFailure); }
    // Queues a viewer's request (none when its provider is switched off);
    // publishes after the write.
    QCoro::Task<std::optional<MusicLinkRequest>> enqueueResolved(UnifiedEvent event, MusicLinkTrack track);
    // Queues the streamer's own request with an explicit order key; the
    // caller has checked limits and rules. Publishes after the write.
    QCoro::Task<MusicLinkRequest> enqueueManual(MusicLinkTrack track, qint64 queueOrderKey);
    // queued -> playing, only while nothing plays.
    QCoro::Task<void> start(QString requestId);
    // Ends the playing request with that id; false when none plays.
    QCoro::Task<bool> finishCurrentFor(QString requestId, SpotifySongRequestStatus status,
                                       std::optional<QString> actionBy, std::optional<QString> error);
    // queued -> skipped; false when no queued request has that id.
    QCoro::Task<bool> skipQueued(QString requestId, QString actionBy);
    // queued -> revoked (nothing when none is queued with that id); publishes after the write.
    QCoro::Task<void> revoke(QString requestId, QString actionBy);
    // Gives queued requests named in the map that order key; publishes when
    // anything changed.
    QCoro::Task<void> setQueueOrderKeys(QHash<QString, qint64> keys);
    // What the player learned of the playing request's track (see
    // MusicLinkTrack::withMetadata); nothing when that request is not playing
    // or nothing changed, else the file is written, then published.
    QCoro::Task<void> updateCurrentMetadata(QString requestId, std::optional<qint64> durationMs,
                                            std::optional<QString> title = std::nullopt,
                                            std::optional<QString> author = std::nullopt,
                                            std::optional<QString> artworkUrl = std::nullopt);
    // Completes when every write started so far has ended.
    QCoro::Task<void> idle() const { return _store.idle(); }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> persist();
    void publish();
    QString nextRequestId();

    MusicLinkApi &_api;
    MusicLinkRequestStore _store;
    Clock &_clock;
    MusicLinkSettings _settings;
    QList<MusicLinkRequest> _requests;
    std::optional<QString> _lastError;
    std::function<void()> _yandexPlaybackFailed;
    int _idCounter = 0;
    bool _disposed = false;
    bool _yandexPlayable = true;
    LifetimeGuard _lifetime;
};
