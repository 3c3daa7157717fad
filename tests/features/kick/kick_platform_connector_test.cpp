/*
 * Tests the Kick connector by itself against a fake HTTP service: connecting, live-state polls,
 * reading and resuming the event feed, and linking an account. The fixture records what the
 * connector signals and when its requests asked for a token. Polls and delays run on a virtual
 * clock that a test moves by hand, while answers come in through the event loop. A test therefore
 * sets the fake's answer, advances the clock or sends feed bytes, and waits until the effect
 * shows. The link tests build on the same fixture and drive link() poll by poll.
 */
#include "features/kick/application/kick_platform_connector.h"

#include "features/kick/data/kick_api.h"
#include "support/await_task.h"
#include "support/fake_kick_api.h"
#include "support/qt_printers.h"
#include "support/recording_system_browser.h"
#include "support/virtual_clock.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Gives each test a fresh connector with its signals recorded. A test may release the connector
// itself; the destructor then returns early.
class KickConnectorTest : public ::testing::Test {
protected:
    KickConnectorTest()
    {
        makeConnector();
    }
    ~KickConnectorTest() override
    {
        if (!connector)
            return;
        // Disposed, then deleted on a later turn of the event loop, as the
        // application does: requests cut off by the dispose resume first.
        awaitTask(connector->dispose());
        // Ownership leaves the unique_ptr before deleteLater(), or the connector would be deleted
        // twice. The wait lets the deletion happen while the clock, the fake and the lists the
        // handlers write to still exist.
        QPointer<KickPlatformConnector> watched = connector.release();
        watched->deleteLater();
        waitUntil([&] { return watched.isNull(); });
    }

    void makeConnector()
    {
        // Every request asks for a token first, synchronously: its time is when the request went out.
        // Numbered, as the fake tells the connector's requests by their fresh token.
        AccessTokenProvider tokens = [this](bool) -> QCoro::Task<QString> {
            // The time is added before the token is made, so the first request gets kick-token-1
            // and its time is tokenAt[0].
            tokenAt.append(clock.now());
            co_return QStringLiteral("kick-token-%1").arg(tokenAt.size());
        };
        connector = std::make_unique<KickPlatformConnector>(std::make_unique<KickApi>(fake.baseUrl(), tokens), clock,
                                                            browser);
        // The connector is also the context object of these connections, so they end with it.
        QObject::connect(connector.get(), &PlatformConnector::eventEmitted, connector.get(),
                         [this](const NormalizedPlatformEvent &event) { events.append(event); });
        QObject::connect(connector.get(), &PlatformConnector::connectionChanged, connector.get(),
                         [this](const PlatformConnection &connection) {
                             // The number of tokens so far is the index the next request will get
                             // in tokenAt: with three before the break, tokenAt[3] is the first
                             // request after it.
                             if (connection.status() == PlatformConnectionStatus::reconnecting) {
                                 reconnectingAt.append(clock.now());
                                 tokensAtReconnect = static_cast<int>(tokenAt.size());
                             }
                             // A repeated status adds another entry, so successive reconnecting
                             // changes can be counted.
                             statuses.append(connection.status());
                         });
        QObject::connect(connector.get(), &PlatformConnector::eventStreamFailed, connector.get(),
                         [this](const std::exception_ptr &error) { failures.append(exceptionText(error)); });
    }

    void connectToFeed()
    {
        awaitTask(connector->connect());
        // Once a feed was seen, this asks for no more than the present count and returns at once.
        // A test that connects again has to wait for the new feed itself.
        ASSERT_TRUE(fake.waitForFeed(fake.feedCount() > 0 ? fake.feedCount() : 1));
    }

    QStringList eventIds() const
    {
        QStringList ids;
        for (const auto &event : events)
            ids.append(event.platformEventId().value_or(QString()));
        return ids;
    }

    PlatformConnectionStatus status() const { return connector->connection().status(); }

