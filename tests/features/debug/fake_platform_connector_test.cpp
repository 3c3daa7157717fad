/*
 * Pins down the behaviour of the fake connector that stands in for a streaming platform: its
 * dialling time, its live session ids, its event numbering and the payload of each kind of event.
 * The fixture's make() builds a connector and records its signals in two lists, and connectNow()
 * takes it through the dial by moving the virtual clock. Time passes only when a test advances
 * that clock, so the tests can check the millisecond at which a change comes. Two parameterized
 * suites repeat one test body over the platforms and over the kinds of event.
 */
#include "features/debug/data/fake_platform_connector.h"

#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// One fake connector on a virtual clock, recording what it publishes.
class FakeConnectorTest : public ::testing::Test {
protected:
    // Call this before anything else in a test, as the connector is null until then. Both
    // recorders are attached before the test can act, so no change caused by a test step is
    // missed. The connector is also the context object, so the recorders are disconnected when it
    // is destroyed.
    void make(StreamPlatform platform)
    {
        connector = std::make_unique<FakePlatformConnector>(platform, clock);
        QObject::connect(connector.get(), &PlatformConnector::connectionChanged, connector.get(),
                         [this](const PlatformConnection &connection) { changes.append(connection); });
        QObject::connect(connector.get(), &PlatformConnector::eventEmitted, connector.get(),
                         [this](const NormalizedPlatformEvent &event) { events.append(event); });
    }
    // Moves the clock by exactly the dialling time. Tests that compare event times must count
    // these 220 ms for each call.
    void connectNow()
    {
        connector->connect();
        clock.advance(220ms);
    }
    // Reduces the recorded changes to their statuses, in the order they were published, so a test
    // can compare the whole history at once. A change that should not have come makes the list too
    // long and fails the comparison.
    QList<PlatformConnectionStatus> statuses() const
    {
        QList<PlatformConnectionStatus> seen;
        for (const PlatformConnection &connection : changes)
            seen.append(connection.status());
        return seen;
    }

    // Declared before the connector, so it is destroyed after it.
    VirtualClock clock;
    std::unique_ptr<FakePlatformConnector> connector;
    QList<PlatformConnection> changes;
    QList<NormalizedPlatformEvent> events;
};

// What one platform is expected to show on its first connect. The texts are plain ASCII literals,
// which fromLatin1 turns into QString without loss.
struct FirstConnectCase {
    StreamPlatform platform;
    const char *liveId;
    qint64 viewers;
    const char *accountName;
};

class FakeConnectorFirstConnect : public FakeConnectorTest, public ::testing::WithParamInterface<FirstConnectCase> {};

TEST_P(FakeConnectorFirstConnect, DialsFor220MsThenGoesLiveWithThePlatformsViewerCount)
{
    const FirstConnectCase &c = GetParam();
    make(c.platform);
    // The connector starts out ready with its account name set, and this starting state is not
    // announced as a change.
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::ready);
    EXPECT_EQ(connector->connection().accountName(), QString::fromLatin1(c.accountName));
    EXPECT_TRUE(changes.isEmpty());

    connector->connect();
    ASSERT_EQ(statuses(), QList{PlatformConnectionStatus::connecting});
    // Checks both sides of the limit: at 219 ms there is still just the connecting change, and the
    // next millisecond brings the connected one.
    clock.advance(219ms);
    EXPECT_EQ(changes.size(), 1);
    clock.advance(1ms);
    ASSERT_EQ(statuses(), (QList{PlatformConnectionStatus::connecting, PlatformConnectionStatus::connected}));
    EXPECT_EQ(connector->connection().liveSessionId(), QString::fromLatin1(c.liveId));
    EXPECT_EQ(connector->connection().viewerCount(), c.viewers);
    // The viewer count is filled in, yet the connection does not flag it as available. Code that
    // shows the number has to treat the two separately.
    EXPECT_FALSE(connector->connection().viewerCountAvailable());
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, FakeConnectorFirstConnect,
    ::testing::Values(FirstConnectCase{StreamPlatform::youtube, "youtube-debug-live-1", 24, "Debug YouTube"},
                      FirstConnectCase{StreamPlatform::twitch, "twitch-debug-live-1", 17, "Debug Twitch"},
                      FirstConnectCase{StreamPlatform::tiktok, "tiktok-debug-live-1", 81, "Debug TikTok"},
                      FirstConnectCase{StreamPlatform::kick, "kick-debug-live-1", 125, "Debug Kick"}));

