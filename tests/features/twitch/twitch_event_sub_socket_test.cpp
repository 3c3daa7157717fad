/*
 * Tests the EventSub socket on its own against a fake server on the loopback interface, with its
 * callbacks written down as strings. Messages travel over real sockets and have to be waited for,
 * while keepalive, retirement and open timeouts run on a virtual clock and pass only when a test
 * advances it. The order therefore matters: a test waits until a message has arrived before it
 * moves the clock. The recorded calls show both what was reported and what was left out, and the
 * number of pending timers tells when closed sockets have been let go.
 */
#include "features/twitch/data/twitch_event_sub_socket.h"

#include "core/common/lumora_exception.h"
#include "support/await_task.h"
#include "support/fake_eventsub_server.h"
#include "support/loopback_ports.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"


#include <limits>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Everything the socket reports, in order, as "<callback>:<detail>".
struct Recorder {
    QStringList calls;
    QStringList notifications; // delivery ids
    // The callbacks hold a pointer to this recorder, so it must stay in place and outlive the
    // socket that receives them.
    TwitchEventSubSocketCallbacks callbacks()
    {
        TwitchEventSubSocketCallbacks c;
        c.onWelcome = [this](QString sessionId) -> QCoro::Task<void> {
            calls.append(QStringLiteral("welcome:") + sessionId);
            // The outer lambda is a plain function, so the call is recorded as soon as it is
            // invoked. The inner coroutine captures nothing, since captures would be gone with the
            // temporary lambda, and it finishes at once.
            return QCoro::Task<void>([]() -> QCoro::Task<void> { co_return; }());
        };
        c.onMigrationCompleted = [this]() -> QCoro::Task<void> {
            calls.append(QStringLiteral("migrated"));
            return QCoro::Task<void>([]() -> QCoro::Task<void> { co_return; }());
        };
        c.onNotification = [this](const Json &envelope) {
            // Needs a string message id in the envelope's metadata; anything else throws here.
            const QString id = fromJsonString(envelope["metadata"]["message_id"].get<std::string>());
            notifications.append(id);
            calls.append(QStringLiteral("notification:") + id);
        };
        c.onRevocation = [this](const Json &) { calls.append(QStringLiteral("revocation")); };
        c.onReconnecting = [this] { calls.append(QStringLiteral("reconnecting")); };
        c.onNotice = [this](const QString &text) { calls.append(QStringLiteral("notice:") + text); };
        c.onTransportLost = [this](const QString &reason) { calls.append(QStringLiteral("lost:") + reason); };
        return c;
    }
    // Matching by prefix lets a test count one kind of call whatever its detail: "lost:" counts
    // losses for any reason.
    qsizetype count(const QString &prefix) const
    {
        return std::count_if(calls.begin(), calls.end(), [&](const QString &call) { return call.startsWith(prefix); });
    }
};

class TwitchEventSubSocketTest : public ::testing::Test {
protected:
    void SetUp() override { socket = std::make_unique<TwitchEventSubSocket>(clock, recorder.callbacks()); }
    void TearDown() override
    {
        // Disposal has to finish while the server, clock and recorder are still there. One test
        // has already disposed of the socket by this point, so a second dispose must be harmless.
        awaitTask(socket->dispose());
        socket.reset();
    }
    void connectAndWelcome()
    {
        // True means only that the socket is open. The welcome is a message of its own and arrives
        // later, hence the second wait.
        ASSERT_TRUE(awaitTask(socket->connect(server.url())));
        ASSERT_TRUE(waitUntil([&] { return recorder.count(QStringLiteral("welcome:")) == 1; }));
    }
    void send(const Json &envelope) { server.send(envelope); }
    void notify(const QString &id)
    {
        send(FakeEventSubServer::notification(id, QStringLiteral("channel.follow"), Json{{"user_id", "1"}}));
    }
    bool waitForNotifications(qsizetype count)
    {
        return waitUntil([&] { return recorder.notifications.size() >= count; });
    }
    void advance(Clock::Duration by) { clock.advance(by); }