    // Advances the clock until the connector sends its next request after
    // the last "reconnecting" change (reconnecting stops the live polls, so
    // that request is the next feed attempt); gives the wait in seconds.
    // `count` is the feed requests the server must then have seen.
    int secondsUntilFeedRequest(int count, int limitSeconds = 60)
    {
        // A result of -1 means that the connector did not begin to reconnect, or that no request
        // came within the limit.
        if (!waitUntil([&] { return status() == PlatformConnectionStatus::reconnecting; }))
            return -1;
        for (int second = 1; second <= limitSeconds && tokenAt.size() <= tokensAtReconnect; ++second)
            clock.advance(1s);
        if (tokenAt.size() <= tokensAtReconnect
            || !waitUntil([&] { return fake.requestCount("GET", QStringLiteral("events")) >= count; }))
            return -1;
        // The wait is taken from the recorded times, not from the loop count, so it starts at the
        // reconnecting change itself.
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::seconds>(tokenAt[tokensAtReconnect] - reconnectingAt.last()).count());
    }

    // For 3 the event id is e3 and the message id m3, and the chat is reported as m3. The id of
    // the feed block is chosen apart from both by the test.
    Json chat(int n) const
    {
        return kick_events::chat(QStringLiteral("e%1").arg(n), QStringLiteral("m%1").arg(n),
                                 QStringLiteral("message %1").arg(n),
                                 kick_events::actor(QStringLiteral("77"), QStringLiteral("Viewer")));
    }

    // Declared first because the fake takes its address and the connector is given it; members are
    // destroyed in reverse order, so the clock goes last.
    VirtualClock clock;
    FakeKickApi fake{&clock};
    RecordingSystemBrowser browser;
    std::unique_ptr<KickPlatformConnector> connector;
    QList<NormalizedPlatformEvent> events;
    QList<PlatformConnectionStatus> statuses;
    QStringList failures;
    QList<UtcTime> reconnectingAt;
    QList<UtcTime> tokenAt;
    int tokensAtReconnect = 0;
};

} // namespace

TEST_F(KickConnectorTest, ConnectOpensTheFeedAndTheLiveStateNamesTheBroadcast)
{
    fake.setStreamState(FakeKickApi::streamState(true, 321, QStringLiteral("2026-01-01T11:59:00Z")));
    connectToFeed();
    ASSERT_TRUE(waitUntil([&] { return status() == PlatformConnectionStatus::connected; }));
    // The session id joins the platform, the linked account 4242 and the start time, so it stays
    // the same as long as the service reports the same start.
    EXPECT_EQ(connector->connection().liveSessionId(),
              std::optional<QString>(QStringLiteral("kick:4242:2026-01-01T11:59:00Z")));
    EXPECT_EQ(connector->connection().viewerCount(), 321);
    EXPECT_TRUE(connector->connection().viewerCountAvailable());
    EXPECT_EQ(connector->connection().accountName(), std::optional<QString>(QStringLiteral("StreamerOnKick")));
    EXPECT_EQ(fake.feedAfters(), QList<std::optional<QString>>{std::nullopt});

    // Polled every 90 s while live; a stream without a start time is the "current" one.
    fake.setStreamState(FakeKickApi::streamState(true, 5));
    const int polls = fake.requestCount("GET", QStringLiteral("stream"));
    // At 89 s no new poll may have gone out; the one second that follows completes the 90 s and
    // brings it.
    clock.advance(89s);
    EXPECT_EQ(fake.requestCount("GET", QStringLiteral("stream")), polls);
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return connector->connection().viewerCount() == 5; }));
    EXPECT_EQ(connector->connection().liveSessionId(), std::optional<QString>(QStringLiteral("kick:4242:current")));

    fake.setStreamState(FakeKickApi::streamState(false));
    clock.advance(90s);
    // An ended stream leads to waitingForStream and drops the session id, but it does not take the
    // connector back to ready.
    ASSERT_TRUE(waitUntil([&] { return status() == PlatformConnectionStatus::waitingForStream; }));
    EXPECT_FALSE(connector->connection().liveSessionId());
}

