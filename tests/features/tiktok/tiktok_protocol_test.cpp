// The connector-service protocol: message reading, error mapping, the
// ticket's address rule, and the socket against the fake service.

#include "tiktok_test_support.h"

#include "features/tiktok/data/tiktok_transport_socket.h"
#include "features/tiktok/domain/tiktok_connection_exception.h"
#include "features/tiktok/domain/tiktok_connector_message.h"
#include "support/await_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Exercises the client side of the connector protocol in layers: JSON text becomes typed messages,
// a service error becomes a code plus a user text, an address is checked against a policy, and a
// live socket talks to a fake service. The error and address parts are value tables, so a new case
// there is a new row. The socket fixture collects what the socket signals in lists. Socket tests
// open first, wait until the service has seen the connection, act, and then wait on those lists,
// because frames arrive asynchronously.
Json parseProtocolJson(const char *text) { return parseJson(std::string_view(text)); }

TEST(TikTokConnectorMessage, ReadsTrimmedTextsAndTypedFields)
{
    // Surrounding blanks are cut from texts, so " 123 " reads as "123". A text of nothing but
    // blanks counts as absent: the roomId "  " below gives an empty optional, not an empty string.
    const TikTokConnectorMessage status =
        TikTokConnectorMessage::fromMap(parseProtocolJson(R"({"type":"status","state":"  connected ","roomId":" 123 "})"));
    EXPECT_EQ(status.type(), TikTokConnectorMessageType::status);
    EXPECT_EQ(status.state(), QStringLiteral("connected"));
    EXPECT_EQ(status.roomId(), QStringLiteral("123"));
    EXPECT_FALSE(TikTokConnectorMessage::fromMap(parseProtocolJson(R"({"type":"status","roomId":"  "})")).roomId().has_value());

    // Fields of the wrong JSON type are dropped rather than converted. The string "false" leaves
    // retryable unset, and the array given as event reads as an empty object, so callers can look
    // up keys in event() without checking its kind.
    const TikTokConnectorMessage error = TikTokConnectorMessage::fromMap(
        parseProtocolJson(R"({"type":"error","code":"X","message":"m","debugMessage":"d","retryable":"false","event":[1]})"));
    EXPECT_EQ(error.type(), TikTokConnectorMessageType::error);
    EXPECT_FALSE(error.retryable().has_value());
    EXPECT_EQ(error.debugMessage(), QStringLiteral("d"));
    EXPECT_TRUE(error.event().is_object() && error.event().empty());
    // The comparison is with an optional, so an unset value would fail here: a real JSON false
    // must stay distinguishable from "not said".
    EXPECT_EQ(TikTokConnectorMessage::fromMap(parseProtocolJson(R"({"type":"error","retryable":false})")).retryable(), false);
    // Type names are matched with their case. An unmatched one becomes unknown instead of
    // throwing, which keeps a single odd message from counting as a format error.
    EXPECT_EQ(TikTokConnectorMessage::fromMap(parseProtocolJson(R"({"type":"Status"})")).type(), TikTokConnectorMessageType::unknown);
    EXPECT_EQ(TikTokConnectorMessage::fromMap(parseProtocolJson(R"({"type":"pong"})")).type(), TikTokConnectorMessageType::pong);
}

TEST(TikTokConnectorMessage, NewerProtocolVersionsAreRefused)
{
    // Refusal starts at version 2: 1.9 and 0 pass, and text that is no number is treated as if it
    // raised no objection. The string "2" further down is refused, so numeric text does count as a
    // version.
    EXPECT_NO_THROW(TikTokConnectorMessage::fromMap(parseProtocolJson(R"({"type":"event","protocolVersion":1.9})")));
    EXPECT_NO_THROW(TikTokConnectorMessage::fromMap(parseProtocolJson(R"({"type":"event","protocolVersion":0})")));
    EXPECT_NO_THROW(TikTokConnectorMessage::fromMap(parseProtocolJson(R"({"type":"event","protocolVersion":"x"})")));
    try {
        TikTokConnectorMessage::fromMap(parseProtocolJson(R"({"type":"event","protocolVersion":"2"})"));
        // Without this line a call that does not throw would skip the catch block and the test
        // would pass without having checked anything.
        FAIL() << "protocol 2 was accepted";
    } catch (const FormatException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("TikTok connector protocol v2 is newer than this Lumora build supports."));
    }
}

