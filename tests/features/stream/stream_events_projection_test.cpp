/*
 * Checks which live events the events panel shows, in what order, and how its shown list changes
 * over time. Small helpers build events whose ids follow from their sequence number, so
 * expectations can be written as lists of ids. The projection tests pass a live list and a current
 * time and look at the result of that one call. The shown-list tests call synchronize() repeatedly
 * on the same object, because what an earlier call added or trimmed decides what a later one does.
 */
#include "features/stream/domain/stream_events_panel_projection.h"

#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"

#include <gtest/gtest.h>

namespace {

// Builds an event from the few values that matter here. The payload defaults to a follow whatever
// the type, so cases that depend on the payload must pass their own.
UnifiedEvent event(qint64 sequence, UnifiedEventType type, StreamPlatform platform, std::int64_t receivedMicros,
                   EventPayloadPtr payload = std::make_shared<FollowPayload>(), Json metadata = Json::object())
{
    // The id comes from the sequence alone, so two events with the same number count as the same
    // event. Both timestamps take the arrival time.
    return UnifiedEvent(QStringLiteral("event-%1").arg(sequence), 1, type, platform, std::nullopt, std::nullopt,
                        QStringLiteral("s1"), UtcTime::fromMicros(receivedMicros), UtcTime::fromMicros(receivedMicros),
                        sequence, PlatformUser(platform, QStringLiteral("u"), QStringLiteral("Viewer")), std::move(payload),
                        EventPolicyDecision{}, SharedJson(std::move(metadata)));
}

QStringList ids(const QList<UnifiedEvent> &events)
{
    QStringList list;
    for (const UnifiedEvent &e : events)
        list.append(e.eventId());
    return list;
}

// Only the two combo flags vary: a running combo is (true, false), a finished one (true, true),
// and a gift outside a combo has the first flag false.
EventPayloadPtr gift(bool isCombo, bool comboEnded)
{
    return std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Rose"), 1, std::nullopt, std::nullopt, std::nullopt,
                                         isCombo, comboEnded);
}

} // namespace

TEST(StreamEventsPanelProjection, ShowsEveryEventButChatLikesRoomMessagesGoalsAndRunningCombos)
{
    // Events 1, 3, 4, 6 and 9 drop out as chat, goal progress, room message, running combo and
    // likes. Event 10 carries a number where a subtype name is expected; it matches no exclusion
    // and stays.
    const QList<UnifiedEvent> live{
        event(1, UnifiedEventType::chatMessage, StreamPlatform::twitch, 10, std::make_shared<ChatMessagePayload>(QStringLiteral("hi"))),
        event(2, UnifiedEventType::follow, StreamPlatform::twitch, 20, std::make_shared<FollowPayload>(),
              Json{{"twitchEventSubType", "channel.follow"}}),
        event(3, UnifiedEventType::platformEvent, StreamPlatform::twitch, 30, std::make_shared<FollowPayload>(),
              Json{{"twitchEventSubType", "channel.goal.progress"}}),
        event(4, UnifiedEventType::platformEvent, StreamPlatform::tiktok, 40, std::make_shared<FollowPayload>(),
              Json{{"tiktokEventType", "roomMessage"}}),
        event(5, UnifiedEventType::platformEvent, StreamPlatform::tiktok, 50, std::make_shared<FollowPayload>(),
              Json{{"tiktokEventType", "share"}}),
        event(6, UnifiedEventType::gift, StreamPlatform::tiktok, 60, gift(true, false)),
        event(7, UnifiedEventType::gift, StreamPlatform::tiktok, 70, gift(true, true)),
        event(8, UnifiedEventType::gift, StreamPlatform::tiktok, 80, gift(false, true)),
        event(9, UnifiedEventType::likeBatch, StreamPlatform::tiktok, 90, std::make_shared<LikeBatchPayload>(5)),
        event(10, UnifiedEventType::platformEvent, StreamPlatform::twitch, 95, std::make_shared<FollowPayload>(),
              Json{{"twitchEventSubType", 42}}),
    };
    // The current time lies after the last arrival at 95, and no shown event leaves a later moment
    // to wait for, so there is no deadline.
    const auto result = StreamEventsPanelProjection::project(live, UtcTime::fromMicros(100));
    EXPECT_EQ(ids(result.events), (QStringList{QStringLiteral("event-2"), QStringLiteral("event-5"), QStringLiteral("event-7"),
                                               QStringLiteral("event-8"), QStringLiteral("event-10")}));
    EXPECT_FALSE(result.nextDeadline);
}

