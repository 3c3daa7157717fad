/*
 * Pins down the sample workspace built for a given moment: the events with their order, times,
 * users and speech policy, then rankings, connections and music. The moment is passed to build, so
 * times can be compared exactly as offsets from it and the tests do not depend on the real clock.
 */
#include "app/runtime/demo_workspace_data.h"

#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/gift_payload.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(DemoWorkspaceData, TwentyFiveEventsInSequenceAndTimeOrderWithTheGivenTexts)
{
    const UtcTime now = *UtcTime::parseIso8601(QStringLiteral("2026-12-14T12:00:00Z"));
    const DemoWorkspaceData data = DemoWorkspaceData::build(now);
    // The size is asserted first because the checks below index up to 24.
    ASSERT_EQ(data.events.size(), 25);
    for (qsizetype i = 0; i < data.events.size(); ++i) {
        // Sequence numbers start at 1: index 0 has sequence 1 and index 24 has 25.
        EXPECT_EQ(data.events[i].sequence(), i + 1);
        if (i > 0) {
            // The comparison is strict, so two events with the same time would fail.
            EXPECT_LT(data.events[i - 1].occurredAt(), data.events[i].occurredAt());
        }
        EXPECT_EQ(data.events[i].metadata(), (Json{{"demo", true}}));
        EXPECT_FALSE(data.events[i].sessionId());
    }
    const UnifiedEvent &first = data.events.first();
    EXPECT_EQ(first.eventId(), QStringLiteral("demo-chat-0"));
    // 165 seconds before noon is 11:57:15. Index 19 lies at 32 seconds before, so 133 seconds
    // cover 19 steps, an average of 7 seconds for each event.
    EXPECT_EQ(first.occurredAt(), now + (-165s));
    EXPECT_EQ(payloadAs<ChatMessagePayload>(first.payload())->plainText(), QStringLiteral("That transition was so smooth!"));
    EXPECT_EQ(first.user().displayName(), QStringLiteral("LunaRay"));
    EXPECT_EQ(first.user().avatarUrl(), QStringLiteral("https://i.pravatar.cc/160?img=12"));
    EXPECT_EQ(data.events[19].occurredAt(), now + (-32s));
    EXPECT_EQ(payloadAs<ChatMessagePayload>(data.events[16].payload())->plainText(), QStringLiteral("That reaction made my day 😂"));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(data.events[i].policy().ttsAllowed, i % 4 != 0) << i;
    EXPECT_EQ(data.events[15].user().displayName(), QStringLiteral("LunaRay")) << "user index wraps at 15";

    const UnifiedEvent &rose = data.events[24];
    // This id carries the sequence number, 25 for index 24, whereas the chat ids count from 0.
    EXPECT_EQ(rose.eventId(), QStringLiteral("demo-event-25"));
    const auto gift = payloadAs<GiftPayload>(rose.payload());
    // The payload is asserted before use, since a payload of another kind would leave nothing to
    // read.
    ASSERT_TRUE(gift);
    EXPECT_EQ(gift->coins(), 250);
    EXPECT_EQ(rose.user().displayName(), QStringLiteral("AveryNova"));
    EXPECT_FALSE(rose.policy().ttsAllowed);
}

TEST(DemoWorkspaceData, RankingsConnectionsAndMusicAreTheSampleOnes)
{
    const UtcTime now = *UtcTime::parseIso8601(QStringLiteral("2026-12-14T12:00:00Z"));
    const DemoWorkspaceData data = DemoWorkspaceData::build(now);
    ASSERT_EQ(data.topLikers.size(), 6);
    EXPECT_EQ(data.topLikers[0].user.displayName(), QStringLiteral("NovaBloom"));
    EXPECT_EQ(data.topLikers[0].likes, 18420);
    EXPECT_EQ(data.topDonators[0].user.displayName(), QStringLiteral("AmberFox"));
    EXPECT_EQ(data.liveViewers.size(), 5);
    ASSERT_EQ(data.connections.size(), 3);
    EXPECT_EQ(data.connections[2].accountName(), QStringLiteral("@lumora.demo"));
    EXPECT_EQ(data.connections[2].viewerCount(), 1247);
    EXPECT_EQ(data.music.queue.size(), 4);
    EXPECT_EQ(data.music.history.size(), 4);
    // The whole dump is compared as text, so the order of the keys counts as well as the values.
    // requestedAt is two minutes before the given noon.
    EXPECT_EQ(dumpJson(data.music.nowPlaying),
              R"({"id":"demo-music-1","status":"playing","provider":"spotify","track":{"id":"demo-track-1",)"
              R"("name":"Midnight Drive","artists":["Neon Harbor"],"album":"Afterglow",)"
              R"("artworkUrl":"https://picsum.photos/seed/lumora-demo-1/240/240","durationMs":210000,"provider":"spotify",)"
              R"("providerLabel":"Spotify"},"requestedAt":"2026-12-14T11:58:00.000Z","requester":{"userKey":"twitch:demo-user-2",)"
              R"("displayName":"PixelHarbor","platform":"twitch","avatarUrl":"https://i.pravatar.cc/160?img=13"},"actionBy":null})");
    EXPECT_EQ(data.music.history.last()["actionBy"], "Completed");
    // The ids come from a static call and need no built data. They follow the zero-based chat
    // numbering, as in demo-chat-0.
    EXPECT_EQ(DemoWorkspaceData::initialImportantIds(), (QStringList{QStringLiteral("demo-chat-7"), QStringLiteral("demo-chat-17")}));
}
