// The TikTok connector on the real event road: both fakes (product API and
// connector service), a real temporary database and LumoraCoreRuntime.

#include "tiktok_test_support.h"

#include "core/events/application/event_processor.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/policy/data/sqlite_user_override_repository.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/application/session_manager.h"
#include "core/sessions/data/sqlite_session_repository.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Status = PlatformConnectionStatus;

namespace {

// Drives the connector against a fake ticket API and a fake service, with its events running
// through a LumoraCoreRuntime into a SQLite database. The constructor builds the repositories on
// the harness's database, hands them to the runtime, then collects published events and runtime
// errors in two lists. A test sends service messages, moves the virtual clock to end waits and
// windows, and calls settle() before it reads the lists or the table. Socket traffic runs in real
// time, so its effects are polled for and not assumed.
class TikTokEndToEndTest : public ::testing::Test {
protected:
    TikTokEndToEndTest()
    {
        events = std::make_unique<SqliteEventRepository>(*tiktok.database);
        sessions = std::make_unique<SqliteSessionRepository>(*tiktok.database, clock);
        overrides = std::make_unique<SqliteUserOverrideRepository>(*tiktok.database, clock);
        // The error callback captures this and appends to the errors list, so that list has to
        // outlive the runtime.
        runtime = awaitTask(LumoraCoreRuntime::create(
            clock, {&tiktok.connector()}, *events, [this](const CoreRuntimeError &error) { errors.append(error); },
            *sessions, *overrides));
        runtime->eventBus().subscribe(&tiktok.connector(), [this](const UnifiedEvent &event) { published.append(event); });
    }

    ~TikTokEndToEndTest() override
    {
        // The published and errors lists are declared after the runtime, so implicit destruction
        // would remove them first. Disposing and resetting here ends the runtime while its
        // callbacks still have something to append to.
        awaitTask(runtime->dispose());
        runtime.reset();
    }

    // Waits for the event processor before the session writes, so that writes queued while events
    // are still being processed are covered too. Reading the table or the published list without
    // this would race with the pipeline.
    void settle()
    {
        awaitTask(runtime->eventProcessor().idle(), 30000);
        awaitTask(runtime->sessionManager().pendingWrites());
    }

    QList<UnifiedEvent> publishedOf(UnifiedEventType type) const
    {
        QList<UnifiedEvent> result;
        for (const UnifiedEvent &event : published) {
            if (event.type() == type)
                result.append(event);
        }
        return result;
    }

    // Texts come in publication order. The payload stays in a local while payloadAs looks into it,
    // and the cast result is used unchecked, so each chatMessage event must carry a
    // ChatMessagePayload.
    QStringList chatTexts() const
    {
        QStringList texts;
        for (const UnifiedEvent &event : publishedOf(UnifiedEventType::chatMessage)) {
            const EventPayloadPtr payload = event.payload();
            texts.append(payloadAs<ChatMessagePayload>(payload)->plainText());
        }
        return texts;
    }

    // Counts rows of every event type, not just chats. COUNT(*) yields one row even for an empty
    // table, so first() has something to read.
    qint64 storedCount()
    {
        const SqliteRows rows = awaitTask(tiktok.database->select(QStringLiteral("SELECT COUNT(*) AS n FROM unified_events")));
        return rows.first().at(0).integerValue();
    }

    // Declared before the harness, which takes the clock in its initializer. The harness in turn
    // precedes the repositories, so they are destroyed before the database they work on.
    VirtualClock clock;
    TikTokConnectorHarness tiktok{clock};
    std::unique_ptr<SqliteEventRepository> events;
    std::unique_ptr<SqliteSessionRepository> sessions;
    std::unique_ptr<SqliteUserOverrideRepository> overrides;
    std::unique_ptr<LumoraCoreRuntime> runtime;
    QList<UnifiedEvent> published;
    QList<CoreRuntimeError> errors;
};

// One gift message whose repeatEnd is set, which the test expects to see as an ended combo. The
// diamonds are per piece: 3 repeats at 5 diamonds must come out as 15 coins.
Json giftPayload(const QString &userId, qint64 repeatCount, qint64 diamonds)
{
    return Json{{"user", {{"userId", userId}, {"nickname", "Gifter"}}},
                {"giftId", 5655},
                {"repeatCount", repeatCount},
                {"repeatEnd", 1},
                {"gift", {{"name", "Rose"}, {"diamondCount", diamonds}, {"type", 1}}}};
}

// The total is a fixed 999 that matches no sum of counts, so a batch built from it instead of from
// count would show up in the test.
Json likePayload(const QString &userId, qint64 count)
{
    return Json{{"user", {{"userId", userId}, {"nickname", "Liker"}}}, {"count", count}, {"total", 999}};
}

} // namespace

