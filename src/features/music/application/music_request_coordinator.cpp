#include "features/music/application/music_request_coordinator.h"

#include "core/events/domain/platform_user.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music/application/spotify_song_request_controller.h"

#include <algorithm>

namespace {

// One queued or ended request of either provider, by position in its controller's list.
struct MusicMergedEntry {
    bool spotify = false;
    qsizetype index = 0;
    qint64 key = 0;
};

bool musicRequestIsOpen(SpotifySongRequestStatus status)
{
    return status == SpotifySongRequestStatus::queued || status == SpotifySongRequestStatus::playing;
}

Json musicRequesterJson(const SpotifySongRequester &requester) { return requester.toJson(); }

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
    if (showRequester)
        item["requester"] = musicRequesterJson(request.requester());
    item["actionBy"] = request.actionBy() ? Json(*request.actionBy()) : Json(nullptr);
    return item;
}

Json linkItemJson(const MusicLinkRequest &request, bool showRequester, const QString &status)
{
    Json item = Json::object();
    item["id"] = request.id();
    item["status"] = status;
    item["track"] = request.track().toWidgetTrackJson();
    item["requestedAt"] = request.requestedAt();
    item["provider"] = toName(request.track().provider);
    if (showRequester)
        item["requester"] = musicRequesterJson(request.requester());
    item["actionBy"] = request.actionBy() ? Json(*request.actionBy()) : Json(nullptr);
    return item;
}

Json demoItemJson(const Json &item, bool showRequester)
{
    Json copy = item;
    if (!showRequester && copy.is_object())
        copy.erase("requester");
    return copy;
}

template <typename Request>
std::optional<qsizetype> musicQueueHead(const QList<Request> &requests)
{
    std::optional<qsizetype> head;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (requests[i].status() == SpotifySongRequestStatus::queued
            && (!head || requests[i].sortKey() < requests[*head].sortKey()))
            head = i;
    }
    return head;
}

template <typename Request>
std::optional<qsizetype> musicPlayingRequest(const QList<Request> &requests)
{
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (requests[i].status() == SpotifySongRequestStatus::playing)
            return i;
    }
    return std::nullopt;
}

template <typename Request>
int musicQueuedCount(const QList<Request> &requests)
{
    return static_cast<int>(std::count_if(requests.begin(), requests.end(), [](const Request &request) {
        return request.status() == SpotifySongRequestStatus::queued;
    }));
}

} // namespace

MusicRequestCoordinator::MusicRequestCoordinator(PerViewerPolicy perViewerPolicy, UnifiedEventBus &bus,
                                                 MusicRequestSettings settings,
                                                 MusicLinkRequestController &linkRequests,
                                                 MusicRequestSettingsStore settingsStore,
                                                 SpotifySongRequestController &spotifyRequests, QObject *parent)
    : QObject(parent), _perViewerPolicy(std::move(perViewerPolicy)), _bus(bus), _settings(std::move(settings)),
      _linkRequests(linkRequests), _settingsStore(std::move(settingsStore)), _spotifyRequests(spotifyRequests)
{
    connect(&_linkRequests, &MusicLinkRequestController::changed, this, &MusicRequestCoordinator::publish);
    connect(&_spotifyRequests, &SpotifySongRequestController::changed, this, &MusicRequestCoordinator::publish);
}

QCoro::Task<void> MusicRequestCoordinator::initialize(bool firstRun)
{
    const LifetimeToken alive = _lifetime.token();
    if (firstRun) {
        try {
            co_await _settingsStore.write(_settings);
        } catch (const std::exception &) {
            // The file is written again with the next change of the settings.
        }
        if (!alive)
            co_return;
    }
    if (!hasManagedPlayback() && queuedCount() > 0) {
        _restoredQueueStaged = true;
        _paused = true;
    }
    publish();
}

void MusicRequestCoordinator::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    _lifetime.dispose();
    disconnect(&_linkRequests, nullptr, this, nullptr);
    disconnect(&_spotifyRequests, nullptr, this, nullptr);
}

