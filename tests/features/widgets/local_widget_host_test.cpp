/*
 * Exercises the loopback HTTP and WebSocket host over real sockets and pins down its statuses,
 * bodies, limits and timeouts. In the first group a test starts the host itself and then sends
 * requests, mostly for media rows and files it inserted beforehand. The second group runs with a
 * widget engine whose host is already up: a test adds widget instances, loads their pages and
 * opens runtime sockets, which count as open in the core after a valid hello. Timeouts follow a
 * test clock that a test advances by hand, while waitUntil polls for what the network does
 * meanwhile. The host's counters and the log show what a client cannot see from its own end.
 */
#include "features/widgets/application/local_widget_host.h"

#include "local_widget_host_fixture.h"

#include "features/widgets/application/widget_runtime_core.h"
#include "features/widgets/data/hosted_widget_renderer_asset_provider.h"
#include "features/widgets/data/widget_host_port_store.h"

#include "raw_loopback_clients.h"
#include "widget_engine_fixture.h"
#include "widget_test_support.h"

#include <QTcpServer>
#include <QTcpSocket>

#include "core/config/app_environment.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "features/widgets/domain/widget_runtime_protocol.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

TEST_F(LocalWidgetHostTest, BindsTheLoopbackPortAndServesAMediaFile)
{
    // The length is given explicitly and counts the leading 0x89 byte plus nine characters. The
    // same ten bytes must come back in the body below, so the host may not alter or re-encode a
    // file.
    insertMedia(QStringLiteral("widget_media-1-1"), QStringLiteral("stored-1.png"), QByteArray("\x89PNG-bytes", 10));
    // No port is reported before start(), so callers have to treat an empty boundPort() as "not
    // listening".
    EXPECT_FALSE(host->boundPort().has_value());
    awaitTask(host->start());
    ASSERT_EQ(host->boundPort(), port);
    awaitTask(host->start()); // already bound: nothing changes
    EXPECT_EQ(host->boundPort(), port);

    const RawHttpAnswer answer = rawHttp(port, "GET", "/widget-media/widget_media-1-1");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, QByteArray("\x89PNG-bytes", 10));
    EXPECT_EQ(answer.header("content-type"), "image/png");
    EXPECT_EQ(answer.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(answer.header("cache-control"), "public, max-age=31536000, immutable");
    // Without an Origin in the request, no CORS header is sent at all, not even a wildcard.
    EXPECT_TRUE(answer.header("access-control-allow-origin").isEmpty());

    // The fourth argument is the Origin header. The literal origin "null" is accepted on the
    // health route.
    const RawHttpAnswer health = rawHttp(port, "GET", "/widget-runtime/health", "null");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, R"({"status":"ok"})");
    EXPECT_EQ(rawHttp(port, "POST", "/widget-runtime/health").status, 405);
    // The bare prefix without an instance id matches no route and gets the general answer, not the
    // one for an unknown widget.
    EXPECT_EQ(rawHttp(port, "GET", "/widget").body, "Not found.");
}