TEST_F(FakeConnectorTest, RepeatedConnectsAndIdleDisconnectsPublishNothing)
{
    make(StreamPlatform::twitch);
    // There is nothing to disconnect in the ready state, so no disconnected change may appear.
    connector->disconnect();
    EXPECT_TRUE(changes.isEmpty());
    connector->connect();
    connector->connect(); // while connecting
    clock.advance(220ms);
    connector->connect(); // while connected
    // Goes well past the time a second dial would need. Had one of the repeated connects started
    // its own, a further change would show up here.
    clock.advance(1s);
    EXPECT_EQ(statuses(), (QList{PlatformConnectionStatus::connecting, PlatformConnectionStatus::connected}));
}

TEST_F(FakeConnectorTest, AReconnectKeepsTheLiveSessionId)
{
    make(StreamPlatform::youtube);
    connectNow();
    connector->disconnect();
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::disconnected);
    // Disconnecting resets the viewers to 0 but keeps the live session id, which lets a later
    // connect count as the same broadcast.
    EXPECT_EQ(connector->connection().viewerCount(), 0);
    EXPECT_EQ(connector->connection().liveSessionId(), QStringLiteral("youtube-debug-live-1"));
    connectNow();
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::connected);
    EXPECT_EQ(connector->connection().liveSessionId(), QStringLiteral("youtube-debug-live-1"));
}

TEST_F(FakeConnectorTest, DisconnectWhileDiallingCancelsThePendingConnect)
{
    make(StreamPlatform::kick);
    connector->connect();
    // Stops the dial with 120 ms to go. The full second that follows passes the 220 ms mark, so a
    // connect that was still pending would add a connected change to the list.
    clock.advance(100ms);
    connector->disconnect();
    clock.advance(1s);
    EXPECT_EQ(statuses(), (QList{PlatformConnectionStatus::connecting, PlatformConnectionStatus::disconnected}));
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::disconnected);

    // A fresh connect after that still works and keeps its own timing.
    connector->connect();
    // Exactly one dialling time after the new connect, so the cancelled attempt has neither
    // shortened nor lengthened this one.
    clock.advance(220ms);
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::connected);
}

TEST_F(FakeConnectorTest, RotatingGivesTheNextLiveIdAndIsRefusedWhileConnected)
{
    make(StreamPlatform::kick);
    // Rotating before the first connect already moves the suffix from 1 to 2 and leaves the status
    // at ready. The connect after it must use that id and not rotate again.
    connector->rotateLiveSessionId();
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::ready);
    EXPECT_EQ(connector->connection().liveSessionId(), QStringLiteral("kick-debug-live-2"));
    connectNow();
    EXPECT_EQ(connector->connection().liveSessionId(), QStringLiteral("kick-debug-live-2"));

    // Remembers the count instead of naming a number, so the check holds whatever the steps above
    // published.
    const qsizetype published = changes.size();
    // A plain try block is used because the wording of the error is checked too. FAIL() returns
    // from the test, so it is reached only when nothing was thrown.
    try {
        connector->rotateLiveSessionId();
        FAIL() << "rotating while connected must be refused";
    } catch (const StateError &error) {
        EXPECT_EQ(error.toString(), QStringLiteral("Bad state: Disconnect Kick before rotating live id."));
    }
    EXPECT_EQ(changes.size(), published);
    EXPECT_EQ(connector->connection().liveSessionId(), QStringLiteral("kick-debug-live-2"));
}

