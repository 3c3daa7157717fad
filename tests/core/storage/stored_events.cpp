/*
 * Builds events for the storage tests from a sequence number, so that equal input gives equal
 * events and a test can predict ids and times. storedEvent() fills a plain event from a shape in
 * which a test sets just the fields it cares about, while richChatEvent() makes a large, realistic
 * one. deliveryOf() goes the other way and reduces an event to what the platform delivered.
 */
#include "stored_events.h"

#include "core/events/domain/chat/chat_message_fragment.h"
#include "core/events/domain/chat/chat_message_shared_source.h"
#include "core/events/domain/payloads/chat_message_payload.h"

UnifiedEvent storedEvent(const StoredEventShape &shape)
{
    // Sequence 3 gives 3,000,000 microseconds, so events sort the same way by time and by
    // sequence.
    const UtcTime at = UtcTime::fromMicros(shape.sequence * 1'000'000);
    EventPayloadPtr payload = shape.payload;
    if (!payload)
        payload = std::make_shared<ChatMessagePayload>(QStringLiteral("message %1").arg(shape.sequence));
    return UnifiedEvent(QStringLiteral("event-%1").arg(shape.sequence), 1, shape.type, shape.platform,
                        shape.platformEventId, shape.liveSessionId, shape.sessionId, at, at, shape.sequence,
                        PlatformUser(shape.platform, shape.userId, QStringLiteral("Viewer ") + shape.userId),
                        std::move(payload), EventPolicyDecision{}, Json::object(),
                        shape.rawData ? std::optional<SharedJson>(*shape.rawData) : std::nullopt);
}

UnifiedEvent richChatEvent(qint64 sequence, const QString &sessionId)
{
    // Equals the text fragment and the emote name below joined together; change them as a pair.
    const QString text = QStringLiteral("hello chat, this is message number %1 Kappa").arg(sequence);
    ChatFragmentList fragments{
        std::make_shared<ChatTextFragment>(QStringLiteral("hello chat, this is message number %1 ").arg(sequence)),
        std::make_shared<ChatEmoteFragment>(QStringLiteral("25"), QStringLiteral("Kappa"),
                                            QStringLiteral("https://static-cdn.example/emoticons/25/2.0"), false,
                                            1.0),
    };
    // The remainder limits the chat to 997 different viewers who keep coming back: sequence 1000
    // is "user-3", as is sequence 3.
    PlatformUser user(StreamPlatform::twitch, QStringLiteral("user-%1").arg(sequence % 997),
                      QStringLiteral("Viewer%1").arg(sequence % 997),
                      QStringLiteral("https://static-cdn.example/avatars/%1.png").arg(sequence % 997),
                      {PlatformUserRole::subscriber, PlatformUserRole::vip},
                      {PlatformUserBadge(QStringLiteral("subscriber/12"), QStringLiteral("Subscriber"),
                                         QStringLiteral("https://static-cdn.example/badges/sub.png"),
                                         Json{{"months", 12}})});
    const QString messageId = QStringLiteral("msg-%1").arg(sequence);
    // Built before the return statement moves `user` away, because it reads the user's id. Id and
    // text come from the same variables as the event, so the two agree.
    Json raw{{"metadata", {{"message_id", toJsonString(messageId)}, {"message_type", "notification"}}},
             {"payload",
              {{"event",
                {{"chatter_user_id", toJsonString(user.platformUserId())},
                 {"message", {{"text", toJsonString(text)}}},
                 {"color", "#1E90FF"}}}}}};
    // Neighbouring sequences lie 1,000 microseconds, one millisecond, apart.
    const UtcTime at = UtcTime::fromMicros(1'700'000'000'000'000 + sequence * 1000);
    return UnifiedEvent(QStringLiteral("event-%1").arg(sequence), 1, UnifiedEventType::chatMessage,
                        StreamPlatform::twitch, messageId, QStringLiteral("live-1"), sessionId, at, at, sequence,
                        std::move(user), std::make_shared<ChatMessagePayload>(text, fragments), EventPolicyDecision{},
                        Json{{"usernameColor", "#1E90FF"}}, raw);
}

NormalizedPlatformEvent deliveryOf(const UnifiedEvent &event)
{
    // Leaves out what is not part of a delivery: the event id, session id, sequence, receiving
    // time and policy decision.
    return NormalizedPlatformEvent(event.type(), event.platform(), event.platformEventId(),
                                   event.platformLiveSessionId(), event.occurredAt(), event.user(), event.payload(),
                                   event.sharedMetadata(), event.rawData());
}