    VirtualClock clock;
    FakeEventSubServer server;
    Recorder recorder;
    // Declared last and so destroyed first, because it uses the clock and the recorder above.
    std::unique_ptr<TwitchEventSubSocket> socket;
};

TEST_F(TwitchEventSubSocketTest, ARepeatedMessageIsDispatchedOnceAndDoesNotRearmTheKeepalive)
{
    connectAndWelcome(); // keepalive 10 s: silent after 12 s
    advance(6s);
    notify(QStringLiteral("n-1"));
    ASSERT_TRUE(waitForNotifications(1));
    advance(6s);
    notify(QStringLiteral("n-1"));
    notify(QStringLiteral("n-2"));
    ASSERT_TRUE(waitForNotifications(2));
    // n-2 re-armed at 12 s; the repeated n-1 changed nothing.
    advance(11s + 500ms);
    EXPECT_EQ(recorder.count(QStringLiteral("lost:")), 0);
    advance(1s);
    EXPECT_EQ(recorder.notifications, (QStringList{"n-1", "n-2"}));
    ASSERT_GE(recorder.count(QStringLiteral("lost:")), 1);
    // The silent socket is closed without being retired: its end may follow
    // (the connector has a reconnect scheduled by then).
    EXPECT_EQ(recorder.calls.filter(QStringLiteral("lost:")).first(), QStringLiteral("lost:Twitch EventSub keepalive timed out."));
    ASSERT_TRUE(server.peer()->waitForDisconnected());
    EXPECT_EQ(server.peer()->clientCloseCode(), QWebSocketProtocol::CloseCodeGoingAway);
    EXPECT_EQ(server.peer()->clientCloseReason(), QStringLiteral("Keepalive timeout"));
}

// Ids id-0 to id-2000 are 2001 in number, one more than is remembered, so id-0 has dropped out and
// id-1 is now the oldest. Of the two repeats only id-0 is dispatched, which makes 2002. Their
// order matters: remembering id-0 again first would push id-1 out.
TEST_F(TwitchEventSubSocketTest, RemembersTheLast2000MessageIds)
{
    connectAndWelcome();
    for (int i = 0; i <= 2000; ++i)
        notify(QStringLiteral("id-%1").arg(i));
    ASSERT_TRUE(waitForNotifications(2001));
    notify(QStringLiteral("id-1")); // still remembered
    notify(QStringLiteral("id-0")); // the oldest, forgotten
    // id-0 came after id-1 on the same socket: once it is in, id-1 was handled.
    ASSERT_TRUE(waitUntil([&] { return recorder.notifications.last() == QStringLiteral("id-0"); }));
    EXPECT_EQ(recorder.notifications.size(), 2002);
    EXPECT_EQ(recorder.notifications.last(), QStringLiteral("id-0"));
}

struct KeepaliveCase {
    const char *name;
    // Held as JSON because several cases send a value of the wrong type.
    Json keepaliveSeconds;
    // The accepted keepalive plus 2 s of grace, so 30 gives 32.
    int silentAfterSeconds;
};

class TwitchEventSubKeepaliveTest : public TwitchEventSubSocketTest,
                                    public ::testing::WithParamInterface<KeepaliveCase> {};

// Checks 100 ms on either side of the deadline. For a keepalive of 30 nothing is lost at 31.9 s,
// and the loss is reported by 32.1 s.
TEST_P(TwitchEventSubKeepaliveTest, TheWelcomeSetsTheKeepalive)
{
    // The server's own welcome is turned off, since the one sent below carries the keepalive under
    // test.
    server.setAutoWelcome(false);
    ASSERT_TRUE(awaitTask(socket->connect(server.url())));
    ASSERT_TRUE(server.waitForPeers(1));
    send(FakeEventSubServer::welcome(QStringLiteral("w-1"), QStringLiteral("s-1"), GetParam().keepaliveSeconds));
    ASSERT_TRUE(waitUntil([&] { return recorder.count(QStringLiteral("welcome:")) == 1; }));
    advance(std::chrono::seconds(GetParam().silentAfterSeconds) - 100ms);
    EXPECT_EQ(recorder.count(QStringLiteral("lost:")), 0);
    advance(200ms);
    ASSERT_GE(recorder.count(QStringLiteral("lost:")), 1);
    EXPECT_EQ(recorder.calls.filter(QStringLiteral("lost:")).first(), QStringLiteral("lost:Twitch EventSub keepalive timed out."));
}