TEST_F(FakeConnectorTest, OneEventCounterForEveryKindAndNoNumberForARefusal)
{
    make(StreamPlatform::twitch);
    connectNow();
    // The chats and the likes share one counter: they take 1, 2 and 3. The refused follow takes
    // none, and the counter survives the reconnect, so the gift gets 4 and not 5 or 1.
    connector->emitChat(QStringLiteral("one"));
    connector->emitLikes();
    connector->emitChat(QStringLiteral("three"));
    connector->disconnect();
    try {
        connector->emitFollow();
        FAIL() << "emitting while disconnected must be refused";
    } catch (const StateError &error) {
        EXPECT_EQ(error.toString(), QStringLiteral("Bad state: Twitch is not connected."));
    }
    connectNow();
    connector->emitGift();

    QStringList ids;
    // as_const keeps the loop from detaching the list. An event without an id would add an empty
    // string and so fail the comparison.
    for (const NormalizedPlatformEvent &event : std::as_const(events))
        ids.append(event.platformEventId().value_or(QString()));
    EXPECT_EQ(ids, (QStringList{"twitch-event-1", "twitch-event-2", "twitch-event-3", "twitch-event-4"}));
    EXPECT_EQ(events.first().platformLiveSessionId(), QStringLiteral("twitch-debug-live-1"));
    // The first event was sent right after the first connect. Since then the clock has moved only
    // by the 220 ms of the second one.
    EXPECT_EQ(events.first().occurredAt(), clock.now() - 220ms);

    // A new instance counts from 1 again.
    FakePlatformConnector other(StreamPlatform::twitch, clock);
    // The fixture records only its own connector, so this instance needs its own list.
    QList<NormalizedPlatformEvent> otherEvents;
    QObject::connect(&other, &PlatformConnector::eventEmitted, &other,
                     [&](const NormalizedPlatformEvent &event) { otherEvents.append(event); });
    other.connect();
    clock.advance(220ms);
    other.emitFollow();
    ASSERT_EQ(otherEvents.size(), 1);
    EXPECT_EQ(otherEvents.first().platformEventId(), QStringLiteral("twitch-event-1"));

    // With a run tag the same counters give ids no other run shares.
    FakePlatformConnector tagged(StreamPlatform::twitch, clock, QStringLiteral("0a1b2c3d"));
    QList<NormalizedPlatformEvent> taggedEvents;
    QObject::connect(&tagged, &PlatformConnector::eventEmitted, &tagged,
                     [&](const NormalizedPlatformEvent &event) { taggedEvents.append(event); });
    tagged.connect();
    clock.advance(220ms);
    tagged.emitFollow();
    ASSERT_EQ(taggedEvents.size(), 1);
    // The tag goes in front of the number, in the event id and in the live session id alike, and
    // the number still starts at 1.
    EXPECT_EQ(taggedEvents.first().platformEventId(), QStringLiteral("twitch-event-0a1b2c3d-1"));
    EXPECT_EQ(taggedEvents.first().platformLiveSessionId(), QStringLiteral("twitch-debug-live-0a1b2c3d-1"));
}

// One kind of event: how to send it and what must come out. The name becomes part of the test's
// name, so it has to be unique and made of letters, digits or underscores. checkPayload looks at
// what only this kind carries, and does nothing for a follow.
struct EmitterCase {
    const char *name;
    std::function<void(FakePlatformConnector &)> send;
    UnifiedEventType type;
    const char *userName;
    PlatformUserRole role;
    std::function<void(const NormalizedPlatformEvent &)> checkPayload;
};

class FakeConnectorEmitters : public FakeConnectorTest, public ::testing::WithParamInterface<EmitterCase> {};

