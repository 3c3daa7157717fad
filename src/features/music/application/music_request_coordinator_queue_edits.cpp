/*
 * Applies the streamer's changes to the music queue, either on the two request controllers or, for
 * reorder, remove and repeat, on a demo snapshot when one is set. The public edits hand a
 * coroutine body to serialize, and their checks run inside that body, not at the time of the call.
 * Spotify and link requests sit in separate lists that share one numeric order key, so a new place
 * in the queue is a new key. Demo edits change the snapshot's JSON entries directly and publish at
 * once.
 */
#include "features/music/application/music_request_coordinator.h"

#include "features/music/application/spotify_song_request_controller.h"
#include "features/music_links/application/music_link_request_controller.h"

#include <algorithm>
#include <limits>

// Queue edits of the streamer (manual links, reorder, remove, repeat) and the
// demo data.

namespace {

// A value that is not a string is returned as its JSON text, so it can still be compared with a
// string id. A missing key or a non-object gives an empty string.
QString playbackItemText(const Json &item, const char *key)
{
    // The contains check must come first, because reading a missing key from a const Json object
    // is undefined.
    if (!item.is_object() || !item.contains(key))
        return {};
    const Json &value = item[key];
    return value.is_string() ? fromJsonString(value.get_ref<const std::string &>())
                             : QString::fromStdString(dumpJson(value));
}

// The id alone does not decide a match: the same id under another provider is a different entry.
bool playbackItemIs(const Json &item, const QString &id, const QString &provider)
{
    return playbackItemText(item, "id") == id && playbackItemText(item, "provider") == provider;
}

} // namespace

// --- Queue edits ----------------------------------------------------------------------

QCoro::Task<void> MusicRequestCoordinator::queueManualLink(MusicLinkTrack track)
{
    // The body captures the track by value, since this function is not a coroutine itself and its
    // parameter is gone once it returns.
    return serialize([this, track]() -> QCoro::Task<void> {
        // A refused track ends quietly. With a limit of 10, ten pending requests already block the
        // next one.
        if (pendingCount() >= _settings.queueLimit() || !linkTrackAllowed(track) || isDuplicateLink(track))
            co_return;
        // Taken before the suspension, so that the code after it can tell whether the coordinator
        // still exists before it touches members.
        const LifetimeToken alive = _lifetime.token();
        co_await _linkRequests.enqueueManual(track, nextQueueOrderKey());
        if (alive)
            requestSchedule();
    });
}

QCoro::Task<void> MusicRequestCoordinator::reorderQueuedItems(QList<MusicQueueEntryRef> items)
{
    return serialize([this, items]() -> QCoro::Task<void> {
        if (items.size() < 2)
            co_return;
        if (_demoSnapshot) {
            reorderDemoQueue(items);
            co_return;
        }
        // No value means that fewer than two of the rows are still queued, and then nothing is
        // written or published.
        const std::optional<QueueOrderKeys> keys = reorderedKeys(items);
        if (!keys)
            co_return;
        const LifetimeToken alive = _lifetime.token();
        co_await _spotifyRequests.setQueueOrderKeys(keys->spotify);
        co_await _linkRequests.setQueueOrderKeys(keys->links);
        if (!alive)
            co_return;
        trace(QStringLiteral("queue reordered ") + keys->names.join(QStringLiteral(" -> ")));
        publish();
    });
}

// Moves the named entries to the front in the given order and leaves the others behind them in
// their old order. With a queue of A B C D and the items C, A, the rest shrinks to B D and the
// result is C A B D. A ref that matches nothing is skipped.
void MusicRequestCoordinator::reorderDemoQueue(const QList<MusicQueueEntryRef> &items)
{
    QList<Json> reordered;
    QList<Json> rest = _demoSnapshot->queue;
    for (const MusicQueueEntryRef &item : items) {
        const auto found = std::find_if(rest.begin(), rest.end(), [&](const Json &entry) {
            return playbackItemIs(entry, item.id, item.provider);
        });
        if (found != rest.end()) {
            // The entry is copied before the erase, because the iterator points into the list it
            // is erased from.
            reordered.append(*found);
            rest.erase(found);
        }
    }
    _demoSnapshot->queue = reordered + rest;
    publish();
}