// Fractions are cut off, so 20.9 counts as 20 and ends at 22. Zero, null, negative values, values
// below one and text, even "30", fall back to 10 and end at 12. Anything above 600 is capped there
// and ends at 602. The last cases do not fit a signed 64-bit integer, or any integer at all, so
// the cap has to apply before the value is converted.
INSTANTIATE_TEST_SUITE_P(Welcomes, TwitchEventSubKeepaliveTest,
                         ::testing::Values(KeepaliveCase{"Thirty", 30, 32}, KeepaliveCase{"Fractional", 20.9, 22},
                                           KeepaliveCase{"Zero", 0, 12}, KeepaliveCase{"Missing", nullptr, 12},
                                           KeepaliveCase{"Text", "30", 12},
                                           KeepaliveCase{"TextWithTrailingNewline", "30\n", 12},
                                           KeepaliveCase{"Negative", -30, 12}, KeepaliveCase{"BelowOne", 0.5, 12},
                                           KeepaliveCase{"Largest", 600, 602}, KeepaliveCase{"OnePastLargest", 601, 602},
                                           KeepaliveCase{"Huge", 1e13, 602}, KeepaliveCase{"HugeExponent", 1e300, 602},
                                           KeepaliveCase{"LargestUnsigned", std::numeric_limits<std::uint64_t>::max(), 602}),
                         [](const ::testing::TestParamInfo<KeepaliveCase> &row) { return std::string(row.param.name); });

// The loss must be the only call: a welcome without an id is not passed on, as there would be no
// session to attach subscriptions to.
TEST_F(TwitchEventSubSocketTest, AWelcomeWithoutASessionIdIsATransportLoss)
{
    server.setAutoWelcome(false);
    ASSERT_TRUE(awaitTask(socket->connect(server.url())));
    ASSERT_TRUE(server.waitForPeers(1));
    send(FakeEventSubServer::welcome(QStringLiteral("w-1"), QString(), 10));
    ASSERT_TRUE(waitUntil([&] { return !recorder.calls.isEmpty(); }));
    EXPECT_EQ(recorder.calls, QStringList{QStringLiteral("lost:Twitch welcome did not contain a session id.")});
}

// While a migration is pending both sockets deliver, and they share one memory of message ids: n-1
// arrives on the old socket and its copy on the new one is dropped. The second welcome ends the
// migration, is reported as "migrated" instead of as another welcome, and closes the old socket
// normally.
TEST_F(TwitchEventSubSocketTest, ASessionReconnectMovesToTheNewSocketWithoutLosingMessages)
{
    connectAndWelcome();
    // Kept now, because the server hands out its newest peer once the second socket has connected.
    FakeWebSocketPeer *old = server.peer();
    // A reconnect request without an address is ignored: the final list holds a single
    // "reconnecting", the one for r-1.
    send(FakeEventSubServer::reconnect(QStringLiteral("r-0"), QStringLiteral("s-1"), QString()));
    // Holds the migration open. An automatic welcome could complete it before n-1 is sent on the
    // old socket.
    server.setAutoWelcome(false);
    send(FakeEventSubServer::reconnect(QStringLiteral("r-1"), QStringLiteral("s-1"), server.url().toString() + QStringLiteral("?moved")));
    ASSERT_TRUE(server.waitForPeers(2));
    FakeWebSocketPeer *fresh = server.peer();
    old->sendJson(FakeEventSubServer::notification(QStringLiteral("n-1"), QStringLiteral("channel.follow"), Json{{"user_id", "1"}}));
    ASSERT_TRUE(waitForNotifications(1));
    fresh->sendJson(FakeEventSubServer::notification(QStringLiteral("n-1"), QStringLiteral("channel.follow"), Json{{"user_id", "1"}}));
    fresh->sendJson(FakeEventSubServer::welcome(QStringLiteral("w-2"), QStringLiteral("s-1"), 10));
    ASSERT_TRUE(waitUntil([&] { return recorder.count(QStringLiteral("migrated")) == 1; }));
    ASSERT_TRUE(old->waitForDisconnected());
    EXPECT_EQ(old->clientCloseCode(), QWebSocketProtocol::CloseCodeNormal);
    EXPECT_EQ(old->clientCloseReason(), QStringLiteral("Twitch migrated"));
    fresh->sendJson(FakeEventSubServer::notification(QStringLiteral("n-2"), QStringLiteral("channel.follow"), Json{{"user_id", "1"}}));
    ASSERT_TRUE(waitForNotifications(2));
    // The old socket is gone once its retirement timer is: only the fresh one's keepalive is left.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() == 1; }));
    EXPECT_EQ(recorder.calls, (QStringList{"welcome:session-1", "reconnecting", "notification:n-1", "migrated",
                                           "notification:n-2"}));
}