TEST_P(FakeConnectorEmitters, BuildTheEventOfTheirKind)
{
    const EmitterCase &c = GetParam();
    make(StreamPlatform::tiktok);
    connectNow();
    c.send(*connector);
    // Has to be an ASSERT, since first() on an empty list is undefined.
    ASSERT_EQ(events.size(), 1);
    const NormalizedPlatformEvent &event = events.first();
    EXPECT_EQ(event.type(), c.type);
    EXPECT_EQ(event.platform(), StreamPlatform::tiktok);
    EXPECT_EQ(event.user().displayName(), QString::fromLatin1(c.userName));
    // The user id follows from the platform and the shown name, as in "tiktok-user-TikTokLover",
    // so the same name gives the same user each time.
    EXPECT_EQ(event.user().platformUserId(), QStringLiteral("tiktok-user-") + QString::fromLatin1(c.userName));
    EXPECT_EQ(event.user().roles(), QList{c.role});
    // The metadata must be an empty object, not a JSON null, while raw data is missing altogether.
    EXPECT_TRUE(event.metadata().is_object() && event.metadata().empty());
    EXPECT_FALSE(event.rawData().has_value());
    c.checkPayload(event);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FakeConnectorEmitters,
    ::testing::Values(
        EmitterCase{"chat", [](FakePlatformConnector &c) { c.emitChat(QStringLiteral("  hi  ")); },
                    UnifiedEventType::chatMessage, "TikTokLover", PlatformUserRole::viewer,
                    [](const NormalizedPlatformEvent &e) {
                        // The cast gives null for a payload of another kind. The ASSERT then
                        // leaves just this lambda, before the pointer is used.
                        auto chat = payloadAs<ChatMessagePayload>(e.payload());
                        ASSERT_TRUE(chat);
                        // The spaces around the text must survive: the connector does not trim
                        // what it is given.
                        EXPECT_EQ(chat->plainText(), QStringLiteral("  hi  "));
                    }},
        EmitterCase{"subscription", [](FakePlatformConnector &c) { c.emitSubscription(); },
                    UnifiedEventType::subscription, "TikTokLoverSub", PlatformUserRole::subscriber,
                    [](const NormalizedPlatformEvent &e) {
                        auto sub = payloadAs<SubscriptionPayload>(e.payload());
                        ASSERT_TRUE(sub);
                        EXPECT_EQ(sub->tier(), QStringLiteral("Tier 1"));
                    }},
        EmitterCase{"follow", [](FakePlatformConnector &c) { c.emitFollow(); }, UnifiedEventType::follow,
                    "TikTokLoverFollow", PlatformUserRole::viewer, [](const NormalizedPlatformEvent &) {}},
        EmitterCase{"likes", [](FakePlatformConnector &c) { c.emitLikes(); }, UnifiedEventType::likeBatch,
                    "TikTokLoverLikes", PlatformUserRole::viewer,
                    [](const NormalizedPlatformEvent &e) {
                        auto likes = payloadAs<LikeBatchPayload>(e.payload());
                        ASSERT_TRUE(likes);
                        EXPECT_EQ(likes->count(), 50);
                    }},
        EmitterCase{"gift", [](FakePlatformConnector &c) { c.emitGift(); }, UnifiedEventType::gift,
                    "TikTokLoverGift", PlatformUserRole::viewer,
                    [](const NormalizedPlatformEvent &e) {
                        auto gift = payloadAs<GiftPayload>(e.payload());
                        ASSERT_TRUE(gift);
                        EXPECT_EQ(gift->giftName(), QStringLiteral("Rose"));
                        EXPECT_EQ(gift->count(), 5);
                        EXPECT_EQ(gift->coins(), 5);
                        EXPECT_FALSE(gift->platformGiftId().has_value());
                    }},
        EmitterCase{"ban", [](FakePlatformConnector &c) { c.emitBan(); }, UnifiedEventType::userBan,
                    "DebugModerator", PlatformUserRole::moderator,
                    [](const NormalizedPlatformEvent &e) {
                        auto ban = payloadAs<ModerationPayload>(e.payload());
                        ASSERT_TRUE(ban);
                        EXPECT_EQ(ban->action(), QStringLiteral("Banned"));
                        EXPECT_TRUE(ban->permanent());
                        ASSERT_TRUE(ban->targetUser().has_value());
                        // The event's user is the moderator who acts; the banned person is the
                        // target. The target's id is a fixed text that does not follow the pattern
                        // of the user ids above.
                        EXPECT_EQ(ban->targetUser()->platformUserId(), QStringLiteral("debug-banned-user"));
                        EXPECT_EQ(ban->targetUser()->displayName(), QStringLiteral("TikTokLoverBanned"));
                    }}),
    [](const ::testing::TestParamInfo<EmitterCase> &testCase) { return std::string(testCase.param.name); });

TEST_F(FakeConnectorTest, AfterDisposeChangesAreKeptButNotPublishedAndEmitsAreRefused)
{
    make(StreamPlatform::youtube);
    connector->connect();
    // Disposed while still dialling. The second that follows passes the 220 ms mark, and no
    // connected change may be published.
    connector->dispose();
    clock.advance(1s);
    EXPECT_EQ(statuses(), QList{PlatformConnectionStatus::connecting});
    // Rotating is still accepted, as the connector is not connected. The id moves to 2 in the
    // connector's own state, while the list of published changes stays at the one entry from
    // before.
    connector->rotateLiveSessionId();
    EXPECT_EQ(connector->connection().liveSessionId(), QStringLiteral("youtube-debug-live-2"));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_THROW(connector->emitChat(QStringLiteral("late")), StateError);
    EXPECT_TRUE(events.isEmpty());
}

} // namespace
