/*
 * Builds one normalized event from a broadcast record and the linked channel; it keeps no state,
 * and the caller supplies the type, the summary and the time.
 */
#include "features/youtube/data/youtube_lifecycle_event_factory.h"

#include "core/events/domain/payloads/generic_event_payload.h"

NormalizedPlatformEvent YouTubeLifecycleEventFactory::create(const YouTubeLiveBroadcast &broadcast,
                                                             const YouTubeLinkState &link, const QString &summary,
                                                             UnifiedEventType type, UtcTime now)
{
    // value_or() fills in only a missing value, so an unlinked channel still gives the event a
    // user.
    PlatformUser user(StreamPlatform::youtube, link.youtubeChannelId.value_or(QStringLiteral("youtube")),
                      link.bestName().value_or(QStringLiteral("YouTube")), link.avatarUrl,
                      {PlatformUserRole::broadcaster});
    Json data{{"broadcastId", broadcast.id}, {"title", broadcast.title}};
    // The id has no time in it: repeated calls for one type and broadcast give equal ids.
    return NormalizedPlatformEvent(type, StreamPlatform::youtube,
                                   QStringLiteral("youtube-lifecycle:") + toName(type) + QLatin1Char(':') + broadcast.id,
                                   broadcast.id, now, std::move(user),
                                   std::make_shared<GenericEventPayload>(summary, SharedJson(std::move(data)), 1));
}