QCoro::Task<void> MusicRequestCoordinator::updateSettings(MusicRequestSettings settings)
{
    const LifetimeToken alive = _lifetime.token();
    const MusicRequestSettings normalized = MusicRequestSettings::fromJson(settings.toJson());
    if (normalized.sameAs(_settings))
        co_return;
    const bool sharedChanged = normalized.sharedSpotifyFieldsDiffer(_settings);
    _settings = normalized;
    ++_settingsRevision;
    if (!_disposed)
        Q_EMIT settingsRevisionChanged(_settingsRevision);
    publish();
    co_await _settingsStore.write(normalized);
    if (!alive || !sharedChanged)
        co_return;
    const SpotifyRequestSettings legacy = _spotifyRequests.settings().copyWith({
        .enabled = normalized.enabled(),
        .requestCommand = normalized.requestCommand(),
        .revokeCommand = normalized.revokeCommand(),
        .skipCommand = normalized.skipCommand(),
        .queueLimit = normalized.queueLimit(),
        .perViewerLimit = normalized.perViewerLimit(),
        .allowDuplicates = normalized.allowDuplicates(),
        .maxTrackMinutes = normalized.maxTrackMinutes(),
        .showWorkspacePanel = normalized.showWorkspacePanel(),
    });
    co_await _spotifyRequests.updateSettings(legacy);
}

bool MusicRequestCoordinator::isMusicCommandText(const QString &text) const
{
    const QString normalized = text.trimmed().toLower();
    for (const QString &command : {_settings.requestCommand(), _settings.revokeCommand(), _settings.skipCommand()}) {
        const QString candidate = command.trimmed().toLower();
        if (candidate.isEmpty())
            continue;
        if (normalized == candidate)
            return true;
        if (normalized.size() > candidate.size() && normalized.startsWith(candidate)
            && normalized.at(candidate.size()).isSpace())
            return true;
    }
    return false;
}

bool MusicRequestCoordinator::allowsRequestsFrom(const PlatformUser &user) const
{
    return !_perViewerPolicy || _perViewerPolicy(user);
}

bool MusicRequestCoordinator::hasManagedPlayback() const
{
    if (_demoSnapshot)
        return _demoSnapshot->nowPlaying.is_object() && !_demoSnapshot->nowPlaying.empty();
    return musicPlayingRequest(_linkRequests.requests()) || musicPlayingRequest(_spotifyRequests.requests());
}

bool MusicRequestCoordinator::playbackPaused() const
{
    if (_demoSnapshot)
        return _demoSnapshot->paused;
    if (hasManagedPlayback())
        return _paused;
    return _paused || _restoredQueueStaged;
}

QCoro::Task<void> MusicRequestCoordinator::setPlaybackPaused(bool paused)
{
    if (_demoSnapshot) {
        _demoSnapshot->paused = paused;
    } else {
        _restoredQueueStaged = false;
        _paused = paused;
    }
    publish();
    co_return;
}

QCoro::Task<void> MusicRequestCoordinator::togglePlaybackPause()
{
    const bool paused = !playbackPaused();
    co_await setPlaybackPaused(paused);
}

int MusicRequestCoordinator::queuedCount() const
{
    if (_demoSnapshot)
        return static_cast<int>(_demoSnapshot->queue.size());
    return musicQueuedCount(_linkRequests.requests()) + musicQueuedCount(_spotifyRequests.requests());
}

void MusicRequestCoordinator::setDemoSnapshot(MusicDemoSnapshot snapshot)
{
    _demoSnapshot = std::move(snapshot);
    publish();
}

void MusicRequestCoordinator::clearDemoSnapshot()
{
    if (!_demoSnapshot)
        return;
    _demoSnapshot.reset();
    if (!hasManagedPlayback() && queuedCount() > 0) {
        _restoredQueueStaged = true;
        _paused = true;
    }
    publish();
}