// One row of the mapping table: code, debugMessage and message are what the service sends, the two
// expected fields are what the exception must carry. A debugMessage of std::nullopt stands for a
// service that sent none.
struct ErrorCase {
    const char *code;
    std::optional<QString> debugMessage;
    const char *message;
    QString expectedCode;
    QString expectedMessage;
};

class TikTokErrorMappingTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(TikTokErrorMappingTest, MapsTheServiceErrorToACodeAndText)
{
    const ErrorCase &row = GetParam();
    // EnglishTranslator supplies fixed texts, so the expected messages do not depend on a user
    // interface language.
    const TikTokConnectionException error = TikTokConnectionException::fromConnector(
        QString::fromLatin1(row.code), row.debugMessage, QString::fromLatin1(row.message), EnglishTranslator());
    EXPECT_EQ(error.code(), row.expectedCode);
    EXPECT_EQ(error.message(), row.expectedMessage);
}

const QString notLive = QStringLiteral("This TikTok account is not LIVE right now.");
const QString notDiscoverable = QStringLiteral("TikTok could not resolve this LIVE right now.");

// Rows with the message "x" show the code deciding alone. Rows with the code "ANY" show the
// wording deciding: "The host Is Not Online" matches whatever its case, and "user is OFFLINE" is
// found in the debug text although the message just says "failed". In those rows the resulting
// code replaces the one sent. The last row is the fallback, where the service's generic sentence
// gives way to the application's own.
INSTANTIATE_TEST_SUITE_P(
    Table, TikTokErrorMappingTest,
    ::testing::Values(
        ErrorCase{"TIKTOK_LIVE_OFFLINE", std::nullopt, "x", "TIKTOK_LIVE_OFFLINE", notLive},
        ErrorCase{"ANY", std::nullopt, "The host Is Not Online", "TIKTOK_LIVE_OFFLINE", notLive},
        ErrorCase{"ANY", QStringLiteral("user is OFFLINE"), "failed", "TIKTOK_LIVE_OFFLINE", notLive},
        ErrorCase{"TIKTOK_EULER_FALLBACK_UNAVAILABLE", std::nullopt, "x", "TIKTOK_EULER_FALLBACK_UNAVAILABLE",
                  "TikTok could not resolve this LIVE from the production connector. Check the connector API key or "
                  "proxy configuration, then try again."},
        ErrorCase{"ANY", QStringLiteral("code 19881007"), "x", "TIKTOK_LIVE_NOT_DISCOVERABLE", notDiscoverable},
        ErrorCase{"ANY", std::nullopt, "Failed to retrieve room_id from page", "TIKTOK_LIVE_NOT_DISCOVERABLE",
                  notDiscoverable},
        ErrorCase{"TIKTOK_USER_NOT_FOUND", std::nullopt, "x", "TIKTOK_USER_NOT_FOUND",
                  "TikTok could not find that username. Check it and try again."},
        ErrorCase{"TIKTOK_RATE_LIMITED", std::nullopt, "x", "TIKTOK_RATE_LIMITED",
                  "TikTok is temporarily limiting connection attempts. Wait a moment."},
        ErrorCase{"TIKTOK_CONNECT_TIMEOUT", std::nullopt, "x", "TIKTOK_CONNECT_TIMEOUT",
                  "TikTok took too long to answer. Try again."},
        ErrorCase{"ANY", QStringLiteral("HTTP 403"), "fetching available gifts", "TIKTOK_GIFT_METADATA_FAILED",
                  "TikTok rejected optional gift metadata while connecting. Lumora can connect without that metadata; "
                  "restart the connector with the updated defaults."},
        ErrorCase{"TIKTOK_CONNECTOR_ERROR", std::nullopt, "TikTok connector error.", "TIKTOK_CONNECTOR_ERROR",
                  "Lumora could not connect to TikTok LIVE."}));

struct AddressCase {
    const char *url;
    TikTokConnectorAddressPolicy policy;
    bool allowed;
};

class TikTokConnectorAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(TikTokConnectorAddressTest, OnlySecureOrDevelopmentLoopbackAddressesMayCarryATicket)
{
    const AddressCase &row = GetParam();
    const QUrl url(QString::fromLatin1(row.url));
    // checkConnectorUrl reports through exceptions, so acceptance can be observed just as the
    // absence of one.
    if (row.allowed) {
        EXPECT_NO_THROW(TikTokTransportSocket::checkConnectorUrl(url, row.policy));
    } else {
        EXPECT_THROW(TikTokTransportSocket::checkConnectorUrl(url, row.policy), TikTokConnectionException);
    }
}

