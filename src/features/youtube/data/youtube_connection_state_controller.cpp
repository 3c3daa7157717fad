#include "features/youtube/data/youtube_connection_state_controller.h"

#include "core/events/domain/payloads/generic_event_payload.h"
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

NormalizedPlatformEvent YouTubeLifecycleEventFactory::create(const YouTubeLiveBroadcast &broadcast,
                                                             const YouTubeLinkState &link, const QString &summary,
                                                             UnifiedEventType type, UtcTime now)
{
    PlatformUser user(StreamPlatform::youtube, link.youtubeChannelId.value_or(QStringLiteral("youtube")),
                      link.bestName().value_or(QStringLiteral("YouTube")), link.avatarUrl,
                      {PlatformUserRole::broadcaster});
    Json data{{"broadcastId", broadcast.id}, {"title", broadcast.title}};
    return NormalizedPlatformEvent(type, StreamPlatform::youtube,
                                   QStringLiteral("youtube-lifecycle:") + toName(type) + QLatin1Char(':') + broadcast.id,
                                   broadcast.id, now, std::move(user),
                                   std::make_shared<GenericEventPayload>(summary, SharedJson(std::move(data)), 1));
}