TEST(StreamEventsPanelProjection, OrdersByArrivalThenSequence)
{
    // Event 3 comes first because it arrived at 10, although its sequence is the highest. The
    // other two both arrived at 20, so their sequence decides.
    const QList<UnifiedEvent> live{event(3, UnifiedEventType::raid, StreamPlatform::kick, 10),
                                   event(1, UnifiedEventType::follow, StreamPlatform::kick, 20),
                                   event(2, UnifiedEventType::cheer, StreamPlatform::kick, 20)};
    EXPECT_EQ(ids(StreamEventsPanelProjection::project(live, UtcTime::fromMicros(0)).events),
              (QStringList{QStringLiteral("event-3"), QStringLiteral("event-1"), QStringLiteral("event-2")}));
}

TEST(StreamEventsPanelShownList, KeepsShownEventsAppendsOnlyNewOnesAndStaysBounded)
{
    // Holds at most three events, so the fourth one below forces the oldest out.
    StreamEventsPanelShownList shown(3);
    const auto a = event(1, UnifiedEventType::follow, StreamPlatform::kick, 10);
    const auto b = event(2, UnifiedEventType::follow, StreamPlatform::kick, 20);
    const auto c = event(3, UnifiedEventType::follow, StreamPlatform::kick, 5);
    // The flag true starts the list afresh from the given events; false merges them into what is
    // already shown.
    shown.synchronize({a, b}, true);
    shown.synchronize({b, c}, false); // a left the live list; c arrived with an earlier time
    EXPECT_EQ(ids(shown.events()), (QStringList{QStringLiteral("event-1"), QStringLiteral("event-2"), QStringLiteral("event-3")}));
    // Repeating the same live list must not add anything twice.
    shown.synchronize({b, c}, false);
    EXPECT_EQ(shown.size(), 3);

    const auto d = event(4, UnifiedEventType::follow, StreamPlatform::kick, 30);
    // Adding d makes four, so a is trimmed from the front. It must not return although the live
    // list still holds it.
    shown.synchronize({a, b, c, d}, false);
    EXPECT_EQ(ids(shown.events()), (QStringList{QStringLiteral("event-2"), QStringLiteral("event-3"), QStringLiteral("event-4")}));

    // A fresh start discards the earlier events, even those that were still within the bound.
    shown.synchronize({d}, true);
    EXPECT_EQ(ids(shown.events()), QStringList{QStringLiteral("event-4")});
}

TEST(StreamEventsPanelShownList, StoredEventsGoBeforeTheShownOnesOnceAndALiveCopyKeepsItsPlace)
{
    StreamEventsPanelShownList shown(4);
    const auto s1 = event(1, UnifiedEventType::follow, StreamPlatform::kick, 1);
    const auto s2 = event(2, UnifiedEventType::follow, StreamPlatform::kick, 2);
    const auto both = event(3, UnifiedEventType::follow, StreamPlatform::kick, 3);
    const auto l1 = event(4, UnifiedEventType::follow, StreamPlatform::kick, 4);
    // In this form the first list holds stored events and the second live ones; nothing is stored
    // yet, so only event-4 is shown.
    shown.synchronize({}, {l1}, true);
    // The stored events 1 and 2 go in front of event-4. Event 3 is in both lists and is treated as
    // live, so it is appended after event-4 and not placed among the stored ones.
    shown.synchronize({s1, s2, both}, {both, l1}, false);
    EXPECT_EQ(ids(shown.events()), (QStringList{QStringLiteral("event-1"), QStringLiteral("event-2"),
                                                QStringLiteral("event-4"), QStringLiteral("event-3")}));
    shown.synchronize({s1, s2, both}, {both, l1}, false);
    EXPECT_EQ(shown.size(), 4) << "once each";

    // Past the bound the oldest go, and a trimmed stored event stays gone.
    const auto l2 = event(5, UnifiedEventType::follow, StreamPlatform::kick, 5);
    // The new live event makes five against a bound of four, so event-1 goes. Events 4 and 3 have
    // left the live list but stay shown.
    shown.synchronize({s1, s2, both}, {l2}, false);
    EXPECT_EQ(ids(shown.events()), (QStringList{QStringLiteral("event-2"), QStringLiteral("event-4"),
                                                QStringLiteral("event-3"), QStringLiteral("event-5")}));
    // Event 1 is still among the stored events, yet the list must remember that it was trimmed and
    // not put it back in front.
    shown.synchronize({s1, s2, both}, {l2}, false);
    EXPECT_EQ(shown.events().first().eventId(), QStringLiteral("event-2"));
}
