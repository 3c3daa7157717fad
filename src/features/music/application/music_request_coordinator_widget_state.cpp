/*
 * Builds the JSON state of the music queue from the demo snapshot if one is set, otherwise from
 * the request lists of the Spotify and link controllers. The live path first settles what is shown
 * as now playing, then merges the other queued requests by order key and the ended ones by time.
 * The merge works on small entries that point into the controllers' lists by position, so those
 * lists must not change while a state is built. Both paths fill the same set of top-level keys.
 */
#include "features/music/application/music_request_coordinator.h"

#include "features/music/application/spotify_song_request_controller.h"
#include "features/music/domain/song_request_list.h"
#include "features/music_links/application/music_link_request_controller.h"

#include <algorithm>

// The music queue state map of the widgets, the workspace panel and the queue dialog.

namespace {

// One queued or ended request of either provider, by position in its controller's list.
struct MusicMergedEntry {
    // Tells which of the two lists the index belongs to.
    bool spotify = false;
    qsizetype index = 0;
    // The order key for queued entries, the end time in microseconds for ended ones. The two kinds
    // are sorted in separate lists and are not compared with each other.
    qint64 key = 0;
};

// The status is passed in because the shown one can differ from the request's own: a queued head
// may appear as starting, paused or waitingForDevice.
Json spotifyItemJson(const SpotifySongRequest &request, bool showRequester, const QString &status)
{
    Json track = request.track().toJson();
    track["provider"] = "spotify";
    track["providerLabel"] = "Spotify";
    Json item = Json::object();
    item["id"] = request.id();
    item["status"] = status;
    item["track"] = std::move(track);
    item["provider"] = "spotify";
    item["requestedAt"] = request.requestedAt();
    // A hidden requester leaves the key out entirely, while actionBy stays present and is null
    // when nobody acted.
    if (showRequester)
        item["requester"] = request.requester().toJson();
    item["actionBy"] = request.actionBy() ? Json(*request.actionBy()) : Json(nullptr);
    return item;
}

// The counterpart for links, with the same item keys; here the provider name comes from the track.
Json linkItemJson(const MusicLinkRequest &request, bool showRequester, const QString &status)
{
    Json item = Json::object();
    item["id"] = request.id();
    item["status"] = status;
    item["track"] = request.track().toWidgetTrackJson();
    item["requestedAt"] = request.requestedAt();
    item["provider"] = toName(request.track().provider);
    if (showRequester)
        item["requester"] = request.requester().toJson();
    item["actionBy"] = request.actionBy() ? Json(*request.actionBy()) : Json(nullptr);
    return item;
}

// Works on a copy, so hiding the requester leaves the snapshot intact. The object check is needed
// because erasing by key throws on other JSON types.
Json demoItemJson(const Json &item, bool showRequester)
{
    Json copy = item;
    if (!showRequester && copy.is_object())
        copy.erase("requester");
    return copy;
}

} // namespace

Json MusicRequestCoordinator::widgetState(bool includeHistory, bool showRequester, int limit,
                                          std::optional<int> queueVisibleCount) const
{
    // Without a count of its own the queue uses the general limit, and negative values become 0. A
    // limit of 5 with a count of 2 shows up to 2 queued and 5 ended entries.
    const int queueCount = std::max(0, queueVisibleCount.value_or(limit));
    const int historyLimit = std::max(0, limit);
    return _demoSnapshot ? demoWidgetState(includeHistory, showRequester, historyLimit, queueCount)
                         : liveWidgetState(includeHistory, showRequester, historyLimit, queueCount);
}

Json MusicRequestCoordinator::demoWidgetState(bool includeHistory, bool showRequester, int limit,
                                              int queueCount) const
{
    const MusicDemoSnapshot &demo = *_demoSnapshot;
    Json state = Json::object();
    state["linked"] = true;
    state["enabled"] = true;
    if (demo.hasNowPlaying()) {
        Json nowPlaying = demoItemJson(demo.nowPlaying, showRequester);
        // The snapshot's paused flag decides the status, whatever the stored entry says.
        nowPlaying["status"] = demo.paused ? "paused" : "playing";
        state["nowPlaying"] = std::move(nowPlaying);
    } else {
        state["nowPlaying"] = nullptr;
    }
    Json queue = Json::array();
    // The cut affects the list, not queueLength below: 12 entries with a count of 5 give 5 rows
    // and a length of 12.
    for (qsizetype i = 0; i < demo.queue.size() && i < queueCount; ++i)
        queue.push_back(demoItemJson(demo.queue[i], showRequester));
    state["queue"] = std::move(queue);
    // The key is written even when history is not wanted, as an empty array.
    Json history = Json::array();
    if (includeHistory) {
        for (qsizetype i = 0; i < demo.history.size() && i < limit; ++i)
            history.push_back(demoItemJson(demo.history[i], showRequester));
    }
    state["history"] = std::move(history);
    state["queueLength"] = demo.queue.size();
    // Demo data has no device behind it, so the warning fields are fixed to their quiet values.
    state["spotifyDeviceUnavailable"] = false;
    state["spotifyDeviceWarningVisible"] = false;
    state["spotifyDeviceError"] = nullptr;
    return state;
}