// An allowed origin is echoed back in the CORS header and any other tested origin gets 403 with a
// fixed body. The comparison covers scheme, host and port, and a value carrying a path is refused
// as well.
TEST_F(LocalWidgetHostTest, RefusesOriginsThatAreNeitherAllowedNorThisHost)
{
    insertMedia(QStringLiteral("asset"), QStringLiteral("stored.png"), "png");
    awaitTask(host->start());
    const QByteArray self = "http://localhost:" + QByteArray::number(port);
    // The neighbouring port makes an origin that differs from the host's own in the port alone.
    // Port 65535 has no successor, so 1 is used there: 65536 would be an invalid origin and would
    // no longer test the port comparison.
    const QByteArray otherPort = "http://127.0.0.1:" + QByteArray::number(port == 65535 ? 1 : port + 1);
    const struct {
        QByteArray origin;
        int status;
    } cases[] = {
        {"https://widgets.lumora.example", 200}, {"https://studio.example:8443", 200}, {self, 200},
        {"https://evil.example", 403},          {otherPort, 403},                      {"https://widgets.lumora.example/x", 403},
        {"file://widgets.lumora.example", 403}, {"not an origin", 403},
    };
    for (const auto &check : cases) {
        const RawHttpAnswer answer = rawHttp(port, "GET", "/widget-media/asset", check.origin);
        EXPECT_EQ(answer.status, check.status) << check.origin.constData();
        // The header must repeat the request's own origin exactly; the browser compares it with
        // the page's origin before it lets a script read the answer.
        if (check.status == 200)
            EXPECT_EQ(answer.header("access-control-allow-origin"), check.origin);
        else
            EXPECT_EQ(answer.body, "Origin not allowed.");
    }
    // A preflight from an allowed origin gets 204, which carries no body.
    EXPECT_EQ(rawHttp(port, "OPTIONS", "/widget-media/asset", "https://widgets.lumora.example").status, 204);

    // The production widget web site and product API are allowed without
    // being configured; the same hosts over http are not.
    const AppEnvironmentProfile production = AppEnvironmentProfile::production();
    const QStringList productSites = LocalWidgetHost::productionOrigins();
    ASSERT_EQ(productSites.size(), 2);
    // An origin has no path, so the profile's base URLs are cut down to scheme, host and port
    // before they are compared. If a base URL changes in the profile, the list has to follow or
    // this fails.
    EXPECT_EQ(productSites[0], QUrl(production.widgetWebBaseUrl).adjusted(QUrl::RemovePath).toString());
    EXPECT_EQ(productSites[1], QUrl(production.apiBaseUrl).adjusted(QUrl::RemovePath).toString());
    for (const QString &site : productSites) {
        EXPECT_EQ(rawHttp(port, "GET", "/widget-media/asset", site.toUtf8()).status, 200) << site.toStdString();
        QString plain = site;
        plain.replace(QStringLiteral("https://"), QStringLiteral("http://"));
        // Changing https to http in an otherwise equal origin is enough for a 403, so the scheme
        // belongs to the match.
        EXPECT_EQ(rawHttp(port, "GET", "/widget-media/asset", plain.toUtf8()).status, 403) << plain.toStdString();
    }
}

