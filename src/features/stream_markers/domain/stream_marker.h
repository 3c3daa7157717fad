#pragma once

#include "core/common/enum_names.h"
#include "core/common/json.h"
#include "core/common/utc_time.h"
#include "core/platform/domain/stream_platform.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// Who set a stream marker. Stored and sent by name; a stored name that is
// none of these reads back as streamer.
enum class StreamMarkerAuthorRole { streamer, moderator, system };

template<>
struct EnumNames<StreamMarkerAuthorRole> {
    static constexpr std::array<std::string_view, 3> names{"streamer", "moderator", "system"};
};

class StreamMarkerAuthor {
public:
    StreamMarkerAuthor() = default;
    StreamMarkerAuthor(StreamMarkerAuthorRole role, QString displayName,
                       std::optional<QString> moderatorUserId = std::nullopt);

    // The author of markers made in the desktop program: role streamer, "Streamer".
    static StreamMarkerAuthor streamer();

    StreamMarkerAuthorRole role() const { return _role; }
    const QString &displayName() const { return _displayName; }
    const std::optional<QString> &moderatorUserId() const { return _moderatorUserId; }

    // {"role", "displayName", "moderatorUserId"} (null when absent).
    Json toJson() const;
    // The author as the marker list shows it ("Streamer", "Moderator: Ann"…).
    QString label() const;

private:
    StreamMarkerAuthorRole _role = StreamMarkerAuthorRole::streamer;
    QString _displayName = QStringLiteral("Streamer");
    std::optional<QString> _moderatorUserId;
};

// Where a marked moment lies inside one platform's own broadcast.
struct StreamMarkerPlatformTimestamp {
    StreamPlatform platform = StreamPlatform::youtube;
    QString streamId;
    std::optional<QString> liveSessionId;
    // markedAt minus the stream's media start; microseconds when computed,
    // whole milliseconds when read back from storage.
    std::chrono::microseconds offset{0};
};

// One marked moment of a live session.
class StreamMarker {
public:
    StreamMarker() = default;
    StreamMarker(QString markerId, QString sessionId, UtcTime capturedAt, UtcTime markedAt,
                 std::optional<QString> description, UtcTime createdAt, UtcTime updatedAt, StreamMarkerAuthor createdBy,
                 QList<StreamMarkerPlatformTimestamp> platformTimestamps);

    const QString &markerId() const { return _markerId; }
    const QString &sessionId() const { return _sessionId; }
    UtcTime capturedAt() const { return _capturedAt; }
    UtcTime markedAt() const { return _markedAt; }
    const std::optional<QString> &description() const { return _description; }
    UtcTime createdAt() const { return _createdAt; }
    UtcTime updatedAt() const { return _updatedAt; }
    const StreamMarkerAuthor &createdBy() const { return _createdBy; }
    const QList<StreamMarkerPlatformTimestamp> &platformTimestamps() const { return _platformTimestamps; }

    // markedAt minus capturedAt; signed.
    std::chrono::microseconds adjustment() const { return _markedAt - _capturedAt; }

private:
    QString _markerId;
    QString _sessionId;
    UtcTime _capturedAt;
    UtcTime _markedAt;
    std::optional<QString> _description;
    UtcTime _createdAt;
    UtcTime _updatedAt;
    StreamMarkerAuthor _createdBy;
    QList<StreamMarkerPlatformTimestamp> _platformTimestamps;
};

// The quick-marker hotkey's request to open the marker editor; the home
// screen opens it once per new sequence number (the first request is 1).
struct StreamMarkerQuickAddRequest {
    qint64 sequence = 0;
    QString sessionId;
    UtcTime capturedAt;
};
