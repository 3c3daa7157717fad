#pragma once

#include "core/common/utc_time.h"
#include "core/platform/domain/platform_connection_status.h"
#include "core/platform/domain/stream_platform.h"

#include <QMetaType>
#include <QString>

#include <optional>

// A connector's state: one immutable value per change.
class PlatformConnection {
public:
    // The fields copyWith may change; an absent field keeps its value.
    // clearLiveSessionId drops the live session id and the stream start,
    // whatever liveSessionId says; clearLastError drops the error, whatever
    // lastError says. The platform and (unless cleared) the stream start
    // never change through copyWith.
    struct Changes {
        std::optional<PlatformConnectionStatus> status = std::nullopt;
        std::optional<QString> accountName = std::nullopt;
        std::optional<qint64> viewerCount = std::nullopt;
        std::optional<bool> viewerCountAvailable = std::nullopt;
        std::optional<QString> liveSessionId = std::nullopt;
        bool clearLiveSessionId = false;
        std::optional<QString> lastError = std::nullopt;
        bool clearLastError = false;
    };

    PlatformConnection() = default;
    explicit PlatformConnection(StreamPlatform platform,
                                PlatformConnectionStatus status = PlatformConnectionStatus::unlinked,
                                std::optional<QString> accountName = std::nullopt, qint64 viewerCount = 0,
                                bool viewerCountAvailable = false, std::optional<QString> liveSessionId = std::nullopt,
                                std::optional<UtcTime> streamStartedAt = std::nullopt,
                                std::optional<QString> lastError = std::nullopt);

    StreamPlatform platform() const { return _platform; }
    PlatformConnectionStatus status() const { return _status; }
    // The linked channel or account as shown to the streamer.
    const std::optional<QString> &accountName() const { return _accountName; }
    qint64 viewerCount() const { return _viewerCount; }
    // Whether viewerCount means anything.
    bool viewerCountAvailable() const { return _viewerCountAvailable; }
    // The platform's identifier of the current live stream.
    const std::optional<QString> &liveSessionId() const { return _liveSessionId; }
    const std::optional<UtcTime> &streamStartedAt() const { return _streamStartedAt; }
    // An English sentence for the streamer.
    const std::optional<QString> &lastError() const { return _lastError; }

    // Connected, or reconnecting while a live session id is known.
    bool isConnected() const;

    PlatformConnection copyWith(const Changes &changes) const;

private:
    StreamPlatform _platform = StreamPlatform::youtube;
    PlatformConnectionStatus _status = PlatformConnectionStatus::unlinked;
    std::optional<QString> _accountName;
    qint64 _viewerCount = 0;
    bool _viewerCountAvailable = false;
    std::optional<QString> _liveSessionId;
    std::optional<UtcTime> _streamStartedAt;
    std::optional<QString> _lastError;
};

Q_DECLARE_METATYPE(PlatformConnection)