// Covers two ways out of the folder: a path in the request and a stored file name in the database.
// Both get the same 404 body as an id that does not exist, so the answer does not reveal that a
// file was found.
TEST_F(LocalWidgetHostTest, NoPathLeadsOutOfTheMediaFolder)
{
    // The file is really written, so a host that followed one of the paths would have content to
    // return and the checks below would notice it.
    QFile secret(folder.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("do not serve");
    secret.close();
    // A row whose stored name points outside the folder (the database is outside input).
    insertMedia(QStringLiteral("escape"), QStringLiteral("../secret.txt"), "ignored");
    awaitTask(host->start());
    // The encoded slash and dots keep the target a single segment after /widget-media/, so it
    // reaches the media lookup and gets the media answer. A check on the raw text alone would miss
    // them, as %2E%2E becomes ".." only after decoding.
    for (const QByteArray &target : {QByteArray("/widget-media/..%2Fsecret.txt"), QByteArray("/widget-media/%2E%2E"),
                                     QByteArray("/widget-media/escape"), QByteArray("/widget-media/missing")}) {
        const RawHttpAnswer answer = rawHttp(port, "GET", target);
        EXPECT_EQ(answer.status, 404) << target.constData();
        EXPECT_EQ(answer.body, "Media asset not found.") << target.constData();
    }
    // Literal slashes make more than one segment after the prefix. Such a target matches no route,
    // which is why the body is the general one here and not "Media asset not found."
    EXPECT_EQ(rawHttp(port, "GET", "/widget-media/../secret.txt").body, "Not found.");
    EXPECT_EQ(rawHttp(port, "GET", "/widget-media/a/b").body, "Not found.");
}

namespace {

// One raw request head and the status it must get. Despite the name, some rows are well formed and
// expect 101 or 200, which keeps the parser from passing by refusing everything.
struct MalformedHead {
    // Becomes the suffix of the test's name, so it must be unique among the rows and consist of
    // letters and digits.
    const char *name;
    // "{port}" stands for the bound port.
    QByteArray head;
    // Also steers the test: 101 means that the connection stays open as a renderer socket, and 426
    // adds a check of the version header.
    int status;
};

class LocalWidgetHostHeadTest : public LocalWidgetHostTest, public testing::WithParamInterface<MalformedHead> {};

} // namespace

// Two readers of one request must never see different values, and what is
// not HTTP/1.x or not a whole WebSocket upgrade gets an answer, not a silent close.
TEST_P(LocalWidgetHostHeadTest, AnswersTheHeadWithItsStatus)
{
    awaitTask(host->start());
    // The parameter is const and shared, so the placeholder is replaced in a copy. Each occurrence
    // is filled in: the row with two origins has one in Host and one in Origin.
    const QByteArray head = QByteArray(GetParam().head).replace("{port}", QByteArray::number(port));
    // A plain socket sends the head byte for byte. An HTTP client would tidy up the duplicate
    // headers, folded lines and bare line feeds that these rows are about.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(waitUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    client.write(head);
    // An answer other than an upgrade ends with the connection.
    QByteArray received;
    // A 101 leaves the connection open, so waiting for the disconnect alone would time out on
    // those rows; there the end of the answer's head is enough. The data is read before the state
    // is checked, so the last bytes are already in received when the wait ends.
    ASSERT_TRUE(waitUntil([&] {
        received += client.readAll();
        return client.state() == QAbstractSocket::UnconnectedState
               || (received.startsWith("HTTP/1.1 101") && received.contains("\r\n\r\n"));
    }));
    const RawHttpAnswer answer = RawHttpAnswer::parse(received);
    EXPECT_EQ(answer.status, GetParam().status) << answer.head.constData();
    // A refused WebSocket version has to be answered with the version the host does speak, so that
    // the client can try again with it.
    if (GetParam().status == 426) {
        EXPECT_EQ(answer.header("Sec-WebSocket-Version"), "13");
    }
    // An upgraded connection must be counted as a renderer socket, and a refused one must leave
    // nothing behind in that count.
    const int renderers = GetParam().status == 101 ? 1 : 0;
    EXPECT_TRUE(waitUntil([&] { return host->rendererSocketCount() == renderers; }));
}

// Several rows differ from an accepted one in a single point. "Connection: keep-alive, Upgrade" in
// one header gives 101, while the same two values in two Connection headers give 400. HTTP/1.0 is
// good enough for the health route (200) but not for an upgrade (400). Letter case and a missing
// blank after the colon do not matter, yet a blank before the colon does. One bare line feed among
// correct line ends is already refused.
INSTANTIATE_TEST_SUITE_P(
    Heads, LocalWidgetHostHeadTest,
    testing::Values(
        MalformedHead{"TwoHostsTheForeignFirst",
                      "GET /widget-runtime/health HTTP/1.1\r\nHost: evil.example\r\nHost: 127.0.0.1:{port}\r\n\r\n", 400},
        MalformedHead{"TwoHostsTheOwnFirst",
                      "GET /widget-runtime/health HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nhost: evil.example\r\n\r\n", 400},
        MalformedHead{"TwoOriginsOnAnUpgrade",
                      "GET /widget-runtime HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nOrigin: https://evil.example\r\n"
                      "Origin: http://127.0.0.1:{port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
                      400},
        MalformedHead{"VersionWithATrailingLetter",
                      "GET /widget-runtime/health HTTP/1.1x\r\nHost: 127.0.0.1:{port}\r\n\r\n", 400},
        MalformedHead{"VersionWithoutItsMinor", "GET /widget-runtime/health HTTP/1.\r\nHost: 127.0.0.1:{port}\r\n\r\n",
                      400},
        MalformedHead{"HeaderWithoutAColon",
                      "GET /widget-runtime/health HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nnonsense\r\n\r\n", 400},
        MalformedHead{"HeaderNameWithABlank", "GET /widget-runtime/health HTTP/1.1\r\nHost : 127.0.0.1:{port}\r\n\r\n",
                      400},
        MalformedHead{"FoldedHeaderLine",
                      "GET /widget-runtime/health HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nX-A: a\r\n b\r\n\r\n", 400},
        MalformedHead{"UpgradeWithoutAKey",
                      "GET /widget-runtime HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n\r\n",
                      400},
        MalformedHead{"UpgradeWithAShortKey",
                      "GET /widget-runtime HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: c2hvcnQ=\r\n\r\n",
                      400},
        MalformedHead{"UpgradeWithAnotherVersion",
                      "GET /widget-runtime HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Version: 8\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
                      426},
        MalformedHead{"TwoUpgradeHeaders",
                      "GET /widget-runtime HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                      "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
                      400},
        MalformedHead{"AnUpgradeOverHttp10",
                      "GET /widget-runtime HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
                      400},
        MalformedHead{"UpgradeNamingTwoProtocols",
                      "GET /widget-runtime HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: h2c, websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
                      400},
        MalformedHead{"UpgradeInCapitals",
                      "GET /widget-runtime HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: WebSocket\r\n"
                      "Connection: upgrade\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
                      101},
        MalformedHead{"TwoConnectionHeaders",
                      "GET /widget-runtime HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                      "Connection: keep-alive\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
                      400},
        MalformedHead{"UpgradeHeadersWithoutBlanks",
                      "GET /widget-runtime HTTP/1.1\r\nHost:127.0.0.1:{port}\r\nUpgrade:websocket\r\n"
                      "Connection:Upgrade\r\nSec-WebSocket-Version:13\r\nSec-WebSocket-Key:dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
                      101},
        MalformedHead{"AWholeUpgrade",
                      "GET /widget-runtime HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                      "Connection: keep-alive, Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
                      101},
        MalformedHead{"AnHttp10Request", "GET /widget-runtime/health HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\n\r\n", 200},
        // Lines ended by a bare LF: the WebSocket server, which reads an
        // upgrade's head again, would split it otherwise than the host.
        MalformedHead{"AnUpgradeWithBareLineFeeds",
                      "GET /widget-runtime HTTP/1.1\nHost: 127.0.0.1:{port}\nUpgrade: websocket\nConnection: Upgrade\n"
                      "Sec-WebSocket-Version: 13\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\n\n",
                      400},
        MalformedHead{"AnUpgradeWithOneBareLineFeed",
                      "GET /widget-runtime HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
                      400},
        MalformedHead{"ARequestWithBareLineFeeds", "GET /widget-runtime/health HTTP/1.1\nHost: 127.0.0.1:{port}\n\n",
                      400}),
    [](const testing::TestParamInfo<MalformedHead> &row) { return std::string(row.param.name); });

// An unfinished head counts as no request: the line sent here does not save the connection from
// the timeout.
TEST_F(LocalWidgetHostTest, AConnectionWithoutARequestIsClosedAfterItsTimeout)
{
    awaitTask(host->start());
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, port);
    // The host must have accepted the connection before the clock moves; otherwise the time would
    // pass before there was anything to time out.
    ASSERT_TRUE(waitUntil([&] { return host->openConnectionCount() == 1; }));
    idle.write("GET /widget-runtime/health HTTP/1.1\r\n"); // never finishes its head
    // Checks both sides of the limit: one second short of it the connection must still be open,
    // and the last second must close it.
    clock.advance(std::chrono::seconds(LocalWidgetHost::requestTimeoutSeconds - 1));
    // Gives a close that came too early the chance to show up before the state is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(idle.state(), QAbstractSocket::ConnectedState);
    clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(waitUntil([&] { return idle.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(waitUntil([&] { return host->openConnectionCount() == 0; }));
}

// Clients ask for a large file and then stop reading. The test checks that buffered bytes, running
// media answers and open connections stay under their limits, that other routes still work
// meanwhile, and that stalled answers end by the clock.
TEST_F(LocalWidgetHostTest, ANonReadingCrowdHoldsBoundedMemoryAndIsCutOffOnTheClock)
{
    // Bigger than what the system's socket buffers of one connection take in.
    insertMedia(QStringLiteral("big"), QStringLiteral("big.bin"), QByteArray(24 * 1024 * 1024, 'x'),
                QStringLiteral("application/octet-stream"));
    awaitTask(host->start());
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int i = 0; i < 40; ++i) {
        auto client = std::make_unique<QTcpSocket>();
        client->setReadBufferSize(1024); // reads nothing beyond this: the answer stalls
        client->connectToHost(QHostAddress::LocalHost, port);
        crowd.push_back(std::move(client));
    }
    // Waits until no client is still connecting, not until all are connected, because the host has
    // a connection limit and may have dropped some. For the same reason the request goes only to
    // clients that are connected at that moment.
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(crowd.begin(), crowd.end(), [](const auto &c) { return c->state() != QAbstractSocket::ConnectingState; });
    }));
    for (const auto &client : crowd) {
        if (client->state() == QAbstractSocket::ConnectedState)
            client->write("GET /widget-media/big HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
    }
    // The host holds at most its media answer cap and two chunks for each.
    const qint64 bound = LocalWidgetHost::maxMediaAnswers * 2 * LocalWidgetHost::mediaChunkBytes;
    qint64 highest = 0;
    int mostMedia = 0;
    // Used as a sampler, not as a wait: the predicate never returns true, so it runs for the whole
    // time limit and records the peaks on each poll. The result is ignored on purpose.
    waitUntil(
        [&] {
            highest = std::max(highest, host->bufferedAnswerBytes());
            mostMedia = std::max(mostMedia, host->mediaAnswerCount());
            return false;
        },
        1500);
    EXPECT_LE(highest, bound);
    EXPECT_LE(mostMedia, LocalWidgetHost::maxMediaAnswers);
    EXPECT_LE(host->openConnectionCount(), LocalWidgetHost::maxOpenConnections);
    // At least one answer must still be running. Without this the upper limits above would also
    // hold for a host that had served nothing.
    EXPECT_GT(host->mediaAnswerCount(), 0);
    // While the crowd holds its answers, the other routes are served at once.
    EXPECT_EQ(rawHttp(port, "GET", "/widget-runtime/health").status, 200);

    // Each answer is cut off once it has made no progress for the stall time.
    ASSERT_TRUE(waitUntil(
        [&] {
            // The clock moves by a full stall time on each poll, not just once, because an answer
            // may still make a little progress or start after the first step. The polls in between
            // let the host and the sockets process the closes.
            clock.advance(std::chrono::seconds(LocalWidgetHost::answerStallTimeoutSeconds));
            return host->openConnectionCount() == 0;
        },
        30000));
    // The log line shows that the stall limit ended an answer; the connection count alone could
    // also fall to zero for other reasons.
    EXPECT_TRUE(hostLog.contains(QStringLiteral("Widget Host closed a media answer that made no progress.")));
    // The host still serves once the crowd is gone.
    EXPECT_EQ(rawHttp(port, "GET", "/widget-runtime/health").status, 200);
}

