/*
 * Keeps the link requests in one in-memory list and moves them through their statuses by replacing
 * the element in place. Changes take effect in memory before any wait, and an index found in the
 * list is not used after one, because other calls may alter the list meanwhile. Starting,
 * finishing, skipping and reordering publish at once and leave the write running; queueing,
 * revoking, metadata and settings changes wait for the write and then publish if the controller is
 * still alive.
 */
#include "features/music_links/application/music_link_request_controller.h"

#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "core/events/domain/unified_event.h"
#include "features/music/domain/song_request_list.h"
#include "features/music_links/data/music_link_api.h"

#include <algorithm>

MusicLinkRequestController::MusicLinkRequestController(MusicLinkApi &api, MusicLinkStoredState stored,
                                                       MusicLinkRequestStore store, Clock &clock, QObject *parent)
    : QObject(parent), _api(api), _store(std::move(store)), _clock(clock), _settings(std::move(stored.settings))
{
    // Only stored.settings was moved from above, so stored.history is still intact here.
    _requests = songRequestsAfterRestart(stored.history, clock.now());
}

QCoro::Task<void> MusicLinkRequestController::initialize() { co_await persist(); }

QCoro::Task<void> MusicLinkRequestController::updateSettings(MusicLinkSettings settings)
{
    // The token is taken before the wait because afterwards this object may be gone; the local
    // token can still be asked, a member could not.
    const LifetimeToken alive = _lifetime.token();
    _settings = MusicLinkSettings::fromJson(settings.toJson());
    co_await persist();
    if (alive.isAlive())
        publish();
}

// Two switches: _disposed silences publish(), and ending the lifetime makes coroutines resuming
// from a wait skip their remaining work on this object.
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

QList<MusicLinkRequest> MusicLinkRequestController::queue() const { return queuedInOrder(_requests); }

std::optional<MusicLinkRequest> MusicLinkRequestController::queueHead() const
{
    return songRequestAt(_requests, queueHeadIndex(_requests));
}

std::optional<MusicLinkRequest> MusicLinkRequestController::nowPlaying() const
{
    return songRequestAt(_requests, lastPlayingIndex(_requests));
}

std::optional<MusicLinkRequest> MusicLinkRequestController::latestQueuedFor(const QString &userKey) const
{
    return songRequestAt(_requests, latestQueuedIndexFor(_requests, userKey));
}

// Only the error text and the signal depend on the controller being alive; the track or the
// exception reaches the caller either way. A success clears the error without publishing.
QCoro::Task<MusicLinkTrack> MusicLinkRequestController::resolve(QString url)
{
    const LifetimeToken alive = _lifetime.token();
    try {
        MusicLinkTrack track = co_await _api.resolve(url);
        if (alive.isAlive())
            _lastError.reset();
        co_return track;
    } catch (const std::exception &error) {
        if (alive.isAlive()) {
            _lastError = exceptionText(error);
            publish();
        }
        throw;
    }
}

QCoro::Task<QString> MusicLinkRequestController::resolvePlaybackUrl(MusicLinkTrack track)
{
    const LifetimeToken alive = _lifetime.token();
    // Read before the track is moved into the API call, since its contents cannot be relied on
    // afterwards.
    const bool yandex = track.provider == MusicLinkProvider::yandex;
    std::exception_ptr failure;
    try {
        co_return co_await _api.resolvePlaybackUrl(std::move(track));
    } catch (...) {
        failure = std::current_exception();
    }
    // The lifetime is checked before the member callback is read, and an unset callback is skipped
    // because calling an empty std::function throws.
    if (yandex && alive.isAlive() && _yandexPlaybackFailed)
        _yandexPlaybackFailed();
    std::rethrow_exception(failure);
}

namespace {

// Who sent a chat request: a blank display name reads "Viewer".
SpotifySongRequester requesterOf(const UnifiedEvent &event)
{
    const PlatformUser &sender = event.user();
    SpotifySongRequester requester{sender.key(), sender.displayName().trimmed(), event.platform(), sender.avatarUrl()};
    if (requester.displayName.isEmpty())
        requester.displayName = QStringLiteral("Viewer");
    return requester;
}

} // namespace

// A provider that is switched off returns nullopt before anything changes. Otherwise the request
// joins the list before the write, so queue() already shows it while the file is being written.
QCoro::Task<std::optional<MusicLinkRequest>> MusicLinkRequestController::enqueueResolved(UnifiedEvent event,
                                                                                         MusicLinkTrack track)
{
    if (!effectiveSettings().allowsProvider(track.provider))
        co_return std::nullopt;
    const LifetimeToken alive = _lifetime.token();
    const SpotifySongRequester requester = requesterOf(event);
    MusicLinkRequest request(nextRequestId(), std::move(track), requester, _clock.now(),
                             SpotifySongRequestStatus::queued);
    _requests.append(request);
    _lastError.reset();
    co_await persist();
    if (alive.isAlive())
        publish();
    // This is the copy made at queueing time; the one in the list may have started or ended during
    // the write.
    co_return request;
}