constexpr auto production = TikTokConnectorAddressPolicy::production;
constexpr auto development = TikTokConnectorAddressPolicy::development;

INSTANTIATE_TEST_SUITE_P(Table, TikTokConnectorAddressTest,
                         ::testing::Values(AddressCase{"wss://connector.example/v1", production, true},
                                           AddressCase{"WSS://connector.example/v1", production, true},
                                           AddressCase{"ws://127.0.0.1:9000/v1", production, false},
                                           AddressCase{"ws://127.0.0.1:9000/v1", development, true},
                                           AddressCase{"ws://localhost:9000/v1", development, true},
                                           AddressCase{"ws://[::1]:9000/v1", development, true},
                                           AddressCase{"ws://connector.example/v1", development, false},
                                           AddressCase{"https://connector.example/v1", production, false},
                                           AddressCase{"wss:///nohost", production, false}));

// ---------------------------------------------------------------------------
// The socket against the fake service

class TikTokTransportSocketTest : public ::testing::Test {
protected:
    TikTokTransportSocketTest()
    {
        QObject::connect(&socket, &TikTokTransportSocket::messageReceived, &socket,
                         [this](const TikTokConnectorMessage &message) { messages.append(message); });
        // Exceptions are kept as text because exception pointers cannot be compared by content.
        QObject::connect(&socket, &TikTokTransportSocket::messageFailed, &socket,
                         [this](const std::exception_ptr &error) { failures.append(exceptionText(error)); });
        QObject::connect(&socket, &TikTokTransportSocket::closeNotified, &socket,
                         [this](const TikTokTransportClosed &notice) { closes.append(notice); });
    }
    // The body runs before any member is destroyed. The lists are declared after the socket and
    // therefore die before it, so the socket has to be finished here; a signal sent later would
    // append to a list that no longer exists.
    ~TikTokTransportSocketTest() override { awaitTask(socket.dispose()); }

    // Each call draws a new ticket. The first one in a test is "ticket-1", which the tests use to
    // tell connections apart.
    void open() { awaitTask(socket.open(service.url(), service.issueTicket())); }

    VirtualClock clock;
    FakeTikTokConnectorService service;
    // The development policy admits plain ws on loopback. The socket takes the clock at
    // construction, so the clock must stay declared above it.
    TikTokTransportSocket socket{clock, TikTokConnectorAddressPolicy::development};
    QList<TikTokConnectorMessage> messages;
    QStringList failures;
    QList<TikTokTransportClosed> closes;
};

TEST_F(TikTokTransportSocketTest, OpensWithTheTicketAndDecodesTextAndBinaryFrames)
{
    open();
    // Stops the test if no connection arrives, since first() on an empty handshake list would be
    // invalid.
    ASSERT_TRUE(service.waitForConnections(1));
    EXPECT_EQ(service.server().handshakes().first().header("Authorization"), "Bearer ticket-1");
    // Five frames give two messages and two failures: the binary status is decoded like text, the
    // array "[1,2]" is passed over silently, "not json" and version 3 each fail, and the final
    // status is the second message. None of the bad frames ends the connection.
    service.peer()->sendBinary(R"({"type":"status","state":"connecting"})");
    service.sendRaw(QStringLiteral("[1,2]"));
    service.sendRaw(QStringLiteral("not json"));
    service.sendRaw(QStringLiteral(R"({"type":"event","protocolVersion":3})"));
    service.sendStatus(QStringLiteral("connected"), QStringLiteral("r"));
    // The last frame doubles as an end mark. Frames are handled in order, so once the second
    // message is in, both failures are too, and the list can be compared without another wait.
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 2; }));
    EXPECT_EQ(messages.first().state(), QStringLiteral("connecting"));
    EXPECT_EQ(messages.last().roomId(), QStringLiteral("r"));
    EXPECT_EQ(failures, (QStringList{QStringLiteral("FormatException: TikTok connector returned invalid JSON."),
                                     QStringLiteral("FormatException: TikTok connector protocol v3 is newer than this "
                                                    "Lumora build supports.")}));
}