TEST_F(LocalWidgetHostTest, AMediaFileStreamsWhole)
{
    // 3 MiB plus 17 is 3145745 bytes, an odd number, so the file cannot divide evenly into chunks
    // of any even size and a short last piece has to be sent too.
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    // The values run 0, 31, 62 and so on modulo 256 and repeat only after 256 bytes, so content
    // shifted by less than that does not compare equal.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31);
    insertMedia(QStringLiteral("sound"), QStringLiteral("sound.ogg"), bytes, QStringLiteral("audio/ogg"));
    awaitTask(host->start());
    const RawHttpAnswer answer = rawHttp(port, "GET", "/widget-media/sound");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("content-length").toLongLong(), bytes.size());
    EXPECT_TRUE(answer.body == bytes);
}

namespace {

// Gives the engine fixture a suite name of its own. The fixture supplies a running host together
// with the core, the runtime, the site and the log, so the tests on it do not call start().
class LocalWidgetHostRoutesTest : public WidgetEngineFixture {};

} // namespace

TEST_F(LocalWidgetHostRoutesTest, AnswersOnlyItsOwnHostNameOnEveryRoute)
{
    addInstance(QStringLiteral("chat-1"), QStringLiteral("chat"), widgetSettingsJson(QStringLiteral("chat")), 6);
    const QByteArray own = "127.0.0.1:" + QByteArray::number(port);
    // The targets include an unknown media id and a path with no route. They get 421 as well, not
    // 404, so the Host header is judged before the route is looked up.
    for (const QByteArray &target : {QByteArray("/widget-runtime/health"), QByteArray("/widget/chat-1"),
                                     QByteArray("/widget-media/anything"), QByteArray("/nothing")}) {
        // The foreign names come with and without the right port, and the host's own address comes
        // without a port and with a wrong one. Name and port must therefore both match, and an
        // empty Host is no way around the check.
        for (const QByteArray &foreign : {QByteArray("rebind.attacker.example"), "rebind.attacker.example:" + QByteArray::number(port),
                                          QByteArray("127.0.0.1"), QByteArray("127.0.0.1:1"), QByteArray("")}) {
            // The empty Host is passed as an empty but non-null array, unlike the null
            // QByteArray() given for the origin.
            const RawHttpAnswer answer = rawHttp(port, "GET", target, QByteArray(), foreign.isEmpty() ? QByteArray("") : foreign);
            EXPECT_EQ(answer.status, 421) << target.constData() << " " << foreign.constData();
        }
    }
    EXPECT_EQ(rawHttp(port, "GET", "/widget-runtime/health", QByteArray(), own).status, 200);
    EXPECT_EQ(rawHttp(port, "GET", "/widget-runtime/health", QByteArray(), "LOCALHOST:" + QByteArray::number(port)).status, 200);

    // The runtime socket: a rebound name or a foreign page origin never reaches the core.
    RendererClient rebound(port, QByteArray(), "rebind.attacker.example:" + QByteArray::number(port));
    EXPECT_TRUE(rebound.waitClosed());
    // This client keeps the default Host and differs in its Origin, so the two checks are tested
    // apart from each other.
    RendererClient foreignPage(port, "https://attacker.example");
    EXPECT_TRUE(foreignPage.waitClosed());
    EXPECT_EQ(host->rendererSocketCount(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Widget Runtime rejected WebSocket Origin https://attacker.example. Expected the "
                                            "configured Widget Web origin or this local host.")));
    // The counterpart to the refusals: the same client class does connect when its origin is
    // allowed.
    RendererClient allowed(port, "https://widgets.lumora.example");
    EXPECT_TRUE(allowed.waitConnected());
}