// Does not consult the provider switches, unlike enqueueResolved. The requester is a fixed
// identity with the key "streamer", not a chat user.
QCoro::Task<MusicLinkRequest> MusicLinkRequestController::enqueueManual(MusicLinkTrack track, qint64 queueOrderKey)
{
    const LifetimeToken alive = _lifetime.token();
    SpotifySongRequester streamer{QStringLiteral("streamer"), QStringLiteral("Streamer"), StreamPlatform::twitch,
                                  std::nullopt};
    MusicLinkRequest request(nextRequestId(), std::move(track), std::move(streamer), _clock.now(),
                             SpotifySongRequestStatus::queued, queueOrderKey);
    _requests.append(request);
    co_await persist();
    if (alive.isAlive())
        publish();
    co_return request;
}

// There is no wait between the nowPlaying() test and the status change, so two calls on the same
// event loop cannot both start a request.
QCoro::Task<void> MusicLinkRequestController::start(QString requestId)
{
    if (nowPlaying())
        co_return;
    const std::optional<qsizetype> index = indexOfSongRequest(_requests, requestId, SpotifySongRequestStatus::queued);
    if (!index)
        co_return;
    _requests[*index] = _requests[*index].started(_clock.now());
    _lastError.reset();
    publish();
    QCoro::Task<void> detached = persist();
}

// Matches only a request whose status is playing, so finishing one that has already ended returns
// false and leaves its first outcome untouched.
QCoro::Task<bool> MusicLinkRequestController::finishCurrentFor(QString requestId, SpotifySongRequestStatus status,
                                                               std::optional<QString> actionBy,
                                                               std::optional<QString> error)
{
    const std::optional<qsizetype> index = indexOfSongRequest(_requests, requestId, SpotifySongRequestStatus::playing);
    if (!index)
        co_return false;
    _requests[*index] = _requests[*index].ended(status, _clock.now(), std::move(actionBy), std::move(error));
    publish();
    QCoro::Task<void> detached = persist();
    co_return true;
}

// A request that began playing in the meantime no longer matches as queued and is left alone.
QCoro::Task<bool> MusicLinkRequestController::skipQueued(QString requestId, QString actionBy)
{
    const std::optional<qsizetype> index = indexOfSongRequest(_requests, requestId, SpotifySongRequestStatus::queued);
    if (!index)
        co_return false;
    _requests[*index] = _requests[*index].ended(SpotifySongRequestStatus::skipped, _clock.now(), std::move(actionBy));
    publish();
    QCoro::Task<void> detached = persist();
    co_return true;
}

QCoro::Task<void> MusicLinkRequestController::revoke(QString requestId, QString actionBy)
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

QCoro::Task<void> MusicLinkRequestController::updateCurrentMetadata(QString requestId, std::optional<qint64> durationMs,
                                                                   std::optional<QString> title,
                                                                   std::optional<QString> author,
                                                                   std::optional<QString> artworkUrl)
{
    const std::optional<qsizetype> index = indexOfSongRequest(_requests, requestId, SpotifySongRequestStatus::playing);
    if (!index)
        co_return;
    // A reference into the list, valid only until the element is replaced below. The new track is
    // therefore built and compared as a separate value first.
    const MusicLinkTrack &current = _requests[*index].track();
    MusicLinkTrack updated = current.withMetadata(durationMs, title, author, artworkUrl);
    // Players may report the same metadata repeatedly; stopping here spares a file write and a
    // signal each time.
    if (updated.hasSameMetadata(current))
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _requests[*index] = _requests[*index].withTrack(std::move(updated));
    co_await persist();
    if (alive.isAlive())
        publish();
}

QCoro::Task<void> MusicLinkRequestController::setQueueOrderKeys(QHash<QString, qint64> keys)
{
    if (!applyQueueOrderKeys(_requests, keys))
        co_return;
    publish();
    QCoro::Task<void> detached = persist();
}

// Hands back the store's task directly. It passes the stored settings rather than the effective
// ones, so the user's Yandex Music choice survives in the file while such tracks cannot play.
QCoro::Task<void> MusicLinkRequestController::persist()
{
    return _store.writeLoggingFailure(_requests, _settings, QStringLiteral("[DazuzOror][Links] "));
}

void MusicLinkRequestController::publish()
{
    if (!_disposed)
        Q_EMIT changed();
}

QString MusicLinkRequestController::nextRequestId()
{
    // The counter separates ids made within the same microsecond, for example link-5000-0 and
    // link-5000-1. It starts at 0 again with each controller, so the time part keeps ids from
    // different runs apart.
    return QStringLiteral("link-%1-%2").arg(_clock.now().micros()).arg(_idCounter++);
}

#include "moc_music_link_request_controller.cpp"
