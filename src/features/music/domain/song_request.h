#pragma once

#include <QHash>
#include <QList>

#include "core/common/json.h"
#include "core/common/utc_time.h"
#include "features/music/domain/spotify_song_request_status.h"
#include "features/music/domain/spotify_song_requester.h"

#include <QString>

#include <optional>

// One song request; the record every provider shares, only the track
// differs (SpotifySongRequest, MusicLinkRequest). Stored in the request
// files with the keys "id", "track", "requester", "requestedAt", "status",
// "queueOrderKey", "startedAt", "endedAt", "actionBy", "error".
template <typename Track>
class SongRequest {
public:
    struct Changes {
        std::optional<SpotifySongRequestStatus> status = std::nullopt;
        std::optional<qint64> queueOrderKey = std::nullopt;
        std::optional<UtcTime> startedAt = std::nullopt;
        std::optional<UtcTime> endedAt = std::nullopt;
        std::optional<QString> actionBy = std::nullopt;
        std::optional<QString> error = std::nullopt;
        bool clearError = false;
    };

    SongRequest() = default;
    SongRequest(QString id, Track track, SpotifySongRequester requester, UtcTime requestedAt,
                SpotifySongRequestStatus status, std::optional<qint64> queueOrderKey = std::nullopt,
                std::optional<UtcTime> startedAt = std::nullopt, std::optional<UtcTime> endedAt = std::nullopt,
                std::optional<QString> actionBy = std::nullopt, std::optional<QString> error = std::nullopt)
        : _id(std::move(id)), _track(std::move(track)), _requester(std::move(requester)), _requestedAt(requestedAt),
          _status(status), _queueOrderKey(queueOrderKey), _startedAt(startedAt), _endedAt(endedAt),
          _actionBy(std::move(actionBy)), _error(std::move(error))
    {
    }

    // "track" and "requester" must be objects (else FormatException with the
    // track type's entry message); a missing id reads as "", an unreadable
    // request time as the epoch, an unknown status as queued. A value of the
    // wrong JSON type throws FormatException.
    static SongRequest fromJson(const Json &json);
    Json toJson() const;
    // Given fields replace; `clearError` drops the error whatever `error` says.
    SongRequest copyWith(const Changes &changes) const;

    // The common steps (plain functions, so coroutines need no braced temporaries).
    SongRequest started(UtcTime at) const
    {
        Changes changes;
        changes.status = SpotifySongRequestStatus::playing;
        changes.startedAt = at;
        changes.clearError = true;
        return copyWith(changes);
    }
    SongRequest ended(SpotifySongRequestStatus status, UtcTime at, std::optional<QString> actionBy,
                      std::optional<QString> error = std::nullopt) const
    {
        Changes changes;
        changes.status = status;
        changes.endedAt = at;
        changes.actionBy = std::move(actionBy);
        changes.error = std::move(error);
        return copyWith(changes);
    }
    SongRequest withTrack(Track track) const
    {
        SongRequest copy = *this;
        copy._track = std::move(track);
        return copy;
    }
    SongRequest withQueueOrderKey(qint64 key) const
    {
        Changes changes;
        changes.queueOrderKey = key;
        return copyWith(changes);
    }

    // The key the merged queue sorts by: the explicit order key, else the
    // request time in microseconds.
    qint64 sortKey() const { return _queueOrderKey.value_or(_requestedAt.micros()); }
    // Queued or playing: it still counts against the queue and the viewer's limits.
    bool isOpen() const
    {
        return _status == SpotifySongRequestStatus::queued || _status == SpotifySongRequestStatus::playing;
    }

    const QString &id() const { return _id; }
    const Track &track() const { return _track; }
    const SpotifySongRequester &requester() const { return _requester; }
    UtcTime requestedAt() const { return _requestedAt; }
    SpotifySongRequestStatus status() const { return _status; }
    std::optional<qint64> queueOrderKey() const { return _queueOrderKey; }
    std::optional<UtcTime> startedAt() const { return _startedAt; }
    std::optional<UtcTime> endedAt() const { return _endedAt; }
    const std::optional<QString> &actionBy() const { return _actionBy; }
    const std::optional<QString> &error() const { return _error; }

private:
    QString _id;
    Track _track;
    SpotifySongRequester _requester;
    UtcTime _requestedAt;
    SpotifySongRequestStatus _status = SpotifySongRequestStatus::queued;
    std::optional<qint64> _queueOrderKey;
    std::optional<UtcTime> _startedAt;
    std::optional<UtcTime> _endedAt;
    std::optional<QString> _actionBy;
    std::optional<QString> _error;
};

// Gives every queued request named in `keys` its mapped order key (requests
// in any other status keep theirs). Returns whether any request changed.
template <typename Track>
bool applyQueueOrderKeys(QList<SongRequest<Track>> &requests, const QHash<QString, qint64> &keys)
{
    bool changedAny = false;
    for (SongRequest<Track> &request : requests) {
        const auto key = keys.constFind(request.id());
        if (request.status() != SpotifySongRequestStatus::queued || key == keys.constEnd()
            || request.queueOrderKey() == *key)
            continue;
        request = request.withQueueOrderKey(*key);
        changedAny = true;
    }
    return changedAny;
}

// The stored requests as the program finds them at start: one that was
// playing when it last closed has ended, skipped by "Lumora restart" at `now`.
template <typename Track>
QList<SongRequest<Track>> songRequestsAfterRestart(const QList<SongRequest<Track>> &stored, UtcTime now)
{
    QList<SongRequest<Track>> requests;
    requests.reserve(stored.size());
    for (const SongRequest<Track> &request : stored) {
        if (request.status() != SpotifySongRequestStatus::playing) {
            requests.append(request);
            continue;
        }
        typename SongRequest<Track>::Changes ended;
        ended.status = SpotifySongRequestStatus::skipped;
        ended.endedAt = now;
        ended.actionBy = QStringLiteral("Lumora restart");
        requests.append(request.copyWith(ended));
    }
    return requests;
}
