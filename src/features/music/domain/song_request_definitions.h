/*
 * Turns a song request into JSON and back and derives changed copies, for whichever Track type the
 * template is given. fromJson() and toJson() share the same ten keys and leave the nested track
 * and requester objects to those types. No member changes an existing request: copyWith() returns
 * a new one.
 */
#pragma once

// The members of SongRequest, for the one file of each track type that
// instantiates it (spotify_song_request.cpp, music_link_request.cpp).

#include "core/common/lumora_exception.h"
#include "features/music/domain/music_json_fields.h"
#include "features/music/domain/song_request.h"

template <typename Track>
SongRequest<Track> SongRequest<Track>::fromJson(const Json &json)
{
    using namespace MusicJsonFields;
    // Presence is tested before each lookup, because operator[] on a const Json must not be asked
    // for a missing key. Without both nested objects the entry is refused with the track type's
    // own message.
    if (!json.is_object() || !json.contains("track") || !json["track"].is_object() || !json.contains("requester")
        || !json["requester"].is_object())
        throw FormatException(QString::fromLatin1(Track::invalidRequestEntryMessage));
    SongRequest request;
    request._id = strictText(json, "id").value_or(QString());
    request._track = Track::fromJson(json["track"]);
    request._requester = SpotifySongRequester::fromJson(json["requester"]);
    request._requestedAt = strictTime(json, "requestedAt").value_or(UtcTime::fromMicros(0));
    // A missing status and a text that names no status both read as queued, so such an entry
    // rejoins the queue instead of failing the load.
    const std::optional<QString> status = strictText(json, "status");
    request._status = status ? fromName<SpotifySongRequestStatus>(*status).value_or(SpotifySongRequestStatus::queued)
                             : SpotifySongRequestStatus::queued;
    request._queueOrderKey = strictTruncatedInteger(json, "queueOrderKey");
    request._startedAt = strictTime(json, "startedAt");
    request._endedAt = strictTime(json, "endedAt");
    request._actionBy = strictText(json, "actionBy");
    request._error = strictText(json, "error");
    return request;
}

template <typename Track>
Json SongRequest<Track>::toJson() const
{
    using namespace MusicJsonFields;
    Json json = Json::object();
    json["id"] = _id;
    json["track"] = _track.toJson();
    json["requester"] = _requester.toJson();
    json["requestedAt"] = _requestedAt;
    json["status"] = toName(_status);
    // Absent optional values are written as null, so the key set stays the same for every request.
    json["queueOrderKey"] = _queueOrderKey ? Json(*_queueOrderKey) : Json(nullptr);
    json["startedAt"] = timeOrNull(_startedAt);
    json["endedAt"] = timeOrNull(_endedAt);
    json["actionBy"] = textOrNull(_actionBy);
    json["error"] = textOrNull(_error);
    return json;
}

// An unset field in `changes` means keep, so order key, times and actionBy can be replaced here
// but not emptied. Only the error has a way back to none.
template <typename Track>
SongRequest<Track> SongRequest<Track>::copyWith(const Changes &changes) const
{
    SongRequest copy = *this;
    copy._status = changes.status.value_or(_status);
    if (changes.queueOrderKey)
        copy._queueOrderKey = changes.queueOrderKey;
    if (changes.startedAt)
        copy._startedAt = changes.startedAt;
    if (changes.endedAt)
        copy._endedAt = changes.endedAt;
    if (changes.actionBy)
        copy._actionBy = changes.actionBy;
    // clearError wins: with clearError true and error "x" the copy has no error.
    if (changes.clearError)
        copy._error = std::nullopt;
    else if (changes.error)
        copy._error = changes.error;
    return copy;
}
