#pragma once

#include "features/music/domain/song_request.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <optional>

// The questions the request controllers, the coordinator and the queue
// widget state ask of one provider's requests (oldest first, whatever their
// status). Ids are unique; should a file hold one twice, the oldest queued
// and the newest playing request with it count.

// The queued requests by ascending sort key (equal keys keep list order).
template <typename Track>
QList<SongRequest<Track>> queuedInOrder(const QList<SongRequest<Track>> &requests)
{
    QList<SongRequest<Track>> queued;
    for (const SongRequest<Track> &request : requests) {
        if (request.status() == SpotifySongRequestStatus::queued)
            queued.append(request);
    }
    std::stable_sort(queued.begin(), queued.end(), [](const SongRequest<Track> &a, const SongRequest<Track> &b) {
        return a.sortKey() < b.sortKey();
    });
    return queued;
}

// Where the first of queuedInOrder() stands, without sorting.
template <typename Track>
std::optional<qsizetype> queueHeadIndex(const QList<SongRequest<Track>> &requests)
{
    std::optional<qsizetype> head;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (requests[i].status() == SpotifySongRequestStatus::queued
            && (!head || requests[i].sortKey() < requests[*head].sortKey()))
            head = i;
    }
    return head;
}

// Where the newest playing request stands.
template <typename Track>
std::optional<qsizetype> lastPlayingIndex(const QList<SongRequest<Track>> &requests)
{
    for (qsizetype i = requests.size() - 1; i >= 0; --i) {
        if (requests[i].status() == SpotifySongRequestStatus::playing)
            return i;
    }
    return std::nullopt;
}

template <typename Track>
bool anyPlaying(const QList<SongRequest<Track>> &requests)
{
    return lastPlayingIndex(requests).has_value();
}

// Where the newest queued request of the viewer with that key stands,
// whatever its order key.
template <typename Track>
std::optional<qsizetype> latestQueuedIndexFor(const QList<SongRequest<Track>> &requests, const QString &userKey)
{
    for (qsizetype i = requests.size() - 1; i >= 0; --i) {
        if (requests[i].status() == SpotifySongRequestStatus::queued && requests[i].requester().userKey == userKey)
            return i;
    }
    return std::nullopt;
}

// Where the request with that id stands, when it has that status.
template <typename Track>
std::optional<qsizetype> indexOfSongRequest(const QList<SongRequest<Track>> &requests, const QString &id,
                                            SpotifySongRequestStatus status)
{
    const bool newestFirst = status == SpotifySongRequestStatus::playing;
    for (qsizetype n = 0; n < requests.size(); ++n) {
        const qsizetype i = newestFirst ? requests.size() - 1 - n : n;
        if (requests[i].id() == id && requests[i].status() == status)
            return i;
    }
    return std::nullopt;
}

// The request at a position found above, if any.
template <typename Track>
std::optional<SongRequest<Track>> songRequestAt(const QList<SongRequest<Track>> &requests,
                                                std::optional<qsizetype> index)
{
    if (!index)
        return std::nullopt;
    return requests[*index];
}

template <typename Track>
int queuedCountOf(const QList<SongRequest<Track>> &requests)
{
    return static_cast<int>(std::count_if(requests.begin(), requests.end(), [](const SongRequest<Track> &request) {
        return request.status() == SpotifySongRequestStatus::queued;
    }));
}

// How many requests of the viewer with that key are queued or playing.
template <typename Track>
int openCountOf(const QList<SongRequest<Track>> &requests, const QString &userKey)
{
    return static_cast<int>(std::count_if(requests.begin(), requests.end(), [&](const SongRequest<Track> &request) {
        return request.isOpen() && request.requester().userKey == userKey;
    }));
}