Json MusicRequestCoordinator::liveWidgetState(bool includeHistory, bool showRequester, int limit,
                                              int queueCount) const
{
    const QList<SpotifySongRequest> &spotify = _spotifyRequests.requests();
    const QList<MusicLinkRequest> &links = _linkRequests.requests();
    // Turns a merged entry back into the request it points to and formats it for its provider.
    const auto itemJson = [&](const MusicMergedEntry &entry, const QString &status) {
        return entry.spotify ? spotifyItemJson(spotify[entry.index], showRequester, status)
                             : linkItemJson(links[entry.index], showRequester, status);
    };
    const auto ownStatus = [&](const MusicMergedEntry &entry) {
        return toName(entry.spotify ? spotify[entry.index].status() : links[entry.index].status());
    };

    Json nowPlaying = nullptr;
    std::optional<MusicMergedEntry> waitingHead;
    // A playing link is checked first and wins over a playing Spotify track. The paused state is
    // reported for Spotify here, not for links.
    if (const auto link = lastPlayingIndex(links)) {
        nowPlaying = linkItemJson(links[*link], showRequester, toName(SpotifySongRequestStatus::playing));
    } else if (const auto track = lastPlayingIndex(spotify)) {
        nowPlaying = spotifyItemJson(spotify[*track], showRequester,
                                     _spotifyRequests.managedPlaybackPaused() ? QStringLiteral("paused")
                                                                              : QStringLiteral("playing"));
    } else if (queuedCount() > 0) {
        // Nothing plays: the head that starts next is shown in its place.
        const auto linkHead = queueHeadIndex(links);
        const auto spotifyHead = queueHeadIndex(spotify);
        // Spotify cannot start at the moment: its device is unavailable and no desktop session is
        // active.
        const bool spotifyDeferred =
            _spotifyRequests.spotifyDeviceUnavailable() && !_spotifyRequests.desktopSessionActive();
        QString status = _restoredQueueStaged ? QStringLiteral("paused") : QStringLiteral("starting");
        // The smaller order key goes first, and on equal keys Spotify does. With a link at 20 and
        // Spotify at 10 the Spotify head is shown, but if Spotify is deferred the link takes its
        // place.
        if (linkHead
            && (!spotifyHead || spotifyDeferred || links[*linkHead].sortKey() < spotify[*spotifyHead].sortKey())) {
            waitingHead = MusicMergedEntry{false, *linkHead, links[*linkHead].sortKey()};
        } else if (spotifyHead) {
            waitingHead = MusicMergedEntry{true, *spotifyHead, spotify[*spotifyHead].sortKey()};
            // A staged restored queue keeps its paused status, even if Spotify also waits for a
            // device.
            if (hasSpotifyWaitingHead() && !_restoredQueueStaged)
                status = QStringLiteral("waitingForDevice");
        }
        if (waitingHead)
            nowPlaying = itemJson(*waitingHead, status);
    }

    // The waiting head is left out here because it is already shown as now playing and would
    // appear twice. It is matched by list and position, not by id.
    QList<MusicMergedEntry> queued;
    for (qsizetype i = 0; i < spotify.size(); ++i) {
        if (spotify[i].status() == SpotifySongRequestStatus::queued
            && !(waitingHead && waitingHead->spotify && waitingHead->index == i))
            queued.append({true, i, spotify[i].sortKey()});
    }
    for (qsizetype i = 0; i < links.size(); ++i) {
        if (links[i].status() == SpotifySongRequestStatus::queued
            && !(waitingHead && !waitingHead->spotify && waitingHead->index == i))
            queued.append({false, i, links[i].sortKey()});
    }
    // Spotify entries were appended first, so the stable sort keeps them ahead of links with the
    // same key.
    std::stable_sort(queued.begin(), queued.end(),
                     [](const MusicMergedEntry &a, const MusicMergedEntry &b) { return a.key < b.key; });
    Json queue = Json::array();
    for (qsizetype i = 0; i < queued.size() && i < queueCount; ++i)
        queue.push_back(itemJson(queued[i], ownStatus(queued[i])));

    Json history = Json::array();
    if (includeHistory) {
        QList<MusicMergedEntry> ended;
        for (qsizetype i = 0; i < spotify.size(); ++i) {
            // A request without an end time is placed by the time it was requested, so that it
            // still has a position in the history.
            if (!spotify[i].isOpen())
                ended.append({true, i, spotify[i].endedAt().value_or(spotify[i].requestedAt()).micros()});
        }
        for (qsizetype i = 0; i < links.size(); ++i) {
            if (!links[i].isOpen())
                ended.append({false, i, links[i].endedAt().value_or(links[i].requestedAt()).micros()});
        }
        // Newest first, so the limit below cuts off the oldest entries.
        std::stable_sort(ended.begin(), ended.end(),
                         [](const MusicMergedEntry &a, const MusicMergedEntry &b) { return a.key > b.key; });
        for (qsizetype i = 0; i < ended.size() && i < limit; ++i)
            history.push_back(itemJson(ended[i], ownStatus(ended[i])));
    }

    Json state = Json::object();
    // One allowed link provider is enough to count as linked, even without a Spotify account.
    state["linked"] = _spotifyRequests.isLinked() || _linkRequests.settings().allowsAnyProvider();
    state["enabled"] = _settings.enabled();
    state["nowPlaying"] = std::move(nowPlaying);
    state["queue"] = std::move(queue);
    state["history"] = std::move(history);
    // Counts the queued requests before the visible cut but without a waiting head: three queued
    // requests with nothing playing give one now playing entry and a length of 2.
    state["queueLength"] = queued.size();
    state["spotifyDeviceUnavailable"] = _spotifyRequests.spotifyDeviceUnavailable();
    state["spotifyDeviceWarningVisible"] = spotifyDeviceWarningVisible();
    std::optional<QString> deviceError = _spotifyRequests.spotifyDeviceError();
    // The controller's own error takes precedence; the coordinator's pause error fills in when
    // there is none.
    if (!deviceError)
        deviceError = _spotifyPauseError;
    state["spotifyDeviceError"] = deviceError ? Json(*deviceError) : Json(nullptr);
    return state;
}
