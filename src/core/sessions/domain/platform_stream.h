#pragma once

#include "core/common/utc_time.h"
#include "core/platform/domain/stream_platform.h"

#include <QMetaType>
#include <QString>

#include <optional>

// One platform's own broadcast inside a live session.
class PlatformStream {
public:
    // The fields copyWith may change (closing and reopening a stream); an
    // absent field keeps its value, clearEndedAt reopens whatever endedAt says.
    struct Changes {
        std::optional<UtcTime> mediaStartedAt = std::nullopt;
        std::optional<UtcTime> endedAt = std::nullopt;
        bool clearEndedAt = false;
    };

    PlatformStream() = default;
    PlatformStream(QString streamId, StreamPlatform platform, std::optional<QString> liveSessionId,
                   std::optional<UtcTime> mediaStartedAt, UtcTime startedAt,
                   std::optional<UtcTime> endedAt = std::nullopt);

    // "platform-stream-<microseconds>-<counter>".
    const QString &streamId() const { return _streamId; }
    StreamPlatform platform() const { return _platform; }
    // The platform's live session id exactly as the connection reported it.
    const std::optional<QString> &liveSessionId() const { return _liveSessionId; }
    // The platform's own start time of the broadcast.
    const std::optional<UtcTime> &mediaStartedAt() const { return _mediaStartedAt; }
    // Local time at which the stream joined the session.
    UtcTime startedAt() const { return _startedAt; }
    // Local time at which it left; absent while the stream is open.
    const std::optional<UtcTime> &endedAt() const { return _endedAt; }
    bool isOpen() const { return !_endedAt.has_value(); }

    PlatformStream copyWith(const Changes &changes) const;

private:
    QString _streamId;
    StreamPlatform _platform = StreamPlatform::youtube;
    std::optional<QString> _liveSessionId;
    std::optional<UtcTime> _mediaStartedAt;
    UtcTime _startedAt;
    std::optional<UtcTime> _endedAt;
};

Q_DECLARE_METATYPE(PlatformStream)