struct RefusedMigration {
    const char *name;
    const char *address; // "{port}" stands for the fake server's port
    // The address as the notice shows it: scheme, host and any port, without path or query.
    const char *shown;
};

class TwitchEventSubRefusedMigration : public TwitchEventSubSocketTest,
                                       public ::testing::WithParamInterface<RefusedMigration> {};

// Only "wss" is followed (plain "ws" only between loopback addresses, as
// these tests use); anything else is refused and the current socket keeps
// serving.
TEST_P(TwitchEventSubRefusedMigration, IsNotFollowedAndTheCurrentSocketStays)
{
    connectAndWelcome();
    const QString address = QString::fromUtf8(GetParam().address).replace(QStringLiteral("{port}"),
                                                                           QString::number(server.url().port()));
    send(FakeEventSubServer::reconnect(QStringLiteral("r-1"), QStringLiteral("s-1"), address));
    ASSERT_TRUE(waitUntil([&] { return recorder.count(QStringLiteral("notice:")) == 1; }));
    EXPECT_EQ(recorder.calls.last(),
              QStringLiteral("notice:Twitch requested a socket migration to an address that is not encrypted (%1). "
                             "The current socket will stay active while possible.")
                  .arg(QString::fromUtf8(GetParam().shown).replace(QStringLiteral("{port}"),
                                                                   QString::number(server.url().port()))));
    EXPECT_FALSE(socket->isMigrating());
    notify(QStringLiteral("n-1"));
    ASSERT_TRUE(waitForNotifications(1));
    EXPECT_EQ(recorder.count(QStringLiteral("reconnecting")), 0);
    // That something does not happen can only be shown by waiting, so a second peer is given a
    // short time to appear. The count includes the first one.
    EXPECT_FALSE(server.server().waitForPeers(2, 100)) << "no second socket was opened";
}

// The scheme alone decides about the https case: it is refused although its host is the loopback
// address that plain ws may use. In the first case "/ws?x=1" is cut from the text shown.
INSTANTIATE_TEST_SUITE_P(
    Addresses, TwitchEventSubRefusedMigration,
    ::testing::Values(RefusedMigration{"PlainWsElsewhere", "ws://eventsub.example/ws?x=1", "ws://eventsub.example"},
                      RefusedMigration{"Https", "https://127.0.0.1:{port}/ws", "https://127.0.0.1:{port}"},
                      RefusedMigration{"Http", "http://eventsub.example/ws", "http://eventsub.example"}),
    [](const ::testing::TestParamInfo<RefusedMigration> &row) { return std::string(row.param.name); });

TEST_F(TwitchEventSubSocketTest, TheEndOfTheCurrentSocketIsReportedWithItsCloseCode)
{
    connectAndWelcome();
    // Only the code reaches the report; the reason text sent with it does not.
    server.peer()->close(4003, QStringLiteral("connection unused"));
    ASSERT_TRUE(waitUntil([&] { return recorder.count(QStringLiteral("lost:")) >= 1; }));
    EXPECT_EQ(recorder.calls.last(), QStringLiteral("lost:Twitch EventSub disconnected (4003)."));
}