TEST_F(KickConnectorTest, ConnectWhileActiveDoesNothing)
{
    connectToFeed();
    // The second call must return without asking for the status or the feed again, so both counts
    // stay at one.
    awaitTask(connector->connect());
    EXPECT_EQ(fake.requestCount("GET", QStringLiteral("events")), 1);
    EXPECT_EQ(fake.requestCount("GET", QStringLiteral("status")), 1);
}

TEST_F(KickConnectorTest, ConnectAttachesEventsWhenTheSubscriptionsAreNotActive)
{
    Json status = FakeKickApi::linkedStatus();
    // The fake keeps giving this answer, so the second read still finds the subscriptions
    // inactive. The connector attaches once and opens the feed all the same.
    status["subscriptionsActive"] = false;
    fake.setStatus(status);
    connectToFeed();
    EXPECT_EQ(fake.requestCount("POST", QStringLiteral("events/attach")), 1);
    EXPECT_EQ(fake.requestCount("GET", QStringLiteral("status")), 2) << "read again after attaching";
}

// A link status that must stop connect(), with the text its error must carry.
struct LinkRefusalCase {
    const char *name;
    Json status;
    QString message;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class KickConnectRefusalTest : public KickConnectorTest, public ::testing::WithParamInterface<LinkRefusalCase> {};

TEST_P(KickConnectRefusalTest, ConnectRefusesWithoutAUsableLink)
{
    fake.setStatus(GetParam().status);
    // Caught by hand, as EXPECT_THROW would check the type but not the message.
    try {
        awaitTask(connector->connect());
        ADD_FAILURE() << "connected";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), GetParam().message);
    }
    EXPECT_EQ(fake.requestCount("GET", QStringLiteral("events")), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Links, KickConnectRefusalTest,
    ::testing::Values(LinkRefusalCase{"NotLinked", Json{{"linked", false}}, QStringLiteral("Link Kick before connecting")},
                      LinkRefusalCase{"Reauthorize",
                                  [] {
                                      // This account is linked, yet the flag alone makes connect()
                                      // refuse.
                                      Json status = FakeKickApi::linkedStatus();
                                      status["reauthorizationRequired"] = true;
                                      return status;
                                  }(),
                                  QStringLiteral("Kick permissions changed; relink Kick")}),
    [](const ::testing::TestParamInfo<LinkRefusalCase> &caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(KickConnectorTest, AFailedFirstFeedLeavesRetryAvailableThenFeedEndsReconnectWithGrowingDelays)
{
    // A failure of the first attempt goes back to the caller as an exception and leaves
    // retryAvailable. A feed that had opened is retried by the connector itself, as the rest of
    // the test shows.
    fake.enqueueFeedAnswer(FakeResponse::json(500, Json{{"message", "down"}}));
    EXPECT_THROW(awaitTask(connector->connect()), StateError);
    EXPECT_EQ(status(), PlatformConnectionStatus::retryAvailable);
    EXPECT_EQ(connector->connection().lastError(),
              std::optional<QString>(QStringLiteral("Bad state: Kick event stream failed (500)")));

    connectToFeed();
    EXPECT_EQ(status(), PlatformConnectionStatus::waitingForStream);
    EXPECT_FALSE(connector->connection().lastError());
    // Seven refusals, so the last of the eight attempts below finds the queue empty and opens a
    // feed.
    for (int i = 0; i < 7; ++i)
        fake.enqueueFeedAnswer(FakeResponse::empty(503));
    fake.feed()->finish();
    ASSERT_TRUE(waitUntil([&] { return status() == PlatformConnectionStatus::reconnecting; }));

    // Counted from the moment each attempt is scheduled (one "reconnecting" change each).
    QList<int> waits;
    for (int attempt = 0; attempt < 8; ++attempt) {
        // A failed attempt signals reconnecting anew. Waiting for that signal first makes sure the
        // recorded times belong to this attempt and not to the one before.
        ASSERT_TRUE(waitUntil([&] { return statuses.count(PlatformConnectionStatus::reconnecting) == attempt + 1; }));
        // Two feed requests came before, the refused one and the one that opened, so attempt 0 is
        // the third. The limit of 40 s leaves room for the longest wait.
        waits.append(secondsUntilFeedRequest(3 + attempt, 40));
    }
    // Each wait is 1 s plus a doubling part of 1, 2, 4, 8, 16 and 32, which then stays at 32.
    EXPECT_EQ(waits, (QList<int>{2, 3, 5, 9, 17, 33, 33, 33}));
    ASSERT_TRUE(fake.waitForFeed(2));
    ASSERT_TRUE(waitUntil([&] { return status() == PlatformConnectionStatus::waitingForStream; }));

    // A feed that opened set the count back: the next end waits 2 s again.
    fake.feed()->abort();
    ASSERT_TRUE(waitUntil([&] { return status() == PlatformConnectionStatus::reconnecting; }));
    // Ten feed requests were made so far, two at the start and eight attempts, so this is the
    // eleventh.
    EXPECT_EQ(secondsUntilFeedRequest(11, 40), 2);
}

TEST_F(KickConnectorTest, BlocksAreReadIncrementallyWithAnyLineEndAndResumedAfterTheLastId)
{
    connectToFeed();
    FakeEventStream *feed = fake.feed();
    // A comment and a retry field, neither of them an event. The reconnect further down still
    // comes after 2 s, so the 10000 does not set the wait.
    feed->sendRaw(": hello\r\nretry: 10000\r\n\r\n");
    feed->sendRaw(FakeKickApi::block(chat(1), QStringLiteral("1")).replace("\n", "\r\n"));
    // Bare carriage returns end the lines here, and the block is cut after 40 bytes, so the reader
    // has to keep a partial block until the rest arrives.
    const QByteArray pretty = FakeKickApi::block(chat(2), QStringLiteral("2"), true).replace("\n", "\r");
    feed->sendRaw(pretty.left(40));
    feed->sendRaw(pretty.mid(40));
    feed->sendRaw("id: 99\n\n"); // an id without data is forgotten
    // Data lines join without a separator: a line break inside a JSON text is no break.
    const QByteArray third = dumpJsonBytes(chat(3));
    // The cut falls between "mess" and "age 3", inside a JSON string, where a line break put in by
    // the join would make the text invalid.
    const qsizetype split = third.indexOf("message 3") + 4;
    feed->sendRaw("data: " + third.left(split) + "\ndata: " + third.mid(split) + "\n\n");
    feed->sendRaw("id: 4\ndata: {\"type\":\"x\"}\n\n"); // no payload: no event, the id is not taken
    ASSERT_TRUE(waitUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(eventIds(), (QStringList{QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3")}));
    // Still 2: 99 came without data, the third chat had no id, and block 4 gave no event.
    EXPECT_EQ(connector->lastEventId(), std::optional<QString>(QStringLiteral("2")));

    feed->sendRaw("id: 5\ndata: " + dumpJsonBytes(chat(5)).left(20)); // cut off by the end
    feed->abort();
    EXPECT_EQ(secondsUntilFeedRequest(2), 2);
    ASSERT_TRUE(fake.waitForFeed(2));
    EXPECT_EQ(fake.feedAfters().last(), std::optional<QString>(QStringLiteral("2")));
    EXPECT_EQ(events.size(), 3);
    // Neither the block without a payload nor the one cut off by the end counts as a failure.
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(KickConnectorTest, AnOversizedBlockIsDroppedAndReportedOnceAndTheFeedGoesOn)
{
    connectToFeed();
    FakeEventStream *feed = fake.feed();
    // A line of more than 1 MiB without an end, sent in pieces: never held whole.
    feed->sendRaw("id: 2\ndata: " + QByteArray(600 * 1024, 'x'));
    // Two pieces of 600 KiB make 1,228,800 bytes, so the limit of 1,048,576 is passed within the
    // second piece, before the line end comes.
    feed->sendRaw(QByteArray(600 * 1024, 'x') + "\n\n");
    feed->sendRaw(FakeKickApi::block(chat(3), QStringLiteral("3")));
    ASSERT_TRUE(waitUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(eventIds(), QStringList{QStringLiteral("m3")});
    EXPECT_EQ(failures, QStringList{QStringLiteral(
                            "Kick event feed: Dropped an event-stream line longer than 1048576 bytes.")});
    EXPECT_EQ(fake.requestCount("GET", QStringLiteral("events")), 1) << "the feed goes on";
}

TEST_F(KickConnectorTest, APoisonBlockIsReportedOnceDroppedAndResumedPast)
{
    connectToFeed();
    FakeEventStream *feed = fake.feed();
    Json mistyped = chat(3);
    // Valid JSON with a badge list of the wrong type, which makes the normalizer throw.
    mistyped["payload"]["sender"]["identity"]["badges"] = "moderator";
    feed->sendRaw(FakeKickApi::block(chat(1), QStringLiteral("1")));
    feed->sendRaw("id: 2\ndata: {not json\n\n");
    feed->sendRaw(FakeKickApi::block(mistyped, QStringLiteral("3")));
    // The bytes ff and fe cannot occur in UTF-8, so this block must be reported and not passed on
    // with replaced characters.
    feed->sendRaw("id: 4\ndata: {\"type\":\"chat.message.sent\",\"payload\":{\"content\":\"\xff\xfe\"}}\n\n");
    feed->sendRaw(FakeKickApi::block(chat(5), QStringLiteral("5")));
    // Valid JSON but no object: it gives no event and no report, so it adds nothing to the three
    // failures of blocks 2, 3 and 4.
    feed->sendRaw("id: 6\ndata: [1,2]\n\n");
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(eventIds(), (QStringList{QStringLiteral("m1"), QStringLiteral("m5")}));
    ASSERT_EQ(failures.size(), 3);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("(id 2)"))) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].contains(QStringLiteral("badges"))) << failures[1].toStdString();
    EXPECT_TRUE(failures[2].contains(QStringLiteral("UTF-8"))) << failures[2].toStdString();
    EXPECT_EQ(fake.requestCount("GET", QStringLiteral("events")), 1) << "the feed goes on";

    feed->sendRaw("id: 7\ndata: nope\n\n");
    // Waits for the report before the feed ends, so block 7 was read by then.
    ASSERT_TRUE(waitUntil([&] { return failures.size() == 4; }));
    feed->finish();
    EXPECT_EQ(secondsUntilFeedRequest(2), 2);
    // A block that fails still moves the resume point, unlike a readable block without a payload,
    // whose id is not taken.
    EXPECT_EQ(fake.feedAfters().last(), std::optional<QString>(QStringLiteral("7")))
        << "a reconnect never asks for the poison block again";
}

TEST_F(KickConnectorTest, AStreamStatusEventRefreshesTheLiveStateAtOnce)
{
    connectToFeed();
    // Lets the first live read go out before the state changes, so the change is left for the read
    // that the event sets off.
    ASSERT_TRUE(waitUntil([&] { return fake.requestCount("GET", QStringLiteral("stream")) == 1; }));
    fake.setStreamState(FakeKickApi::streamState(true, 10, QStringLiteral("2026-01-01T12:00:00Z")));
    // The clock is not moved, so the 90 s poll cannot be what finds the stream live.
    fake.feed()->sendRaw(FakeKickApi::block(kick_events::streamStatus(QStringLiteral("s1"), true), QStringLiteral("1")));
    ASSERT_TRUE(waitUntil([&] { return status() == PlatformConnectionStatus::connected; }));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].type(), UnifiedEventType::streamOnline);
}

TEST_F(KickConnectorTest, DisconnectClosesTheFeedAndStopsEveryTimer)
{
    connectToFeed();
    awaitTask(connector->disconnect());
    EXPECT_EQ(status(), PlatformConnectionStatus::ready);
    ASSERT_TRUE(waitUntil([&] { return !fake.feed()->isOpen(); }));
    EXPECT_EQ(clock.pendingTimers(), 0u) << "no live poll and no reconnect is left to run";
    const std::uint64_t started = clock.timersStarted();
    // Ten minutes would hold six live polls of 90 s and outlast the longest reconnect wait of 33
    // s.
    clock.advance(10min);
    EXPECT_EQ(clock.timersStarted(), started) << "and none was started since";
    EXPECT_EQ(fake.requestCount("GET", QStringLiteral("events")), 1);
}

TEST_F(KickConnectorTest, AFeedThatOpensAfterDisconnectIsClosedAtOnce)
{
    // The answer is held at the server, so the disconnect comes while the feed request is still
    // under way.
    fake.enqueueFeedAnswer(FakeResponse::eventStream().heldBack());
    auto connecting = connector->connect();
    ASSERT_TRUE(waitUntil([&] { return fake.server.heldCount() == 1; }));
    awaitTask(connector->disconnect());
    fake.server.releaseHeld();
    // The connect() that was overtaken by the disconnect ends without an exception.
    awaitTask(std::move(connecting));
    ASSERT_TRUE(fake.waitForFeed(1));
    ASSERT_TRUE(waitUntil([&] { return !fake.feed()->isOpen(); }));
    EXPECT_EQ(status(), PlatformConnectionStatus::ready);
}

TEST_F(KickConnectorTest, ADisposedConnectorTouchesNothingWhenItsPendingFeedAnswers)
{
    fake.enqueueFeedAnswer(FakeResponse::eventStream().heldBack());
    QPointer<KickPlatformConnector> watched = connector.get();
    auto connecting = connector->connect();
    ASSERT_TRUE(waitUntil([&] { return fake.server.heldCount() == 1; }));
    awaitTask(connector->dispose());
    // A disposed connector cannot be used again: connect() throws instead of starting over.
    EXPECT_THROW(awaitTask(connector->connect()), StateError);
    // Released here, so the fixture's destructor finds no connector and does not dispose it a
    // second time.
    connector.release()->deleteLater();
    waitUntil([&] { return watched.isNull(); });
    fake.server.releaseHeld();
    EXPECT_ANY_THROW(awaitTask(std::move(connecting))) << "the request failed with its closed client";
    // Long enough for a poll or a reconnect left behind by the deleted connector to come due.
    clock.advance(5min);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(KickConnectorTest, UnlinkForgetsTheResumePoint)
{
    connectToFeed();
    // The block id 41 differs from the event id e1 and the message id m1, so the check shows that
    // the resume point is the block's id.
    fake.feed()->sendRaw(FakeKickApi::block(chat(1), QStringLiteral("41")));
    ASSERT_TRUE(waitUntil([&] { return connector->lastEventId() == std::optional<QString>(QStringLiteral("41")); }));
    awaitTask(connector->disconnect());
    connectToFeed();
    // connectToFeed() is already content with the first feed, so the second is waited for here.
    ASSERT_TRUE(fake.waitForFeed(2));
    EXPECT_EQ(fake.feedAfters().last(), std::optional<QString>(QStringLiteral("41"))) << "kept over a disconnect";

    awaitTask(connector->unlink());
    EXPECT_EQ(status(), PlatformConnectionStatus::unlinked);
    EXPECT_FALSE(connector->linkState().linked());
    EXPECT_FALSE(connector->lastEventId());
    connectToFeed();
    ASSERT_TRUE(fake.waitForFeed(3));
    EXPECT_EQ(fake.feedAfters().last(), std::nullopt);
}

TEST_F(KickConnectorTest, RefreshFindingNoLinkDisconnects)
{
    connectToFeed();
    fake.setStatus(Json{{"linked", false}});
    // A refresh that finds the link gone also ends the connection, so the feed closes without a
    // call to disconnect().
    awaitTask(connector->refreshLinkState());
    EXPECT_EQ(status(), PlatformConnectionStatus::unlinked);
    ASSERT_TRUE(waitUntil([&] { return !fake.feed()->isOpen(); }));
}

// Runs link() to its end, polling the status every 750 ms of virtual time.
class KickLinkTest : public KickConnectorTest {
protected:
    // The number of polls after which runLink() moves the wall clock; -1 never matches, as the
    // polls count from 0. It stays set for later calls.
    int jumpAfterPolls = -1;
    // Returns what link() threw, or null when it ended without an error. The limit of 500 polls
    // spans 375 s of virtual time, so a link that does not end fails the check instead of looping
    // on.
    std::exception_ptr runLink(int maxPolls = 500)
    {
        bool done = false;
        std::exception_ptr error;
        // The pointers are parameters, not captures, because the closure dies with this statement
        // while the coroutine runs on.
        auto task = [](KickPlatformConnector *target, bool *finished, std::exception_ptr *failed) -> QCoro::Task<void> {
            try {
                co_await target->link();
            } catch (...) {
                *failed = std::current_exception();
            }
            *finished = true;
        }(connector.get(), &done, &error);
        for (int poll = 0; poll < maxPolls && !done; ++poll) {
            if (poll == jumpAfterPolls)
                clock.setNow(clock.now() + 301s); // the wall clock jumps past the deadline
            // One poll per turn: the next turn starts once this poll's answer
            // was read and the next wait armed (or the link ended).
            const std::uint64_t started = clock.timersStarted();
            clock.advance(750ms);
            // A turn that brings neither an end nor a new timer stops the loop, and the check on
            // done below reports it.
            if (!waitUntil([&] { return done || clock.timersStarted() > started; }))
                break;
        }
        EXPECT_TRUE(done);
        return error;
    }
};

TEST_F(KickLinkTest, AFirstLinkCompletesOnTheFirstLinkedStatus)
{
    fake.setStatus(Json{{"linked", false}});
    awaitTask(connector->initialize());
    EXPECT_EQ(status(), PlatformConnectionStatus::unlinked);
    // A queued answer is used before the standing one, so the first poll reads unlinked and the
    // second linked.
    fake.server.enqueue("GET", FakeKickApi::path(QStringLiteral("status")), FakeResponse::json(200, Json{{"linked", false}}));
    fake.setStatus(FakeKickApi::linkedStatus());
    EXPECT_FALSE(runLink());
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://kick.example/oauth/authorize?state=abc"))});
    EXPECT_EQ(status(), PlatformConnectionStatus::ready);
    EXPECT_EQ(connector->linkState().kickUserId(), std::optional<QString>(QStringLiteral("4242")));
    EXPECT_FALSE(connector->isLinking());
    EXPECT_EQ(fake.requestCount("GET", QStringLiteral("events")), 0) << "linking does not start the feed";
}

TEST_F(KickLinkTest, ARelinkWaitsForANewerLinkTimeOrAnotherAccount)
{
    awaitTask(connector->initialize());
    // The same account with the same link time keeps polling; a later time completes.
    for (int i = 0; i < 3; ++i)
        fake.server.enqueue("GET", FakeKickApi::path(QStringLiteral("status")),
                            FakeResponse::json(200, FakeKickApi::linkedStatus()));
    fake.setStatus(FakeKickApi::linkedStatus(QStringLiteral("4242"), QStringLiteral("2026-02-01T10:00:00Z")));
    EXPECT_FALSE(runLink());
    // One read by initialize() and four by the polls: three queued answers with the old link time,
    // then the standing one with the later time.
    EXPECT_EQ(fake.requestCount("GET", QStringLiteral("status")), 1 + 4);
    EXPECT_EQ(connector->linkState().linkedAt(), UtcTime::parseIso8601(QStringLiteral("2026-02-01T10:00:00Z")));

    // Another account completes even with an older link time.
    fake.setStatus(FakeKickApi::linkedStatus(QStringLiteral("999"), QStringLiteral("2020-01-01T00:00:00Z")));
    EXPECT_FALSE(runLink());
    EXPECT_EQ(connector->linkState().kickUserId(), std::optional<QString>(QStringLiteral("999")));
}

TEST_F(KickLinkTest, CancelEndsQuietlyAndASecondLinkReturnsAtOnce)
{
    awaitTask(connector->initialize());
    bool done = false;
    auto task = [](KickPlatformConnector *target, bool *finished) -> QCoro::Task<void> {
        co_await target->link();
        *finished = true;
    }(connector.get(), &done);
    ASSERT_TRUE(waitUntil([&] { return browser.opened.size() == 1; }));
    EXPECT_TRUE(connector->isLinking());
    awaitTask(connector->link()); // returns without waiting
    EXPECT_EQ(browser.opened.size(), 1);
    connector->cancelLink();
    // Moves on by one poll interval, so that a wait still under way after the cancel comes to its
    // end.
    clock.advance(750ms);
    // The flag is set only if link() returned without throwing, so this also shows that a cancel
    // is no error.
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(connector->isLinking());
    EXPECT_EQ(status(), PlatformConnectionStatus::ready);
}

TEST_F(KickLinkTest, FailuresUseKicksOwnTexts)
{
    awaitTask(connector->initialize());
    browser.opens = false;
    std::exception_ptr error = runLink();
    EXPECT_EQ(exceptionText(error), QStringLiteral("Bad state: Could not open Kick authorization in browser"));
    browser.opens = true;
    // Two polls pass and the clock jumps before the third. The fake keeps reporting the old link
    // time, so the link cannot complete first.
    jumpAfterPolls = 2;
    error = runLink();
    EXPECT_EQ(exceptionText(error), QStringLiteral("Bad state: Kick authorization timed out"));
    // A failed link must clear this flag, or the next link() would return at once as if one were
    // still running.
    EXPECT_FALSE(connector->isLinking());
}

TEST_F(KickLinkTest, LinkingWhileConnectedDisconnectsFirst)
{
    connectToFeed();
    // The link time has to be newer than the present one, as the same account with the old time
    // would keep link() polling.
    fake.setStatus(FakeKickApi::linkedStatus(QStringLiteral("4242"), QStringLiteral("2026-03-01T00:00:00Z")));
    EXPECT_FALSE(runLink());
    EXPECT_FALSE(fake.feed()->isOpen());
    EXPECT_EQ(status(), PlatformConnectionStatus::ready);
}

TEST_F(KickConnectorTest, AFailedLiveReadKeepsTheStateAndChatDiagnosticsPassThrough)
{
    fake.setStreamState(FakeKickApi::streamState(true, 7));
    connectToFeed();
    ASSERT_TRUE(waitUntil([&] { return status() == PlatformConnectionStatus::connected; }));
    fake.server.route("GET", FakeKickApi::path(QStringLiteral("stream")), FakeResponse::json(500, Json::object()));
    const int polls = fake.requestCount("GET", QStringLiteral("stream"));
    clock.advance(90s);
    ASSERT_TRUE(waitUntil([&] { return fake.requestCount("GET", QStringLiteral("stream")) == polls + 1; }));
    // The count above rises when the request arrives, not when its answer is read. This condition
    // never holds, so the wait runs to its limit and gives an unwanted change time to show.
    waitUntil([] { return false; }, 30);
    EXPECT_EQ(status(), PlatformConnectionStatus::connected);
    // The values of the last good read stay, and the failed one leaves no error on the connection.
    EXPECT_EQ(connector->connection().viewerCount(), 7);
    EXPECT_FALSE(connector->connection().lastError());

    // The two answers differ in chatEventsReceived, 12 and 0, so a mix-up of the two calls would
    // show.
    EXPECT_EQ(awaitTask(connector->diagnoseChat()), (Json{{"chatSubscriptionActive", true}, {"chatEventsReceived", 12}}));
    EXPECT_EQ(awaitTask(connector->repairChat()), (Json{{"chatSubscriptionActive", true}, {"chatEventsReceived", 0}}));
}
