#include "features/music/application/spotify_song_request_controller.h"

#include "core/common/clock.h"
#include "features/music/data/spotify_prototype_api.h"
#include "features/music/domain/song_request_list.h"

SpotifySongRequestController::SpotifySongRequestController(SpotifyPrototypeApi &api, SpotifyRequestStoredState stored,
                                                           SpotifyRequestStore store, Clock &clock, QObject *parent)
    : QObject(parent), _api(api), _store(std::move(store)), _clock(clock), _settings(std::move(stored.settings))
{
    _requests = songRequestsAfterRestart(stored.history, clock.now());
}

QCoro::Task<void> SpotifySongRequestController::initialize() { co_await persist(); }

QCoro::Task<void> SpotifySongRequestController::updateSettings(SpotifyRequestSettings settings)
{
    const LifetimeToken alive = _lifetime.token();
    _settings = SpotifyRequestSettings::fromJson(settings.toJson());
    co_await persist();
    if (alive.isAlive())
        publish();
}

void SpotifySongRequestController::dispose()
{
    _disposed = true;
    _lifetime.dispose();
}

QList<SpotifySongRequest> SpotifySongRequestController::queue() const { return queuedInOrder(_requests); }

std::optional<SpotifySongRequest> SpotifySongRequestController::oldestQueued() const
{
    return songRequestAt(_requests, queueHeadIndex(_requests));
}

std::optional<SpotifySongRequest> SpotifySongRequestController::nowPlaying() const
{
    return songRequestAt(_requests, lastPlayingIndex(_requests));
}

std::optional<SpotifySongRequest> SpotifySongRequestController::latestQueuedFor(const QString &userKey) const
{
    return songRequestAt(_requests, latestQueuedIndexFor(_requests, userKey));
}

QCoro::Task<bool> SpotifySongRequestController::skipQueued(QString requestId, QString actionBy)
{
    const std::optional<qsizetype> index = indexOfSongRequest(_requests, requestId, SpotifySongRequestStatus::queued);
    if (!index)
        co_return false;
    _requests[*index] = _requests[*index].ended(SpotifySongRequestStatus::skipped, _clock.now(), std::move(actionBy));
    publish();
    QCoro::Task<void> detached = persist();
    co_return true;
}

QCoro::Task<void> SpotifySongRequestController::revoke(QString requestId, QString actionBy)
{
    const std::optional<qsizetype> index = indexOfSongRequest(_requests, requestId, SpotifySongRequestStatus::queued);
    if (!index)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _requests[*index] = _requests[*index].ended(SpotifySongRequestStatus::revoked, _clock.now(), std::move(actionBy));
    co_await persist();
    if (alive.isAlive())
        publish();
}

QCoro::Task<void> SpotifySongRequestController::setQueueOrderKeys(QHash<QString, qint64> keys)
{
    if (!applyQueueOrderKeys(_requests, keys))
        co_return;
    publish();
    QCoro::Task<void> detached = persist();
}

QCoro::Task<bool> SpotifySongRequestController::skipManaged(QString actionBy)
{
    const std::optional<qsizetype> index = lastPlayingIndex(_requests);
    if (!index)
        co_return false;
    _requests[*index] = _requests[*index].ended(SpotifySongRequestStatus::skipped, _clock.now(), std::move(actionBy));
    publish();
    QCoro::Task<void> detached = persist();
    co_return true;
}

QCoro::Task<bool> SpotifySongRequestController::ensureControllableDevice(bool)
{
    co_return isLinked();
}

QCoro::Task<void> SpotifySongRequestController::startNext()
{
    // Starting needs a linked account with a controllable device.
    co_return;
}

QCoro::Task<bool> SpotifySongRequestController::setManagedPlaybackVolume(double)
{
    co_return false;
}

QCoro::Task<void> SpotifySongRequestController::pausePlayback() { co_return; }

QCoro::Task<void> SpotifySongRequestController::persist()
{
    return _store.writeLoggingFailure(_requests, _settings, QStringLiteral("[Spotify] persistence failed:"));
}

void SpotifySongRequestController::publish()
{
    if (!_disposed)
        Q_EMIT changed();
}

#include "moc_spotify_song_request_controller.cpp"