// An abort ends the connection without a close frame, so there is no code to report. Either a
// socket error or a bare disconnect may be noticed first, and both are accepted.
TEST_F(TwitchEventSubSocketTest, ADroppedConnectionIsReportedAsLost)
{
    connectAndWelcome();
    server.peer()->abort();
    ASSERT_TRUE(waitUntil([&] { return recorder.count(QStringLiteral("lost:")) >= 1; }));
    const QString first = recorder.calls.filter(QStringLiteral("lost:")).first();
    EXPECT_TRUE(first.startsWith(QStringLiteral("lost:Twitch EventSub socket error: "))
                || first == QStringLiteral("lost:Twitch EventSub disconnected (unknown)."))
        << first.toStdString();
}

// Closing on purpose must not look like a loss, so the calls stop at "reconnecting" for both
// sockets. With no current socket left there is no keepalive either, and the timers go down to 0
// rather than 1.
TEST_F(TwitchEventSubSocketTest, CloseWhileAMigrationIsPendingClosesBothAndReportsNothing)
{
    connectAndWelcome();
    FakeWebSocketPeer *old = server.peer();
    server.setAutoWelcome(false);
    send(FakeEventSubServer::reconnect(QStringLiteral("r-1"), QStringLiteral("s-1"), server.url().toString()));
    ASSERT_TRUE(server.waitForPeers(2));
    FakeWebSocketPeer *fresh = server.peer();
    ASSERT_TRUE(waitUntil([&] { return socket->isMigrating(); }));
    awaitTask(socket->close());
    ASSERT_TRUE(old->waitForDisconnected());
    ASSERT_TRUE(fresh->waitForDisconnected());
    EXPECT_EQ(old->clientCloseReason(), QStringLiteral("Lumora disconnect"));
    // Both sockets are gone on this side once their retirement timers are.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() == 0; }));
    EXPECT_EQ(recorder.calls, (QStringList{"welcome:session-1", "reconnecting"}));
    EXPECT_FALSE(socket->hasCurrentSocket());
}

// Three ways of failing to open, each with its own text: a refused handshake, a port nobody
// answers on and a handshake left unanswered. Each one yields false and adds one report, and the
// same object can try again afterwards.
TEST_F(TwitchEventSubSocketTest, OpenFailuresAreReportedAndYieldFalse)
{
    server.server().refuseHandshakes(403, "forbidden");
    EXPECT_FALSE(awaitTask(socket->connect(server.url())));
    ASSERT_EQ(recorder.calls.size(), 1);
    EXPECT_TRUE(recorder.calls[0].startsWith(QStringLiteral("lost:Twitch EventSub HTTP transport failed: ")))
        << recorder.calls[0].toStdString();

    const RefusingLoopbackPort closedPort; // a port let go could be taken by another program
    ASSERT_NE(closedPort.port(), 0);
    EXPECT_FALSE(awaitTask(socket->connect(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(closedPort.port())))));
    ASSERT_EQ(recorder.calls.size(), 2);
    EXPECT_EQ(recorder.calls[1],
              QStringLiteral("lost:Twitch EventSub could not reach 127.0.0.1. Check the network or DNS resolver."));

    server.server().ignoreHandshakes();
    // Not awaited yet: with the handshake ignored, it can end only through the timeout, which
    // needs the clock to be advanced first.
    QCoro::Task<bool> opening = socket->connect(server.url());
    // The refused handshake was the first one and the closed port never reached this server, so
    // this attempt is the second.
    ASSERT_TRUE(server.server().waitForHandshakes(2));
    advance(TwitchEventSubSocket::openTimeout);
    EXPECT_FALSE(awaitTask(std::move(opening)));
    EXPECT_EQ(recorder.calls.last(), QStringLiteral("lost:Twitch EventSub connection timed out."));
    EXPECT_FALSE(socket->hasCurrentSocket());
}

// Using a disposed socket is a caller's mistake and throws, unlike a failed open, which returns
// false and reports a loss.
TEST_F(TwitchEventSubSocketTest, ConnectAfterDisposeFails)
{
    awaitTask(socket->dispose());
    try {
        awaitTask(socket->connect(server.url()));
        FAIL() << "connected after dispose";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Twitch EventSub socket is disposed."));
    }
}

} // namespace
