/*
 * The link server is driven here over real TCP sockets on the loopback address, while its timeouts
 * follow a virtual clock that moves only when a test advances it. The fixture starts the server,
 * tells it which token to expect and turns its signals into two counters and a list of messages. A
 * client connects, sends a hello line with the token and from then on exchanges messages as single
 * JSON lines. Socket events arrive asynchronously, so the tests wait for a condition before
 * checking the state that depends on it.
 */
#include "app/windowing/compact_overlay_link_server.h"

#include "app/windowing/compact_overlay_line_reader.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString token = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA");

// The constructor calls listen first because connectClient needs the port. The signal handlers are
// attached in its body, when the counters and the list they change already exist.
class CompactOverlayLinkServerTest : public ::testing::Test {
protected:
    CompactOverlayLinkServerTest()
    {
        server.listen();
        server.expectToken(token);
        QObject::connect(&server, &CompactOverlayLinkServer::clientAuthenticated, &server, [this] { ++authenticated; });
        QObject::connect(&server, &CompactOverlayLinkServer::clientDisconnected, &server, [this] { ++disconnects; });
        QObject::connect(&server, &CompactOverlayLinkServer::messageReceived, &server,
                         [this](const Json &message) { received.append(message); });
    }

    std::unique_ptr<QTcpSocket> connectClient()
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, server.port());
        // ConnectedState means the TCP handshake is complete on the client's side; the server may
        // not have handled the connection yet. This is EXPECT because ASSERT can't be used in a
        // function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; }, 30'000));
        return socket;
    }

    // write only queues the bytes, and they go out as events are processed, so callers follow it
    // with a wait.
    static void sendLine(QTcpSocket &socket, const QByteArray &line) { socket.write(line); }

    static Json hello(const QString &value)
    {
        Json message = Json::object();
        message["type"] = "hello";
        message["token"] = toJsonString(value);
        return message;
    }

    // The server has ended this connection.
    static bool closedByServer(QTcpSocket &socket)
    {
        // The tests that call this don't close the socket themselves, so reaching UnconnectedState
        // means the other end did.
        return waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 30'000);
    }

    // The clock is declared before the server that is built on it, so it is created first and
    // destroyed last.
    VirtualClock clock;
    // The limits are 64 characters per line, two connections waiting to say hello, and 5000 ms for
    // each to do so. The hello line with the token is about 50 characters long and fits.
    CompactOverlayLinkServer server{clock, CompactOverlayLinkServer::Limits{64, 2, 5000ms}};
    int authenticated = 0;
    int disconnects = 0;
    QList<Json> received;
};

} // namespace

TEST_F(CompactOverlayLinkServerTest, OnlyAHelloWithTheTokenOpensTheLink)
{
    // One server handles all cases, so the count of 1 awaited in the last case also shows that no
    // earlier case authenticated. The over-long line has no line end: 65 bytes are enough to close
    // the connection without waiting for one. The number 42 is valid JSON but not an object; it is
    // skipped and the connection stays open.
    const struct {
        const char *name;
        QByteArray first;
        bool closed;
    } cases[] = {
        {"ready before hello", "{\"type\":\"ready\"}\n", true},
        {"wrong token", compactOverlayLine(hello(QStringLiteral("BAAAAAAAAAAAAAAAAAAAAA"))), true},
        {"hello without token", "{\"type\":\"hello\"}\n", true},
        {"not JSON", "hello\n", true},
        {"malformed UTF-8", "\xFF\n", true},
        {"over-long line", QByteArray(65, 'x'), true},
        {"a JSON value that is not an object", "42\n", false},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        auto socket = connectClient();
        sendLine(*socket, item.first);
        if (item.closed) {
            EXPECT_TRUE(closedByServer(*socket));
        } else {
            // Still open: the hello that follows is accepted.
            sendLine(*socket, compactOverlayLine(hello(token)));
            ASSERT_TRUE(waitUntil([&] { return authenticated == 1; }, 30'000));
            EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState);
        }
    }
    // Connections closed before their hello don't count as disconnects. The last, authenticated
    // socket is destroyed at the end of its iteration, and no wait comes between that and this
    // check.
    EXPECT_EQ(disconnects, 0) << "no client was ever lost";
}

TEST_F(CompactOverlayLinkServerTest, TheNewestClientWinsAndMessagesFlowBothWays)
{
    auto first = connectClient();
    sendLine(*first, compactOverlayLine(hello(token)));
    ASSERT_TRUE(waitUntil([&] { return authenticated == 1; }, 30'000));
    auto second = connectClient();
    // One message line split over two writes, CR LF ended.
    sendLine(*second, compactOverlayLine(hello(token)) + "{\"type\":\"requ");
    // This completes the message begun in the previous write, so the server must join the two
    // parts. The extra hello with a wrong token arrives on a link that is already open and must
    // not close it: "show" is sent over the same link below.
    sendLine(*second, "estLocked\",\"locked\":true}\r\n{\"type\":\"hello\",\"token\":\"x\"}\n");
    ASSERT_TRUE(waitUntil([&] { return authenticated == 2 && received.size() == 1; }, 30'000));
    EXPECT_TRUE(closedByServer(*first));
    EXPECT_EQ(disconnects, 0) << "the replaced client's end is not a disconnect";
    EXPECT_EQ(received.first()["type"], "requestLocked");
    EXPECT_EQ(received.first()["locked"], true);

    Json show = Json::object();
    show["type"] = "show";
    server.send(show);
    ASSERT_TRUE(waitUntil([&] { return second->bytesAvailable() > 0; }, 30'000));
    EXPECT_EQ(second->readAll(), QByteArray("{\"type\":\"show\"}\n"));

    // Here the current client leaves by itself, which does count. After that there is nobody to
    // send to, and send throws instead of dropping the message.
    second->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return disconnects == 1; }, 30'000));
    EXPECT_FALSE(server.hasClient());
    EXPECT_THROW(server.send(show), StateError);
}

TEST_F(CompactOverlayLinkServerTest, SilentConnectionsAreCappedAndTimedOut)
{
    auto a = connectClient();
    auto b = connectClient();
    auto c = connectClient(); // over the cap of two waiting connections
    EXPECT_TRUE(closedByServer(*c));
    EXPECT_EQ(a->state(), QAbstractSocket::ConnectedState);
    // Waiting for c took real time but left the virtual clock alone, so a and b were still within
    // their limit. Advancing exactly 5 s reaches the 5000 ms limit and closes both.
    clock.advance(5s);
    EXPECT_TRUE(closedByServer(*a));
    EXPECT_TRUE(closedByServer(*b));
}

// A difference in the last letter and a token that is only a prefix of the other are both
// mismatches.
TEST(CompactOverlayLinkServerTokenTest, TokensCompareExactly)
{
    EXPECT_TRUE(CompactOverlayLinkServer::sameToken(QStringLiteral("abc"), QStringLiteral("abc")));
    EXPECT_FALSE(CompactOverlayLinkServer::sameToken(QStringLiteral("abd"), QStringLiteral("abc")));
    EXPECT_FALSE(CompactOverlayLinkServer::sameToken(QStringLiteral("ab"), QStringLiteral("abc")));
    EXPECT_FALSE(CompactOverlayLinkServer::sameToken(QString(), QString())) << "no token expected: nothing matches";
}