// Hands out consecutive keys that start at the smallest key the rows hold now. If rows with the
// keys 10, 20 and 30 arrive as 30, 10, 20 while something plays, they get 10, 11 and 12 in that
// order. Queued requests that are not among the rows keep their keys.
std::optional<MusicRequestCoordinator::QueueOrderKeys>
MusicRequestCoordinator::reorderedKeys(const QList<MusicQueueEntryRef> &items) const
{
    // The provider is part of the hash key, so equal ids of two providers stay apart.
    QHash<QString, qint64> current;
    for (const SpotifySongRequest &request : _spotifyRequests.queue())
        current.insert(QStringLiteral("spotify:") + request.id(), request.sortKey());
    for (const MusicLinkRequest &request : _linkRequests.queue())
        current.insert(toName(request.track().provider) + QLatin1Char(':') + request.id(), request.sortKey());
    // Drops rows that left the queue since the caller built its list, and repeated rows, which
    // would otherwise use up a key twice.
    QList<MusicQueueEntryRef> kept;
    for (const MusicQueueEntryRef &item : items) {
        if (current.contains(item.provider + QLatin1Char(':') + item.id) && !kept.contains(item))
            kept.append(item);
    }
    if (kept.size() < 2)
        return std::nullopt;
    qint64 base = std::numeric_limits<qint64>::max();
    for (const MusicQueueEntryRef &item : kept)
        base = std::min(base, current.value(item.provider + QLatin1Char(':') + item.id));
    // A head that waits to start is shown as now playing, not among the
    // reordered rows: it stays in front of them.
    if (!hasManagedPlayback()) {
        // For a head outside the rows with key 25 and a base of 20, the base becomes 26, so the
        // rows sort behind it.
        if (const std::optional<HeadRef> head = oldestQueuedRef(); head && head->orderKey >= base)
            base = head->orderKey + 1;
    }
    QueueOrderKeys keys;
    // One counter runs across both providers, which keeps mixed rows interleaved. With base 10, a
    // Spotify row, a link row and another Spotify row give Spotify the keys 10 and 12 and links
    // the key 11.
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (kept[i].provider == QStringLiteral("spotify"))
            keys.spotify.insert(kept[i].id, base + i);
        else
            keys.links.insert(kept[i].id, base + i);
        keys.names.append(kept[i].provider + QLatin1Char(':') + kept[i].id);
    }
    return keys;
}

QCoro::Task<void> MusicRequestCoordinator::removeQueuedItem(QString id, QString provider)
{
    return serialize([this, id, provider]() -> QCoro::Task<void> {
        if (_demoSnapshot) {
            removeDemoItem(id, provider);
            co_return;
        }
        const LifetimeToken alive = _lifetime.token();
        if (provider == QStringLiteral("spotify"))
            co_await _spotifyRequests.revoke(id, QStringLiteral("Streamer"));
        else
            co_await _linkRequests.revoke(id, QStringLiteral("Streamer"));
        // The removed request may have been the head that was about to start, so the next one has
        // to be scheduled. While managed playback runs there is no need for that.
        if (alive && !hasManagedPlayback() && queuedCount() > 0)
            requestSchedule();
    });
}

// Drops every entry that matches, and publishes even if none did.
void MusicRequestCoordinator::removeDemoItem(const QString &id, const QString &provider)
{
    _demoSnapshot->queue.removeIf([&](const Json &entry) { return playbackItemIs(entry, id, provider); });
    publish();
}

