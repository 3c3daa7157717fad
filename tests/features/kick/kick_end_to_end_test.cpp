/*
 * Runs the Kick connector and the core runtime against a fake Kick service, from linking an
 * account to the events held in the store. The test sends event-stream blocks, then compares the
 * stored list with the published one. One virtual clock is shared by the fake, the connector and
 * the road, so link polls and the reconnect wait come due when the test advances it. Answers still
 * arrive through the event loop, which is why steps that need one wait for its effect.
 */
#include "features/kick/application/kick_platform_connector.h"

#include "../connector_faults/connector_road.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/platform/application/platform_connection_manager.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/application/session_manager.h"
#include "features/kick/data/kick_api.h"
#include "support/await_task.h"
#include "support/fake_kick_api.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Reports success for every address without opening one, so linking depends on the polled status
// alone.
class OpeningBrowser final : public SystemBrowser {
public:
    bool open(const QUrl &) override { return true; }
};

// An event with no platform id gives an empty string, so the list keeps one entry per event.
QStringList idsOf(const QList<UnifiedEvent> &events)
{
    QStringList ids;
    for (const auto &event : events)
        ids.append(event.platformEventId().value_or(QString()));
    return ids;
}

} // namespace

// Link, connect, live, every kind of Kick event stored and published in
// order; the feed breaks and resumes after the last id on the virtual clock.
TEST(KickEndToEnd, LinkedChannelEventsAreStoredInOrderAndTheFeedResumesAfterTheLastId)
{
    using namespace kick_events;
    VirtualClock clock;
    FakeKickApi fake{&clock};
    OpeningBrowser browser;
    // A plain pointer: the test hands it to the road but deletes it itself at the end, after
    // road.stop().
    auto *connector = new KickPlatformConnector(std::make_unique<KickApi>(fake.baseUrl(), fake.tokens()), clock, browser);
    ConnectorRoad road(clock);
    road.start({connector});

    // Linking: unlinked at first, linked after the browser round trip.
    fake.setStatus(Json{{"linked", false}});
    awaitTask(connector->initialize());
    // Set before link() begins, so a poll can read a linked status at once, while the connector
    // still knows the unlinked one from initialize().
    fake.setStatus(FakeKickApi::linkedStatus());
    bool linked = false;
    // The lambda takes pointers as parameters instead of capturing them: the closure is a
    // temporary that dies with this statement, while parameters live in the coroutine's own frame.
    auto linking = [](KickPlatformConnector *target, bool *done) -> QCoro::Task<void> {
        co_await target->link();
        *done = true;
    }(connector, &linked);
    for (int i = 0; i < 10 && !linked; ++i) {
        // One status poll per turn: the turn ends once its answer was read
        // and the next wait armed, or the link was made.
        const std::uint64_t started = clock.timersStarted();
        clock.advance(750ms);
        ASSERT_TRUE(waitUntil([&] { return linked || clock.timersStarted() > started; }));
    }
    ASSERT_TRUE(linked);
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::ready);

    // Live before connect(), so the first live read finds a running stream and the status can go
    // on to connected.
    fake.setStreamState(FakeKickApi::streamState(true, 42, QStringLiteral("2026-01-01T11:58:00Z")));
    awaitTask(road.runtime().connectionManager().connect(StreamPlatform::kick));
    ASSERT_TRUE(fake.waitForFeed(1));
    ASSERT_TRUE(waitUntil([&] { return connector->connection().status() == PlatformConnectionStatus::connected; }));
    ASSERT_TRUE(road.runtime().sessionManager().activeSessionId()) << "Kick going live opens a session";

    const Json viewer = actor(QStringLiteral("77"), QStringLiteral("Viewer"),
                              Json::array({Json{{"type", "subscriber"}, {"text", "Sub"}, {"count", 3}}}), "#00FF00");
    const Json moderator = actor(QStringLiteral("88"), QStringLiteral("Mod"),
                                 Json::array({Json{{"type", "moderator"}, {"text", "Mod"}}}));
    const Json troll = actor(QStringLiteral("66"), QStringLiteral("Troll"));
    FakeEventStream *feed = fake.feed();
    feed->sendRaw(FakeKickApi::block(chat(QStringLiteral("1"), QStringLiteral("m1"),
                                          QStringLiteral("hello [emote:37226:KEKW]!"), viewer),
                                     QStringLiteral("1")));
    feed->sendComment("keep-alive");
    feed->sendRaw(FakeKickApi::block(kicksGifted(QStringLiteral("2"), viewer, QStringLiteral("Rocket"), 100),
                                     QStringLiteral("2"), true));
    feed->sendRaw(FakeKickApi::block(subscriptionGifts(QStringLiteral("3"), viewer, 5), QStringLiteral("3")));
    feed->sendRaw(FakeKickApi::block(follow(QStringLiteral("4"), viewer), QStringLiteral("4")));
    feed->sendRaw(FakeKickApi::block(subscription(QStringLiteral("5"), viewer), QStringLiteral("5")));
    feed->sendRaw(FakeKickApi::block(banned(QStringLiteral("6"), moderator, troll, "2026-01-01T12:05:05Z"),
                                     QStringLiteral("6")));
    // Blocks are read in order, so 6 as the last id means the five before it were read too.
    ASSERT_TRUE(waitUntil([&] { return connector->lastEventId() == std::optional<QString>(QStringLiteral("6")); }));

    // The feed breaks; the connector waits 2 s and asks for what came after "6".
    feed->sendRaw("id: 7\ndata: {\"type\":\"chat.mess");
    // The half block has no closing blank line, so its id 7 must not become the resume point.
    feed->abort();
    ASSERT_TRUE(waitUntil([&] { return connector->connection().status() == PlatformConnectionStatus::reconnecting; }));
    clock.advance(1s);
    EXPECT_EQ(clock.nextDueIn(), 1s) << "the reconnect waits 2 s";
    EXPECT_EQ(fake.requestCount("GET", QStringLiteral("events")), 1);
    clock.advance(1s);
    ASSERT_TRUE(fake.waitForFeed(2));
    EXPECT_EQ(fake.feedAfters(), (QList<std::optional<QString>>{std::nullopt, QStringLiteral("6")}));
    feed = fake.feed();
    // The service repeats the last event it sent, then goes on.
    feed->sendRaw(FakeKickApi::block(banned(QStringLiteral("6"), moderator, troll, "2026-01-01T12:05:05Z"),
                                     QStringLiteral("6")));
    feed->sendRaw(FakeKickApi::block(banned(QStringLiteral("7"), moderator, troll, nullptr), QStringLiteral("7")));
    feed->sendRaw(FakeKickApi::block(chat(QStringLiteral("8"), QStringLiteral("m8"), QStringLiteral("bye"), viewer),
                                     QStringLiteral("8")));
    ASSERT_TRUE(waitUntil([&] { return connector->lastEventId() == std::optional<QString>(QStringLiteral("8")); }));
    // The last id tells only how far the connector has read, so the runtime settles before the
    // store is looked at.
    road.settle();

    const QList<UnifiedEvent> stored = road.storedEvents(StreamPlatform::kick);
    // Chats go by their message id and the others by the event id, hence m1 and m8 beside plain
    // numbers. Event 6 was sent twice and must appear once.
    const QStringList expected{QStringLiteral("m1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                               QStringLiteral("5"),  QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("m8")};
    EXPECT_EQ(idsOf(stored), expected);
    EXPECT_EQ(idsOf(road.published), expected) << "published in the stored order";
    EXPECT_TRUE(road.errors.isEmpty());
    for (const UnifiedEvent &event : stored)
        EXPECT_EQ(event.sessionId(), road.runtime().sessionManager().activeSessionId());

    // Asserted, because the checks below index into the list.
    ASSERT_EQ(stored.size(), 8);
    EXPECT_EQ(stored[0].type(), UnifiedEventType::chatMessage);
    const auto *chatPayload = payloadAs<ChatMessagePayload>(stored[0].payload());
    ASSERT_TRUE(chatPayload);
    // The emote's code stands in for its tag in the plain text. As fragments the message is "hello
    // ", the emote and "!", so the emote has index 1.
    EXPECT_EQ(chatPayload->plainText(), QStringLiteral("hello KEKW!"));
    ASSERT_EQ(chatPayload->fragments().size(), 3);
    const auto *emote = fragmentAs<ChatEmoteFragment>(chatPayload->fragments()[1]);
    ASSERT_TRUE(emote);
    EXPECT_EQ(emote->imageUrl(), QStringLiteral("https://files.kick.com/emotes/37226/fullsize"));
    EXPECT_TRUE(stored[0].user().hasRole(PlatformUserRole::subscriber));
    EXPECT_EQ(stored[0].metadata().value("usernameColor", Json()), "#00FF00");

    EXPECT_EQ(stored[1].type(), UnifiedEventType::gift);
    EXPECT_EQ(stored[1].metadata().value("kicksAmount", Json()), 100);
    EXPECT_EQ(stored[2].type(), UnifiedEventType::giftSubscription);
    EXPECT_EQ(payloadAs<GiftPayload>(stored[2].payload())->count(), 5);
    EXPECT_EQ(stored[3].type(), UnifiedEventType::follow);
    EXPECT_EQ(stored[4].type(), UnifiedEventType::subscription);
    const auto *timeout = payloadAs<ModerationPayload>(stored[5].payload());
    ASSERT_TRUE(timeout);
    // The ban was made at 12:00:05 and ends at 12:05:05, which gives 300 s.
    EXPECT_EQ(timeout->durationSeconds(), std::optional<qint64>(300));
    EXPECT_FALSE(timeout->permanent());
    const auto *ban = payloadAs<ModerationPayload>(stored[6].payload());
    ASSERT_TRUE(ban);
    // Event 7 was sent with a null expiry, and that is what makes a ban permanent.
    EXPECT_TRUE(ban->permanent());
    EXPECT_EQ(ban->targetUser()->platformUserId(), QStringLiteral("66"));

    // The runtime stops while the connector still exists. The deletion then happens on a later
    // turn of the event loop, which the wait keeps running until the pointer clears.
    road.stop();
    QPointer<KickPlatformConnector> watched = connector;
    connector->deleteLater();
    EXPECT_TRUE(waitUntil([&] { return watched.isNull(); }));
}