TEST_F(LocalWidgetHostRoutesTest, ServesTheRendererPageOfAnAvailableInstance)
{
    addInstance(QStringLiteral("chat-1"), QStringLiteral("chat"), widgetSettingsJson(QStringLiteral("chat")), 6);
    // This instance exists, but with these values it is not available. It gets the same "Widget
    // not found." as a widget that is not there.
    addInstance(QStringLiteral("chat-old"), QStringLiteral("chat"), "{}", 5);
    const RawHttpAnswer page = rawHttp(port, "GET", "/widget/chat-1");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(page.header("Cache-Control"), "no-store");
    EXPECT_TRUE(page.body.startsWith("<!doctype html>"));
    EXPECT_TRUE(page.body.contains("id=\"lumora-widget-root\" data-runtime-state=\"connecting\""));
    EXPECT_TRUE(page.body.contains("LumoraWidgetRenderer"));
    EXPECT_EQ(rawHttp(port, "GET", "/widget/chat-old").body, "Widget not found.");
    EXPECT_EQ(rawHttp(port, "GET", "/widget/missing").status, 404);
    // A trailing slash is not ignored: the target no longer matches the page route and gets the
    // general answer.
    EXPECT_EQ(rawHttp(port, "GET", "/widget/chat-1/").body, "Not found.");
    EXPECT_EQ(rawHttp(port, "GET", "/widget-runtime").body, "WebSocket upgrade required.");
    // The same page was served a moment ago, yet now the answer is 503: an earlier success is not
    // used as a fallback when the site cannot be reached.
    site->goOffline();
    EXPECT_EQ(rawHttp(port, "GET", "/widget/chat-1").status, 503);
    EXPECT_TRUE(log.contains(QStringLiteral("Widget renderer unavailable for instance chat-1.")));
}