QCoro::Task<void> MusicRequestCoordinator::repeatItem(QString id, QString provider)
{
    return serialize([this, id, provider]() -> QCoro::Task<void> {
        if (_demoSnapshot) {
            repeatDemoItem(id, provider);
            co_return;
        }
        // The limit applies to live repeats; the demo branch has already returned. Unlike
        // queueManualLink, a repeat is not checked for duplicates, as it is one by intent.
        if (pendingCount() >= _settings.queueLimit())
            co_return;
        const LifetimeToken alive = _lifetime.token();
        if (provider == QStringLiteral("spotify")) {
            const QList<SpotifySongRequest> &requests = _spotifyRequests.requests();
            // A copy, not a reference into the controller's list, so it stays valid while the
            // enqueue is suspended. The backward scan stops at the last request with that id.
            std::optional<SpotifySongRequest> source;
            for (qsizetype i = requests.size() - 1; i >= 0 && !source; --i) {
                if (requests[i].id() == id)
                    source = requests[i];
            }
            if (!source)
                co_return;
            const std::optional<SpotifySongRequest> queued =
                co_await _spotifyRequests.enqueueManual(source->track(), nextQueueOrderKey());
            // Without a queued request there is nothing to trace, publish or schedule.
            if (!alive || !queued)
                co_return;
            trace(QStringLiteral("repeat spotify source=") + id + QStringLiteral(" queued=") + queued->id()
                  + QStringLiteral(" actionBy=Streamer"));
            publish();
            requestSchedule();
            co_return;
        }
        // Links are looked up by id alone. The track must pass the current link rules again, even
        // though it was accepted once.
        const std::optional<MusicLinkRequest> source = linkRequestById(id);
        if (!source || !linkTrackAllowed(source->track()))
            co_return;
        const MusicLinkRequest queued = co_await _linkRequests.enqueueManual(source->track(), nextQueueOrderKey());
        if (!alive)
            co_return;
        trace(QStringLiteral("repeat link provider=") + toName(source->track().provider) + QStringLiteral(" source=")
              + id + QStringLiteral(" queued=") + queued.id() + QStringLiteral(" actionBy=Streamer"));
        publish();
        requestSchedule();
    });
}

// Returns a copy, which the caller can hold across a co_await.
std::optional<MusicLinkRequest> MusicRequestCoordinator::linkRequestById(const QString &id) const
{
    // The newest with that id, looked up in place rather than in a reversed copy.
    const QList<MusicLinkRequest> &requests = _linkRequests.requests();
    // The index is signed, so an empty list starts at -1 and skips the loop.
    for (qsizetype i = requests.size() - 1; i >= 0; --i) {
        if (requests[i].id() == id)
            return requests[i];
    }
    return std::nullopt;
}

void MusicRequestCoordinator::repeatDemoItem(const QString &id, const QString &provider)
{
    MusicDemoSnapshot &demo = *_demoSnapshot;
    std::optional<Json> source;
    if (playbackItemIs(demo.nowPlaying, id, provider))
        source = demo.nowPlaying;
    // The playing entry wins, then the first match in the queue, then in the history; once source
    // is set, later matches are ignored.
    for (const QList<Json> *list : {&demo.queue, &demo.history}) {
        for (const Json &entry : *list) {
            if (!source && playbackItemIs(entry, id, provider))
                source = entry;
        }
    }
    if (!source)
        return;
    const UtcTime now = _clock.now();
    Json copy = *source;
    // The id comes from the clock in microseconds, so the copy can be told from its source in
    // later edits. At 1500 microseconds it is demo-repeat-1500.
    copy["id"] = QStringLiteral("demo-repeat-%1").arg(now.micros());
    // The source may be playing or ended, so its status, request time, requester and actionBy are
    // replaced to make the copy a fresh request of the streamer.
    copy["status"] = "queued";
    copy["requestedAt"] = now;
    copy["requester"] =
        Json{{"userKey", "twitch:streamer"}, {"displayName", "Streamer"}, {"platform", "twitch"}, {"avatarUrl", nullptr}};
    copy["actionBy"] = nullptr;
    demo.queue.append(std::move(copy));
    publish();
}

// --- Demo data ------------------------------------------------------------------------------

void MusicRequestCoordinator::setDemoSnapshot(MusicDemoSnapshot snapshot)
{
    // From here on widgetState and the demo branches above use the snapshot instead of the
    // controllers.
    _demoSnapshot = std::move(snapshot);
    publish();
}

void MusicRequestCoordinator::clearDemoSnapshot()
{
    if (!_demoSnapshot)
        return;
    _demoSnapshot.reset();
    // Live requests that waited behind the demo come back staged and paused, so liveWidgetState
    // shows their head as paused, not as starting.
    if (!hasManagedPlayback() && queuedCount() > 0) {
        _restoredQueueStaged = true;
        _paused = true;
    }
    publish();
}
