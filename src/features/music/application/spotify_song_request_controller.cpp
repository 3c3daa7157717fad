#include "features/music/application/spotify_song_request_controller.h"

#include "core/common/clock.h"
#include "features/music/data/spotify_prototype_api.h"

SpotifySongRequestController::SpotifySongRequestController(SpotifyPrototypeApi &api, SpotifyRequestStoredState stored,
                                                           SpotifyRequestStore store, Clock &clock, QObject *parent)
    : QObject(parent), _api(api), _store(std::move(store)), _settings(std::move(stored.settings))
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

QCoro::Task<void> SpotifySongRequestController::persist()
{
    // A snapshot taken now: later changes do not leak into this write.
    return _store.write(_requests, _settings);
}

void SpotifySongRequestController::publish()
{
    if (!_disposed)
        Q_EMIT changed();
}

#include "moc_spotify_song_request_controller.cpp"