// What a page may send is bounded before its body is read: a frame or a
// message above the limit ends the socket as soon as its length is known,
// and what a page sends after its hello, also before the welcome, is ignored.
TEST_F(LocalWidgetHostRoutesTest, APageCannotMakeTheHostHoldWhatItSends)
{
    addInstance(QStringLiteral("chat-1"), QStringLiteral("chat"), widgetSettingsJson(QStringLiteral("chat")), 6);
    const QByteArray hello = R"({"type":"hello","protocolVersion":1,"instanceId":"chat-1","accessKey":"key-chat-1"})";
    const qint64 beforeHello = WidgetRuntimeProtocol::maxIncomingBytesBeforeHello;
    const qint64 afterHello = WidgetRuntimeProtocol::maxIncomingBytesAfterHello;
    const struct {
        const char *name;
        // Runs on a socket that has completed its upgrade and sends what should get it closed.
        std::function<void(RawWebSocketClient &)> send;
        // 1009 is the WebSocket close code for a message that is too big.
        int closeCode;
    } cases[] = {
        {"a 256 MiB frame announced before the hello, 64 KiB of it sent",
         [](RawWebSocketClient &page) {
             // sendHead announces a length without sending that much. Only 64 KiB of the 256 MiB
             // follow, so a host that waited for the whole frame would never close.
             page.sendHead(RawWebSocketClient::textFrame, 256ull * 1024 * 1024);
             page.socket.write(QByteArray(64 * 1024, 'x'));
         },
         1009},
        {"a frame one byte above the limit before the hello",
         [&](RawWebSocketClient &page) {
             // Not one body byte follows, so the close can come only from the announced length.
             page.sendHead(RawWebSocketClient::textFrame, static_cast<quint64>(beforeHello + 1));
         },
         1009},
        {"a message in small fragments that add up past the limit",
         [&](RawWebSocketClient &page) {
             // Each fragment is half the limit and passes by itself. Two of them reach the limit
             // at most and the third takes the sum to about one and a half times it, so the size
             // has to be added up over the whole message.
             page.sendFrame(RawWebSocketClient::textFrame, QByteArray(beforeHello / 2, ' '), false);
             page.sendFrame(RawWebSocketClient::continuationFrame, QByteArray(beforeHello / 2, ' '), false);
             page.sendFrame(RawWebSocketClient::continuationFrame, QByteArray(beforeHello / 2, ' '), true);
         },
         1009},
        {"a frame above the later limit right after the hello",
         [&](RawWebSocketClient &page) {
             // The hello is valid, so the frame behind it is measured against the later limit. It
             // must be refused even though the two arrive back to back.
             page.sendText(hello);
             page.sendHead(RawWebSocketClient::textFrame, static_cast<quint64>(afterHello + 1));
         },
         1009},
    };
    for (const auto &check : cases) {
        SCOPED_TRACE(check.name);
        RawWebSocketClient page;
        ASSERT_TRUE(page.upgrade(port));
        check.send(page);
        // No time passes on the clock: the hello timeout plays no part.
        EXPECT_EQ(page.waitClosed(), check.closeCode);
        // Back to zero before the next case, so that a leftover socket cannot distort its counts.
        EXPECT_TRUE(waitUntil([&] { return host->rendererSocketCount() == 0; }));
        EXPECT_EQ(core->openConnectionCount(QStringLiteral("chat-1")), 0);
    }

    // Below the limits a page is welcomed, and what it sends later is
    // ignored: a second message right behind the hello too.
    RawWebSocketClient page;
    ASSERT_TRUE(page.upgrade(port));
    page.sendText(hello);
    // The version and the key are both wrong here. If this message were acted on, the page should
    // not stay connected, so the welcome and the open state below show that it was ignored.
    page.sendText(R"({"type":"hello","protocolVersion":2,"instanceId":"chat-1","accessKey":"wrong"})");
    ASSERT_TRUE(page.waitForText("\"welcome\""));
    // A large message that still fits the limit: it must be neither refused for its size nor acted
    // on.
    page.sendText(QByteArray(afterHello - 64, ' '));
    page.sendText(hello);
    auto probe = connectRenderer(QStringLiteral("chat-1")); // a full round of the runtime
    // The two are this page and the probe. The hellos the page repeated did not add a connection.
    EXPECT_EQ(core->openConnectionCount(QStringLiteral("chat-1")), 2);
    EXPECT_EQ(page.socket.state(), QAbstractSocket::ConnectedState);
}