// The phases build on each other: ticket requests, greetings and chat texts are counted from the
// start of the test, so a step added early shifts the numbers expected later.
TEST_F(TikTokEndToEndTest, ALiveConnectionCarriesChatGiftsLikesAndViewersOntoTheRoadAndSurvivesADroppedSocket)
{
    // Ticket, open, initial LIVE check answered by the first chat.
    tiktok.connectLive(QStringLiteral("room-7"));
    EXPECT_EQ(tiktok.api.ticketRequests(), 1);
    ASSERT_EQ(tiktok.service.server().handshakes().size(), 1);
    EXPECT_EQ(tiktok.service.server().handshakes().first().header("Authorization"), "Bearer ticket-1");
    EXPECT_EQ(tiktok.status(), Status::connected);
    EXPECT_EQ(tiktok.connector().connection().liveSessionId(), QStringLiteral("room-7"));
    EXPECT_EQ(tiktok.connector().connection().accountName(), QStringLiteral("Streamer"));

    // Chat with a native id, repeated by the provider: stored once.
    tiktok.service.sendEvent(tiktokEvent("chat", chatPayload("u1", "hello there", "m-1"), "s-1", "room-7"));
    // The message id m-1 is the same but the event id differs (s-1, then s-2), so the repeat has
    // to be recognised by the message id.
    tiktok.service.sendEvent(tiktokEvent("chat", chatPayload("u1", "hello there", "m-1"), "s-2", "room-7"));
    // A gift combo of three roses at five coins.
    tiktok.service.sendEvent(tiktokEvent("gift", giftPayload("u2", 3, 5), "s-3", "room-7"));
    // A like burst of one viewer: merged into one batch when the window ends.
    for (int i = 0; i < 4; ++i)
        tiktok.service.sendEvent(tiktokEvent("like", likePayload("u3", 5), QStringLiteral("like-%1").arg(i), "room-7"));
    // The room's viewers.
    tiktok.service.sendEvent(tiktokEvent(
        "roomUserSeq",
        Json{{"viewerCount", 1234},
             {"ranksList", Json::array({Json{{"user", {{"userId", "v1"}, {"nickname", "Ann"}}}},
                                        Json{{"user", {{"userId", "v2"}, {"nickname", "Bob"}}}},
                                        Json{{"user", {{"userId", "v3"}, {"nickname", "Cy"}}}}})}},
        "s-4", "room-7"));
    // The viewer message was sent last on the same socket, so once its count shows, the chats, the
    // gift and the likes before it have arrived as well. Advancing the clock earlier could close
    // the like window too soon.
    ASSERT_TRUE(waitUntil([&] { return tiktok.connector().connection().viewerCount() == 1234; }));
    clock.advance(2s);
    settle();

    // The text "first!" is the chat that connectLive used to confirm the LIVE.
    EXPECT_EQ(chatTexts(), (QStringList{QStringLiteral("first!"), QStringLiteral("hello there")}));
    const QList<UnifiedEvent> gifts = publishedOf(UnifiedEventType::gift);
    ASSERT_EQ(gifts.size(), 1);
    const EventPayloadPtr giftData = gifts.first().payload();
    EXPECT_EQ(payloadAs<GiftPayload>(giftData)->count(), 3);
    EXPECT_EQ(payloadAs<GiftPayload>(giftData)->coins(), 15);
    EXPECT_TRUE(payloadAs<GiftPayload>(giftData)->comboEnded());
    const QList<UnifiedEvent> likes = publishedOf(UnifiedEventType::likeBatch);
    ASSERT_EQ(likes.size(), 1);
    const EventPayloadPtr likeData = likes.first().payload();
    // Four messages of 5 likes each give 20. The batch stands for several messages, so it carries
    // no platform event id of its own.
    EXPECT_EQ(payloadAs<LikeBatchPayload>(likeData)->count(), 20);
    EXPECT_EQ(likes.first().metadata().value("aggregated", false), true);
    EXPECT_FALSE(likes.first().platformEventId().has_value());
    EXPECT_TRUE(tiktok.connector().connection().viewerCountAvailable());
    ASSERT_EQ(tiktok.connector().liveViewers().size(), 3);
    EXPECT_EQ(tiktok.connector().liveViewers().first().displayName(), QStringLiteral("Ann"));
    EXPECT_FALSE(published.first().sessionId()->isEmpty());

    // The socket drops: the connector reconnects on its own, straight to
    // connected, and the provider's replay of the room's recent chat is dropped.
    tiktok.service.dropConnection();
    // The test moves no time and sends no confirming chat here: the first reconnect attempt needs
    // no ten-second wait, and returning to the same room needs no new initial check.
    ASSERT_TRUE(tiktok.waitForStatus(Status::reconnecting));
    ASSERT_TRUE(tiktok.waitForGreeting(2));
    ASSERT_TRUE(tiktok.waitForStatus(Status::connected));
    // A reconnect fetches a new ticket instead of reusing the first one.
    EXPECT_EQ(tiktok.api.ticketRequests(), 2);
    EXPECT_EQ(tiktok.connector().connection().liveSessionId(), QStringLiteral("room-7"));
    // This replay is given neither a message id nor an event id, unlike the next one, which
    // repeats m-1.
    tiktok.service.sendEvent(tiktokEvent("chat", chatPayload("warmup", "first!"), {}, "room-7"));
    tiktok.service.sendEvent(tiktokEvent("chat", chatPayload("u1", "hello there", "m-1"), "s-1", "room-7"));
    tiktok.service.sendEvent(tiktokEvent("chat", chatPayload("u4", "back again"), "s-9", "room-7"));
    // Each poll settles first, since a chat may have reached the connector but not yet the bus.
    // The three texts are "first!", "hello there" and "back again", so neither replay was added.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return chatTexts().size() == 3;
    }));
    EXPECT_EQ(chatTexts().last(), QStringLiteral("back again"));

    // A second drop while the service refuses every handshake: three attempts,
    // ten seconds apart on the clock, then a manual retry is offered.
    tiktok.service.server().refuseHandshakes(503);
    // The refusal is already in place when the socket drops, so the first attempt cannot slip
    // through.
    tiktok.service.dropConnection();
    ASSERT_TRUE(tiktok.waitForLastError(QStringLiteral("TikTok LIVE reconnect 1/3 failed: ")));
    // The failure text is followed by the notice of the wait. The clock moves only after that
    // notice, otherwise the time could pass before the loop has begun waiting.
    ASSERT_TRUE(waitUntil([&] {
        return tiktok.connector().connection().lastError()
               == QStringLiteral("TikTok LIVE reconnect 1/3 failed. Retrying in 10s…");
    }));
    EXPECT_EQ(tiktok.status(), Status::reconnecting);
    clock.advance(9s);
    // One ticket for the first connection, one for the first reconnect and one for the failed
    // attempt 1. After 9 of the 10 seconds, attempt 2 has not asked for another.
    EXPECT_EQ(tiktok.api.ticketRequests(), 3);
    clock.advance(1s);
    ASSERT_TRUE(tiktok.waitForLastError(QStringLiteral("TikTok LIVE reconnect 2/3 failed: ")));
    ASSERT_TRUE(tiktok.waitForLastError(QStringLiteral("TikTok LIVE reconnect 2/3 failed. Retrying in 10s…")));
    clock.advance(10s);
    ASSERT_TRUE(tiktok.waitForStatus(Status::retryAvailable));
    EXPECT_EQ(tiktok.connector().connection().lastError(),
              QStringLiteral("The TikTok connector connection was interrupted. Automatic reconnect failed after 3 "
                             "attempts. Retry manually."));
    EXPECT_FALSE(tiktok.connector().connection().liveSessionId().has_value());
    // Two tickets from the successful connections plus three from the refused attempts: each
    // attempt fetches its own, even when the handshake then fails.
    EXPECT_EQ(tiktok.api.ticketRequests(), 5);

    settle();
    // Compared with the published list and not with a fixed number, so it holds for each event the
    // runtime published, whatever its type.
    EXPECT_EQ(storedCount(), published.size());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(TikTokEndToEndTest, AFailingNormalizerIsReportedOnceAndTheConnectionKeepsEveryLaterMessage)
{
    tiktok.connectLive(QStringLiteral("room-8"));
    Json exploding = chatPayload("u1", "look");
    // The emote image is what sets this chat apart from the ordinary one sent after it, and what
    // makes its normalization fail.
    exploding["emotes"] = Json::array({Json{{"emoteId", "e1"}, {"image", {{"url", "https://cdn.test/explode.png"}}}}});
    tiktok.service.sendEvent(tiktokEvent("chat", exploding, "s-1", "room-8"));
    tiktok.service.sendEvent(tiktokEvent("chat", chatPayload("u2", "still here"), "s-2", "room-8"));
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return chatTexts().contains(QStringLiteral("still here"));
    }));
    // Checked only after the later chat came through, so the single error belongs to the first
    // chat and the stream was not stopped by it.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first().source(), CoreRuntimeErrorSource::connectorEventStream);
    EXPECT_EQ(errors.first().platform(), StreamPlatform::tiktok);
    EXPECT_EQ(tiktok.status(), Status::connected);
}
