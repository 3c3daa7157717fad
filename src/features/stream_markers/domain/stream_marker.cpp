/*
 * Holds the value types for a marked moment and its author; their data is set at construction and
 * read through accessors. The author can also be turned into JSON or into a fixed English label.
 */
#include "features/stream_markers/domain/stream_marker.h"

StreamMarkerAuthor::StreamMarkerAuthor(StreamMarkerAuthorRole role, QString displayName,
                                       std::optional<QString> moderatorUserId)
    : _role(role), _displayName(std::move(displayName)), _moderatorUserId(std::move(moderatorUserId))
{
}

StreamMarkerAuthor StreamMarkerAuthor::streamer()
{
    return StreamMarkerAuthor(StreamMarkerAuthorRole::streamer, QStringLiteral("Streamer"));
}

Json StreamMarkerAuthor::toJson() const
{
    Json json = Json::object();
    json["role"] = _role;
    json["displayName"] = _displayName;
    // The key is written even without an id, so readers find null instead of a missing field.
    json["moderatorUserId"] = _moderatorUserId ? Json(*_moderatorUserId) : Json(nullptr);
    return json;
}

QString StreamMarkerAuthor::label() const
{
    switch (_role) {
    case StreamMarkerAuthorRole::streamer:
        // The default name stands alone to avoid "Streamer: Streamer"; the name "Ada" gives
        // "Streamer: Ada". The comparison is exact, so "streamer" would get the prefix.
        return _displayName == u"Streamer" ? _displayName : QStringLiteral("Streamer: ") + _displayName;
    case StreamMarkerAuthorRole::moderator:
        return QStringLiteral("Moderator: ") + _displayName;
    // System markers show the bare display name, with no role in front.
    case StreamMarkerAuthorRole::system:
        break;
    }
    return _displayName;
}

StreamMarker::StreamMarker(QString markerId, QString sessionId, UtcTime capturedAt, UtcTime markedAt,
                           std::optional<QString> description, UtcTime createdAt, UtcTime updatedAt,
                           StreamMarkerAuthor createdBy, QList<StreamMarkerPlatformTimestamp> platformTimestamps)
    : _markerId(std::move(markerId)),
      _sessionId(std::move(sessionId)),
      _capturedAt(capturedAt),
      _markedAt(markedAt),
      _description(std::move(description)),
      _createdAt(createdAt),
      _updatedAt(updatedAt),
      _createdBy(std::move(createdBy)),
      _platformTimestamps(std::move(platformTimestamps))
{
}