// A page that holds its key and stops reading gets at most the backlog
// bound queued for it, then a close code it may reconnect from.
TEST_F(LocalWidgetHostRoutesTest, ARendererThatStopsReadingIsClosedPastItsBacklog)
{
    addInstance(QStringLiteral("chat-1"), QStringLiteral("chat"), widgetSettingsJson(QStringLiteral("chat")), 6);
    RawWebSocketClient page;
    ASSERT_TRUE(page.upgrade(port));
    page.sendText(R"({"type":"hello","protocolVersion":1,"instanceId":"chat-1","accessKey":"key-chat-1"})");
    ASSERT_TRUE(page.waitForText("\"welcome\""));
    ASSERT_TRUE(waitUntil([&] { return core->openConnectionCount(QStringLiteral("chat-1")) == 1; }));
    // Done after the welcome has been read, since the handshake needs a socket that still takes in
    // data.
    page.socket.setReadBufferSize(1); // from now on the page takes in next to nothing
    auto reading = connectRenderer(QStringLiteral("chat-1"));
    ASSERT_TRUE(reading->roundTrip());
    // The baseline for counting: from here on each published event should add one frame on the
    // reading page.
    const qsizetype welcomeFrames = reading->frames.size();

    // Collected once, when both pages are connected, so the slow page's server side is among them.
    // These are plain pointers: the loop ends when the log reports the slow page, before another
    // round would use its socket again.
    const QList<QWebSocket *> sockets = core->findChildren<QWebSocket *>();
    // Ten characters repeated 150 times make 1500 characters per message, so the backlog grows
    // quickly but still takes many events to fill.
    const QString text = QStringLiteral("long line ").repeated(150);
    qint64 highest = 0;
    int published = 0;
    const auto fellBehind = [&] {
        return std::any_of(log.cbegin(), log.cend(), [](const QString &line) {
            return line.startsWith(QStringLiteral("Widget renderer stopped reading"));
        });
    };
    // The log line ends the loop, and 20000 events are the emergency stop if it never comes. The
    // counter goes up before the condition is tested again, so afterwards published is the number
    // of events sent.
    for (; published < 20000 && !fellBehind(); ++published) {
        const UtcTime now = clock.now();
        runtime->eventBus().publish(UnifiedEvent(
            QStringLiteral("flood-%1").arg(published), 1, UnifiedEventType::chatMessage, StreamPlatform::twitch,
            std::nullopt, std::nullopt, std::nullopt, now, now, published + 1,
            PlatformUser(StreamPlatform::twitch, QStringLiteral("u1"), QStringLiteral("Viewer")),
            std::make_shared<ChatMessagePayload>(text), EventPolicyDecision{}));
        // Measured right after each event, as this is when the queue is at its longest; a later
        // look could miss the peak.
        for (QWebSocket *socket : sockets)
            highest = std::max(highest, socket->bytesToWrite());
        // Every hundredth event waits for the reading page. At published = 99, 100 events are out
        // and wanted is the baseline plus 100. Without these pauses the healthy page could fall
        // behind too. A closed page ends the wait at once, so a failure does not sit out the
        // timeout.
        if (published % 100 == 99) {
            // The reading page keeps up.
            const qsizetype wanted = welcomeFrames + published + 1;
            ASSERT_TRUE(waitUntil([&] { return reading->frames.size() >= wanted || reading->closed; }));
        }
    }
    ASSERT_TRUE(fellBehind()) << "published " << published;
    EXPECT_LE(highest, WidgetRuntimeProtocol::maxOutgoingBacklogBytes);
    EXPECT_GT(published, 1000); // the bound, not an early refusal, closed it

    // The other page goes on, and the slow one learns why it was closed.
    EXPECT_TRUE(reading->roundTrip());
    EXPECT_FALSE(reading->closed);
    // Zero lifts the read limit again. The page must first take in the frames still queued for it
    // before it can get to the close frame and its code.
    page.socket.setReadBufferSize(0);
    EXPECT_EQ(page.waitClosed(), WidgetRuntimeProtocol::backlogExceededClose.code);
    EXPECT_TRUE(waitUntil([&] { return core->openConnectionCount(QStringLiteral("chat-1")) == 1; }));
}

