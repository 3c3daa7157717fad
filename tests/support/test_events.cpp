/*
 * Builds normalized events from the few values a test cares about and fills in the rest with fixed
 * ones. Both event builders take their author from viewer(), so events with the same platform and
 * user id share the same author data.
 */
#include "test_events.h"

#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"

namespace test_events {

PlatformUser viewer(StreamPlatform platform, const QString &userId, const QString &displayName)
{
    return PlatformUser(platform, userId, displayName, std::nullopt, {PlatformUserRole::viewer});
}

NormalizedPlatformEvent chat(StreamPlatform platform, const QString &platformEventId, const QString &text,
                             std::optional<QString> liveSessionId, const QString &userId, UtcTime occurredAt)
{
    // The raw data holds just the id and the text, so two calls with equal id and text carry equal
    // raw data even when occurredAt differs.
    Json raw = Json::object();
    raw["id"] = platformEventId.toStdString();
    raw["text"] = text.toStdString();
    return NormalizedPlatformEvent(UnifiedEventType::chatMessage, platform, platformEventId, std::move(liveSessionId),
                                   occurredAt, viewer(platform, userId), std::make_shared<ChatMessagePayload>(text),
                                   SharedJson(), SharedJson(std::move(raw)));
}

NormalizedPlatformEvent follow(StreamPlatform platform, const QString &userId, std::optional<QString> liveSessionId)
{
    // A follow has no platform event id, and its time is fixed at 1 microsecond.
    return NormalizedPlatformEvent(UnifiedEventType::follow, platform, std::nullopt, std::move(liveSessionId),
                                   UtcTime::fromMicros(1), viewer(platform, userId), FollowPayload::instance());
}

} // namespace test_events