Json MusicRequestCoordinator::widgetState(bool includeHistory, bool showRequester, int limit,
                                          std::optional<int> queueVisibleCount) const
{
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
    if (demo.nowPlaying.is_object() && !demo.nowPlaying.empty()) {
        Json nowPlaying = demoItemJson(demo.nowPlaying, showRequester);
        nowPlaying["status"] = demo.paused ? "paused" : "playing";
        state["nowPlaying"] = std::move(nowPlaying);
    } else {
        state["nowPlaying"] = nullptr;
    }
    Json queue = Json::array();
    for (qsizetype i = 0; i < demo.queue.size() && i < queueCount; ++i)
        queue.push_back(demoItemJson(demo.queue[i], showRequester));
    state["queue"] = std::move(queue);
    Json history = Json::array();
    if (includeHistory) {
        for (qsizetype i = 0; i < demo.history.size() && i < limit; ++i)
            history.push_back(demoItemJson(demo.history[i], showRequester));
    }
    state["history"] = std::move(history);
    state["queueLength"] = demo.queue.size();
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
    const auto itemJson = [&](const MusicMergedEntry &entry, const QString &status) {
        return entry.spotify ? spotifyItemJson(spotify[entry.index], showRequester, status)
                             : linkItemJson(links[entry.index], showRequester, status);
    };
    const auto ownStatus = [&](const MusicMergedEntry &entry) {
        return toName(entry.spotify ? spotify[entry.index].status() : links[entry.index].status());
    };

    Json nowPlaying = nullptr;
    std::optional<MusicMergedEntry> waitingHead;
    if (const auto link = musicPlayingRequest(links)) {
        nowPlaying = linkItemJson(links[*link], showRequester, toName(SpotifySongRequestStatus::playing));
    } else if (const auto track = musicPlayingRequest(spotify)) {
        nowPlaying = spotifyItemJson(spotify[*track], showRequester,
                                     _paused ? QStringLiteral("paused") : QStringLiteral("playing"));
    } else if (queuedCount() > 0) {
        // Nothing plays: the head that would start next is shown in its place.
        const auto linkHead = musicQueueHead(links);
        const auto spotifyHead = musicQueueHead(spotify);
        if (linkHead && (!spotifyHead || links[*linkHead].sortKey() < spotify[*spotifyHead].sortKey()))
            waitingHead = MusicMergedEntry{false, *linkHead, links[*linkHead].sortKey()};
        else if (spotifyHead)
            waitingHead = MusicMergedEntry{true, *spotifyHead, spotify[*spotifyHead].sortKey()};
        if (waitingHead)
            nowPlaying = itemJson(*waitingHead, _restoredQueueStaged ? QStringLiteral("paused")
                                                                     : QStringLiteral("starting"));
    }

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
    std::stable_sort(queued.begin(), queued.end(),
                     [](const MusicMergedEntry &a, const MusicMergedEntry &b) { return a.key < b.key; });
    Json queue = Json::array();
    for (qsizetype i = 0; i < queued.size() && i < queueCount; ++i)
        queue.push_back(itemJson(queued[i], ownStatus(queued[i])));

    Json history = Json::array();
    if (includeHistory) {
        QList<MusicMergedEntry> ended;
        for (qsizetype i = 0; i < spotify.size(); ++i) {
            if (!musicRequestIsOpen(spotify[i].status()))
                ended.append({true, i, spotify[i].endedAt().value_or(spotify[i].requestedAt()).micros()});
        }
        for (qsizetype i = 0; i < links.size(); ++i) {
            if (!musicRequestIsOpen(links[i].status()))
                ended.append({false, i, links[i].endedAt().value_or(links[i].requestedAt()).micros()});
        }
        std::stable_sort(ended.begin(), ended.end(),
                         [](const MusicMergedEntry &a, const MusicMergedEntry &b) { return a.key > b.key; });
        for (qsizetype i = 0; i < ended.size() && i < limit; ++i)
            history.push_back(itemJson(ended[i], ownStatus(ended[i])));
    }

    Json state = Json::object();
    // No Spotify link status is known here, so only the link providers can make it linked.
    state["linked"] = _linkRequests.settings().allowsAnyProvider();
    state["enabled"] = _settings.enabled();
    state["nowPlaying"] = std::move(nowPlaying);
    state["queue"] = std::move(queue);
    state["history"] = std::move(history);
    state["queueLength"] = queued.size();
    state["spotifyDeviceUnavailable"] = false;
    state["spotifyDeviceWarningVisible"] = false;
    state["spotifyDeviceError"] = nullptr;
    return state;
}

void MusicRequestCoordinator::publish()
{
    if (_disposed)
        return;
    Q_EMIT changed();
    Q_EMIT stateChanges();
}

#include "moc_music_request_coordinator.cpp"
