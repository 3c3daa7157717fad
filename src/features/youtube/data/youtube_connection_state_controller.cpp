#include "features/youtube/data/youtube_connection_state_controller.h"

#include "features/youtube/data/youtube_temporary_diagnostics.h"

YouTubeConnectionStateController::YouTubeConnectionStateController(YouTubeTemporaryDiagnostics &diagnostics,
                                                                   QObject *parent)
    : QObject(parent), _diagnostics(diagnostics)
{
}

void YouTubeConnectionStateController::update(const Update &values)
{
    const PlatformConnection &current = _connection;
    std::optional<QString> accountName = values.accountName ? values.accountName : current.accountName();
    if (values.clearAccountName)
        accountName.reset();
    std::optional<QString> liveSessionId = values.liveSessionId ? values.liveSessionId : current.liveSessionId();
    std::optional<UtcTime> streamStartedAt = values.streamStartedAt ? values.streamStartedAt
                                                                    : current.streamStartedAt();
    if (values.clearLiveSessionId) {
        liveSessionId.reset();
        streamStartedAt.reset();
    }
    std::optional<QString> lastError = values.lastError ? values.lastError : current.lastError();
    if (values.clearLastError)
        lastError.reset();
    const PlatformConnectionStatus previous = current.status();
    const PlatformConnectionStatus status = values.status.value_or(previous);
    _connection = PlatformConnection(StreamPlatform::youtube, status, accountName,
                                     values.viewerCount.value_or(current.viewerCount()),
                                     values.viewerCountAvailable.value_or(current.viewerCountAvailable()),
                                     liveSessionId, streamStartedAt, lastError);
    if (status != previous || values.lastError)
        _diagnostics.record(QStringLiteral("client_status"), Json{{"status", toName(status)},
                                                                  {"previousStatus", toName(previous)},
                                                                  {"hasError", values.lastError.has_value()}});
    if (!_disposed)
        emit changed(_connection);
}
