#include "features/music_links/application/music_link_request_controller.h"

#include "core/common/clock.h"
#include "features/music_links/data/music_link_api.h"

#include <algorithm>

MusicLinkRequestController::MusicLinkRequestController(MusicLinkApi &api, MusicLinkStoredState stored,
                                                       MusicLinkRequestStore store, Clock &clock, QObject *parent)
    : QObject(parent), _api(api), _store(std::move(store)), _settings(std::move(stored.settings))
{
    _requests = songRequestsAfterRestart(stored.history, clock.now());
}

QCoro::Task<void> MusicLinkRequestController::initialize() { co_await persist(); }

QCoro::Task<void> MusicLinkRequestController::updateSettings(MusicLinkSettings settings)
{
    const LifetimeToken alive = _lifetime.token();
    _settings = MusicLinkSettings::fromJson(settings.toJson());
    co_await persist();
    if (alive.isAlive())
        publish();
}

void MusicLinkRequestController::dispose()
{
    _disposed = true;
    _lifetime.dispose();
}

QList<MusicLinkRequest> MusicLinkRequestController::history() const
{
    QList<MusicLinkRequest> newestFirst = _requests;
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
}

QCoro::Task<void> MusicLinkRequestController::persist()
{
    // A snapshot taken now: later changes do not leak into this write.
    return _store.write(MusicLinkStoredState{_settings, _requests});
}

void MusicLinkRequestController::publish()
{
    if (!_disposed)
        Q_EMIT changed();
}

#include "moc_music_link_request_controller.cpp"