// A crowd of clients that connect and wait can neither keep a browser
// source from loading its page nor from opening its socket.
TEST_F(LocalWidgetHostRoutesTest, IdleClientsMakeRoomForANewcomer)
{
    addInstance(QStringLiteral("chat-1"), QStringLiteral("chat"), widgetSettingsJson(QStringLiteral("chat")), 6);
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int i = 0; i < 40; ++i) {
        crowd.push_back(std::make_unique<QTcpSocket>());
        crowd.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    // The host must be full before the newcomer arrives, otherwise there would be no need to make
    // room. That 40 clients fill it also means that the limit is 40 or lower.
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(crowd.begin(), crowd.end(),
                           [](const auto &c) { return c->state() != QAbstractSocket::ConnectingState; })
               && host->openConnectionCount() == LocalWidgetHost::maxOpenConnections;
    }, 5000)) << host->openConnectionCount() << " open, "
              << std::count_if(crowd.begin(), crowd.end(), [](const auto &c) { return c->state() == QAbstractSocket::ConnectedState; })
              << " connected";
    // No time passes on the clock: nothing is cut off by the head timeout.
    EXPECT_EQ(rawHttp(port, "GET", "/widget-runtime/health").status, 200);
    // Both steps of a browser source are tried against the full host: loading the page, then
    // opening the socket and saying hello.
    EXPECT_EQ(rawHttp(port, "GET", "/widget/chat-1").status, 200);
    auto renderer = connectRenderer(QStringLiteral("chat-1"));
    EXPECT_EQ(core->openConnectionCount(QStringLiteral("chat-1")), 1);
    EXPECT_LE(host->openConnectionCount(), LocalWidgetHost::maxOpenConnections);
    // The oldest were closed for them.
    EXPECT_TRUE(waitUntil([&] { return crowd.front()->state() == QAbstractSocket::UnconnectedState; }));
    // Room is made from the oldest end: the first of the crowd is gone while the last is still
    // connected.
    EXPECT_EQ(crowd.back()->state(), QAbstractSocket::ConnectedState);

    // Renderer sockets that never say hello make room in the same way.
    std::vector<std::unique_ptr<RendererClient>> silent;
    for (int i = 0; i < LocalWidgetHost::maxRendererSockets; ++i) {
        silent.push_back(std::make_unique<RendererClient>(port));
        // Waiting for each one in turn fixes their order of age, so front() is the oldest silent
        // socket when the check below looks at it.
        ASSERT_TRUE(silent.back()->waitConnected()) << i;
    }
    ASSERT_TRUE(waitUntil([&] { return host->rendererSocketCount() == LocalWidgetHost::maxRendererSockets; }));
    // The greeted renderer holds one of the places. With it and as many silent sockets as the
    // limit allows, there is one too many, so one silent socket has already been closed and the
    // limit minus one still wait for their hello.
    EXPECT_EQ(core->awaitingHelloCount(), LocalWidgetHost::maxRendererSockets - 1);
    auto newcomer = connectRenderer(QStringLiteral("chat-1"));
    EXPECT_EQ(core->openConnectionCount(QStringLiteral("chat-1")), 2);
    EXPECT_TRUE(silent.front()->waitClosed());
    // This renderer is older than all the silent sockets and still stays: having said hello counts
    // for more than age when a place is needed.
    EXPECT_FALSE(renderer->closed);
}