TEST_F(TikTokTransportSocketTest, AHandshakeWithoutAValidTicketFailsTheOpening)
{
    // The refusal surfaces from the awaited opening itself. It happens during the handshake, which
    // is why the service counts a refused handshake but no connection.
    EXPECT_THROW(awaitTask(socket.open(service.url(), QStringLiteral("forged"))), TikTokConnectionException);
    EXPECT_EQ(service.refusedHandshakes(), 1);
    EXPECT_EQ(service.connectionCount(), 0);
}

TEST_F(TikTokTransportSocketTest, OnlyTheServicesClosesAreReported)
{
    open();
    ASSERT_TRUE(service.waitForConnections(1));
    service.closeConnection(1008, QStringLiteral("room closed"));
    ASSERT_TRUE(waitUntil([&] { return closes.size() == 1; }));
    EXPECT_EQ(closes.first().closeCode, 1008);
    EXPECT_EQ(closes.first().closeReason, QStringLiteral("room closed"));

    // The same socket can be opened again after the service closed it. The service's count runs on
    // over both connections, hence 2 and not 1 below.
    open();
    ASSERT_TRUE(service.waitForConnections(2));
    awaitTask(socket.close());
    FakeWebSocketPeer *peer = service.peer();
    // The client's close() may end before the service has seen the disconnect, so the close code
    // and reason are read after this wait.
    ASSERT_TRUE(peer->waitForDisconnected());
    EXPECT_EQ(peer->clientCloseCode(), QWebSocketProtocol::CloseCodeNormal);
    EXPECT_EQ(peer->clientCloseReason(), QStringLiteral("Desktop disconnected"));
    // A deliberate close() also sends a disconnect message first. The earlier connection, ended by
    // the service, added none to this count.
    EXPECT_EQ(service.disconnectMessages(), 1);
    // close() ended on the socket's own disconnect: a report of it would be in by now.
    EXPECT_EQ(closes.size(), 1);
}

TEST_F(TikTokTransportSocketTest, AnOpeningOvertakenByANewerOneIsClosedAsSuperseded)
{
    // A QCoro task starts running when it is created, so the first opening is already under way
    // when the second begins. Awaiting the first below must not throw: being overtaken counts as a
    // normal end for its caller.
    QCoro::Task<void> first = socket.open(service.url(), service.issueTicket());
    QCoro::Task<void> second = socket.open(service.url(), service.issueTicket());
    awaitTask(std::move(second));
    awaitTask(std::move(first));
    ASSERT_TRUE(service.waitForConnections(2));
    FakeWebSocketPeer *superseded = nullptr;
    // The order of the peers need not match the order of the openings, so the older connection is
    // found by its ticket.
    for (FakeWebSocketPeer *peer : service.server().peers()) {
        if (peer->handshake().header("Authorization") == "Bearer ticket-1")
            superseded = peer;
    }
    ASSERT_NE(superseded, nullptr);
    ASSERT_TRUE(superseded->waitForDisconnected());
    EXPECT_EQ(superseded->clientCloseCode(), QWebSocketProtocol::CloseCodeGoingAway);
    EXPECT_EQ(superseded->clientCloseReason(), QStringLiteral("Superseded"));
    // The newer connection survives, and the overtaken one produces no close notice because the
    // socket ended it itself.
    EXPECT_TRUE(socket.isOpen());
    EXPECT_TRUE(closes.isEmpty());
}

TEST_F(TikTokTransportSocketTest, KeepsTheConnectionAliveWithPingsEvery25Seconds)
{
    open();
    clock.advance(24s);
    // 24 of 25 seconds have passed. Exactly one second remaining proves that the interval runs
    // from the opening and that no other timer is due sooner.
    EXPECT_EQ(clock.nextDueIn(), 1s) << "the first ping is the next thing due";
    EXPECT_FALSE(socket.lastPongAt().has_value());
    clock.advance(1s);
    // The ping and its pong cross a real connection, so this waits in real time while the virtual
    // clock stands still. That is why the pong's time can be compared exactly with now().
    ASSERT_TRUE(waitUntil([&] { return socket.lastPongAt().has_value(); }));
    EXPECT_EQ(*socket.lastPongAt(), clock.now());
}

TEST_F(TikTokTransportSocketTest, ADisposedSocketRefusesToOpen)
{
    // The fixture's destructor disposes the socket once more, so dispose() has to accept a second
    // call. Opening afterwards is a misuse by the caller and gives a StateError, unlike the
    // TikTokConnectionException of a refused ticket.
    awaitTask(socket.dispose());
    EXPECT_THROW(awaitTask(socket.open(service.url(), service.issueTicket())), StateError);
}

} // namespace
