/*
 * Compares each fetched subscriber list with the subscription ids already seen and returns a
 * follow event for each new one, after a first poll that returns none.
 */
#include "features/youtube/data/youtube_subscriber_tracker.h"

#include "core/events/domain/payloads/follow_payload.h"
#include "features/youtube/data/youtube_api.h"

QCoro::Task<QList<NormalizedPlatformEvent>> YouTubeSubscriberTracker::poll(std::optional<QString> liveSessionId)
{
    const QList<YouTubeRecentSubscriber> subscribers = co_await _api.recentSubscribers();
    QList<NormalizedPlatformEvent> events;
    // Set only after a successful fetch: if the request throws, the next poll still takes the
    // baseline.
    if (!_primed) {
        _seen.clear();
        for (const auto &subscriber : subscribers)
            _seen.insert(subscriber.subscriptionId);
        _primed = true;
        co_return events;
    }
    for (auto it = subscribers.crbegin(); it != subscribers.crend(); ++it) {
        if (_seen.contains(it->subscriptionId))
            continue;
        // Remembered at once, so an id listed twice in one answer yields a single event.
        _seen.insert(it->subscriptionId);
        PlatformUser user(StreamPlatform::youtube, it->channelId, it->displayName, it->avatarUrl,
                          {PlatformUserRole::viewer});
        events.append(NormalizedPlatformEvent(
            UnifiedEventType::follow, StreamPlatform::youtube, QStringLiteral("youtube-subscription:") + it->subscriptionId,
            liveSessionId, it->subscribedAt.value_or(_clock.now()), std::move(user), FollowPayload::instance(),
            SharedJson(Json{{"youtubeSubscriberVisibility", "publicOnly"},
                            {"youtubeSubscriberSource", "myRecentSubscribers"}})));
    }
    co_return events;
}

// The next poll takes a new baseline, so subscribers gained in between produce no events.
void YouTubeSubscriberTracker::reset()
{
    _seen.clear();
    _primed = false;
}
