// The Spotify song request controller's search and queue: requests from chat
// and from the streamer, queued requests ended, their order and the settings.

#include "features/music/application/spotify_song_request_controller.h"

#include "core/common/lumora_exception.h"
#include "core/events/domain/unified_event.h"
#include "features/music/data/spotify_prototype_api.h"
#include "features/music/domain/song_request_list.h"

// --- Requests ------------------------------------------------------------------------

QString SpotifySongRequestController::newRequestId()
{
    // The counter keeps ids apart when two requests fall into the same microsecond: at 1000 with
    // the counter at 7 they become 1000-7 and 1000-8.
    return QString::number(_clock.now().micros()) + QLatin1Char('-') + QString::number(_requestCounter++);
}

// Turns a chat query into a queued request, with the cheap limit checks before the search and the
// track checks after it. Each refusal returns an empty result; only a search that finds nothing
// also publishes an error.
QCoro::Task<std::optional<SpotifySongRequest>> SpotifySongRequestController::enqueueSearch(UnifiedEvent event,
                                                                                           QString query)
{
    int active = 0;
    for (const SpotifySongRequest &request : std::as_const(_requests))
        active += request.isOpen() ? 1 : 0;
    // The limit counts open requests of all viewers. With a limit of 5, a request arriving at 4
    // open ones passes and one arriving at 5 is refused before any search is made.
    if (!isLinked() || active >= _settings.queueLimit())
        co_return std::nullopt;
    const PlatformUser &user = event.user();
    if (openCountOf(_requests, user.key()) >= _settings.perViewerLimit())
        co_return std::nullopt;
    const LifetimeToken alive = _lifetime.token();
    std::optional<SpotifyPrototypeTrack> found;
    QString failure;
    try {
        found = co_await _api.search(query);
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!alive)
        co_return std::nullopt;
    if (!found) {
        _spotifyDeviceError = failure;
        publish();
        co_return std::nullopt;
    }
    if (!_settings.allowExplicit() && found->explicitContent)
        co_return std::nullopt;
    // Widened to 64 bits before multiplying. A limit of 10 minutes gives 600000 ms: a track of
    // exactly that length passes, 600001 is refused, and an unknown length counts as 0 and passes.
    if (found->durationMs.value_or(0) > qint64(_settings.maxTrackMinutes()) * 60 * 1000)
        co_return std::nullopt;
    // Only open requests are compared, so a song whose request has ended can be asked for again. A
    // track without an id cannot be matched and is let through.
    if (!_settings.allowDuplicates() && found->id) {
        for (const SpotifySongRequest &request : std::as_const(_requests)) {
            if (request.isOpen() && request.track().id == found->id)
                co_return std::nullopt;
        }
    }
    SpotifySongRequester requester;
    requester.userKey = user.key();
    requester.displayName = user.displayName().trimmed().isEmpty() ? QStringLiteral("Viewer")
                                                                    : user.displayName().trimmed();
    requester.platform = event.platform();
    requester.avatarUrl = user.avatarUrl();
    const UtcTime now = _clock.now();
    SpotifySongRequest request(newRequestId(), *found, requester, now, SpotifySongRequestStatus::queued);
    _requests.append(request);
    // An accepted request clears the error left by an earlier search or start, so the publish
    // below no longer shows it.
    _spotifyDeviceError.reset();
    co_await persist();
    if (alive)
        publish();
    co_return request;
}

QCoro::Task<std::optional<SpotifySongRequest>> SpotifySongRequestController::enqueueManual(
    SpotifyPrototypeTrack track, std::optional<qint64> queueOrderKey)
{
    // The arguments are captured by value because the serialized step may run after this plain
    // function has returned.
    return serializeResult<std::optional<SpotifySongRequest>>(
        [this, track, queueOrderKey] { return enqueueManualNow(track, queueOrderKey); }, std::nullopt);
}

QCoro::Task<std::optional<SpotifySongRequest>> SpotifySongRequestController::enqueueManualNow(
    SpotifyPrototypeTrack track, std::optional<qint64> queueOrderKey)
{
    // The streamer's own track must pass the explicit and length rules, but the queue limit, the
    // per-viewer limit and the duplicate check are not applied here.
    if (!isLinked() || (track.explicitContent && !_settings.allowExplicit())
        || track.durationMs.value_or(0) > qint64(_settings.maxTrackMinutes()) * 60 * 1000)
        co_return std::nullopt;
    const LifetimeToken alive = _lifetime.token();
    SpotifySongRequester streamer;
    streamer.userKey = QStringLiteral("streamer");
    streamer.displayName = QStringLiteral("Streamer");
    streamer.platform = StreamPlatform::twitch;
    // The optional order key goes into the request at creation. The track is moved from here on,
    // so the checks above have to come first.
    SpotifySongRequest request(newRequestId(), std::move(track), streamer, _clock.now(),
                               SpotifySongRequestStatus::queued, queueOrderKey);
    _requests.append(request);
    _spotifyDeviceError.reset();
    co_await persist();
    if (alive)
        publish();
    co_return request;
}

QCoro::Task<bool> SpotifySongRequestController::skipQueued(QString requestId, QString actionBy)
{
    // Gives back whether a queued request was really ended, while revoke below discards that
    // answer.
    return serializeResult<bool>(
        [this, requestId, actionBy] { return endQueued(requestId, SpotifySongRequestStatus::skipped, actionBy); },
        false);
}

QCoro::Task<void> SpotifySongRequestController::revoke(QString requestId, QString actionBy)
{
    return serialize([this, requestId, actionBy]() -> QCoro::Task<void> {
        co_await endQueued(requestId, SpotifySongRequestStatus::revoked, actionBy);
    });
}

// Shared end of skip and revoke. It finds only requests still queued, so an unknown id or a
// request already playing yields false and changes nothing.
QCoro::Task<bool> SpotifySongRequestController::endQueued(QString requestId, SpotifySongRequestStatus status,
                                                          QString actionBy)
{
    const std::optional<qsizetype> index = indexOfSongRequest(_requests, requestId, SpotifySongRequestStatus::queued);
    if (!index)
        co_return false;
    const LifetimeToken alive = _lifetime.token();
    // The position is used before the first wait, while the list cannot have changed since the
    // lookup.
    _requests[*index] = _requests[*index].ended(status, _clock.now(), std::move(actionBy));
    co_await persist();
    if (alive)
        publish();
    co_return true;
}

QCoro::Task<void> SpotifySongRequestController::setQueueOrderKeys(QHash<QString, qint64> keys)
{
    // Empty keys, or keys that applyQueueOrderKeys reports as changing nothing, cause neither a
    // publish nor a write.
    if (keys.isEmpty() || !applyQueueOrderKeys(_requests, keys))
        co_return;
    publish();
    // Saved without waiting, after the publish, so the new order shows at once and does not depend
    // on the write.
    QCoro::Task<void> detached = persist();
}

QCoro::Task<void> SpotifySongRequestController::updateSettings(SpotifyRequestSettings settings)
{
    const LifetimeToken alive = _lifetime.token();
    // What is kept is what fromJson makes of the settings, not the object passed in. Requests
    // already in the list are not checked again; new limits count for later ones.
    _settings = SpotifyRequestSettings::fromJson(settings.toJson());
    co_await persist();
    if (alive)
        publish();
}
