#include "features/widgets/application/local_widget_host.h"

#include "features/widgets/application/widget_runtime_core.h"
#include "features/widgets/data/hosted_widget_renderer_asset_provider.h"

#include "widget_engine_fixture.h"
#include "widget_test_support.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>

namespace {

// A port that was free a moment ago.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

struct RawHttpAnswer {
    int status = 0;
    QByteArray head;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

// Sends one request as written and reads the answer until the host closes.
RawHttpAnswer rawHttp(quint16 port, const QByteArray &method, const QByteArray &target,
                      const QByteArray &origin = QByteArray(), QByteArray host = QByteArray())
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    if (host.isNull())
        host = "127.0.0.1:" + QByteArray::number(port);
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    if (!origin.isNull())
        request += "Origin: " + origin + "\r\n";
    socket.write(request + "\r\n");
    QByteArray received;
    EXPECT_TRUE(waitUntil([&] {
        received += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }));
    received += socket.readAll();
    RawHttpAnswer answer;
    const qsizetype end = received.indexOf("\r\n\r\n");
    answer.head = received.left(end);
    answer.body = end < 0 ? QByteArray() : received.mid(end + 4);
    answer.status = answer.head.split(' ').value(1).toInt();
    return answer;
}

class LocalWidgetHostTest : public WidgetStoreFixture {
protected:
    void SetUp() override
    {
        WidgetStoreFixture::SetUp();
        port = freeLoopbackPort();
        host = makeHost(port, 1);
    }

    std::unique_ptr<LocalWidgetHost> makeHost(quint16 first, int count)
    {
        return std::make_unique<LocalWidgetHost>(
            QStringList{QStringLiteral(" https://widgets.lumora.example "), QStringLiteral("https://studio.example:8443")},
            *instances, *mediaLibrary, [this](const QString &line) { hostLog.append(line); }, assets, core, clock,
            LocalWidgetHostPorts{first, count});
    }

    quint16 port = 0;
    QStringList hostLog;
    HostedWidgetRendererAssetProvider assets{QUrl(QStringLiteral("https://widgets.lumora.example/bootstrap/")), {}, clock};
    WidgetRuntimeCore core{WidgetRuntimeCoreCollaborators{.clock = &clock}};
    std::unique_ptr<LocalWidgetHost> host;
};

} // namespace

TEST_F(LocalWidgetHostTest, BindsTheLoopbackPortAndServesAMediaFile)
{
    insertMedia(QStringLiteral("widget_media-1-1"), QStringLiteral("stored-1.png"), QByteArray("\x89PNG-bytes", 10));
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
    EXPECT_TRUE(answer.header("access-control-allow-origin").isEmpty());

    const RawHttpAnswer health = rawHttp(port, "GET", "/widget-runtime/health", "null");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, R"({"status":"ok"})");
    EXPECT_EQ(rawHttp(port, "POST", "/widget-runtime/health").status, 405);
    EXPECT_EQ(rawHttp(port, "GET", "/widget").body, "Not found.");
}

TEST_F(LocalWidgetHostTest, RefusesOriginsThatAreNeitherAllowedNorThisHost)
{
    insertMedia(QStringLiteral("asset"), QStringLiteral("stored.png"), "png");
    awaitTask(host->start());
    const QByteArray self = "http://localhost:" + QByteArray::number(port);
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
        if (check.status == 200)
            EXPECT_EQ(answer.header("access-control-allow-origin"), check.origin);
        else
            EXPECT_EQ(answer.body, "Origin not allowed.");
    }
    EXPECT_EQ(rawHttp(port, "OPTIONS", "/widget-media/asset", "https://widgets.lumora.example").status, 204);
}

TEST_F(LocalWidgetHostTest, NoPathLeadsOutOfTheMediaFolder)
{
    QFile secret(folder.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("do not serve");
    secret.close();
    // A row whose stored name points outside the folder (the database is outside input).
    insertMedia(QStringLiteral("escape"), QStringLiteral("../secret.txt"), "ignored");
    awaitTask(host->start());
    for (const QByteArray &target : {QByteArray("/widget-media/..%2Fsecret.txt"), QByteArray("/widget-media/%2E%2E"),
                                     QByteArray("/widget-media/escape"), QByteArray("/widget-media/missing")}) {
        const RawHttpAnswer answer = rawHttp(port, "GET", target);
        EXPECT_EQ(answer.status, 404) << target.constData();
        EXPECT_EQ(answer.body, "Media asset not found.") << target.constData();
    }
    EXPECT_EQ(rawHttp(port, "GET", "/widget-media/../secret.txt").body, "Not found.");
    EXPECT_EQ(rawHttp(port, "GET", "/widget-media/a/b").body, "Not found.");
}

TEST_F(LocalWidgetHostTest, ATakenPortFailsTheStartAndIsRetriedOnTheClock)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, port));
    EXPECT_THROW(awaitTask(host->start()), StateError);
    EXPECT_FALSE(host->boundPort().has_value());
    EXPECT_TRUE(host->isRetryArmed());
    const WidgetRuntimeStatus failed = host->status();
    EXPECT_FALSE(failed.running);
    EXPECT_EQ(failed.port, 17816);
    EXPECT_EQ(failed.error, QStringLiteral("portUnavailable"));
    EXPECT_EQ(host->mediaAddress(QStringLiteral("a b/c")).toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:17816/widget-media/a%20b%2Fc"));
    EXPECT_TRUE(hostLog.contains(
        QStringLiteral("Widget Host failed to start: no port is available in the configured range.")));

    squatter.close();
    clock.advance(std::chrono::seconds(LocalWidgetHost::retryDelaySeconds));
    EXPECT_EQ(host->boundPort(), port);
    EXPECT_TRUE(host->status().running);
    EXPECT_EQ(host->status().port, port);
    EXPECT_FALSE(host->status().error.has_value());
    EXPECT_EQ(rawHttp(port, "GET", "/widget-runtime/health").status, 200);
}

TEST_F(LocalWidgetHostTest, TakesTheNextPortOfTheRangeAndStopsForGood)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    const quint16 taken = squatter.serverPort();
    host = makeHost(taken, 2);
    try {
        awaitTask(host->start());
    } catch (const StateError &) {
        GTEST_SKIP() << "the port after the taken one is in use too";
    }
    EXPECT_EQ(host->boundPort(), taken + 1);
    EXPECT_TRUE(hostLog.contains(QStringLiteral("Widget Host port %1 is unavailable; using %2.").arg(taken).arg(taken + 1)));

    awaitTask(host->stop());
    EXPECT_FALSE(host->boundPort().has_value());
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, taken + 1);
    EXPECT_TRUE(waitUntil([&] { return probe.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(host->isRetryArmed());
}

TEST_F(LocalWidgetHostTest, AConnectionWithoutARequestIsClosedAfterItsTimeout)
{
    awaitTask(host->start());
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(waitUntil([&] { return host->openConnectionCount() == 1; }));
    idle.write("GET /widget-runtime/health HTTP/1.1\r\n"); // never finishes its head
    clock.advance(std::chrono::seconds(LocalWidgetHost::requestTimeoutSeconds - 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(idle.state(), QAbstractSocket::ConnectedState);
    clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(waitUntil([&] { return idle.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(waitUntil([&] { return host->openConnectionCount() == 0; }));
}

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
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(crowd.begin(), crowd.end(), [](const auto &c) { return c->state() != QAbstractSocket::ConnectingState; });
    }));
    for (const auto &client : crowd) {
        if (client->state() == QAbstractSocket::ConnectedState)
            client->write("GET /widget-media/big HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
    }
    // The host holds at most its connection cap and two chunks for each.
    const qint64 bound = LocalWidgetHost::maxOpenConnections * 2 * LocalWidgetHost::mediaChunkBytes;
    qint64 highest = 0;
    waitUntil(
        [&] {
            highest = std::max(highest, host->bufferedAnswerBytes());
            return false;
        },
        1500);
    EXPECT_LE(highest, bound);
    EXPECT_LE(host->openConnectionCount(), LocalWidgetHost::maxOpenConnections);
    EXPECT_GT(host->openConnectionCount(), 0);

    // Each answer is cut off once it has made no progress for the stall time.
    ASSERT_TRUE(waitUntil(
        [&] {
            clock.advance(std::chrono::seconds(LocalWidgetHost::mediaStallTimeoutSeconds));
            return host->openConnectionCount() == 0;
        },
        30000));
    EXPECT_TRUE(hostLog.contains(QStringLiteral("Widget Host closed a media answer that made no progress.")));
    // The host still serves once the crowd is gone.
    EXPECT_EQ(rawHttp(port, "GET", "/widget-runtime/health").status, 200);
}

TEST_F(LocalWidgetHostTest, AMediaFileStreamsWhole)
{
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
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

class LocalWidgetHostRoutesTest : public WidgetEngineFixture {};

} // namespace

TEST_F(LocalWidgetHostRoutesTest, AnswersOnlyItsOwnHostNameOnEveryRoute)
{
    addInstance(QStringLiteral("chat-1"), QStringLiteral("chat"), widgetSettingsJson(QStringLiteral("chat")), 6);
    const QByteArray own = "127.0.0.1:" + QByteArray::number(port);
    for (const QByteArray &target : {QByteArray("/widget-runtime/health"), QByteArray("/widget/chat-1"),
                                     QByteArray("/widget-media/anything"), QByteArray("/nothing")}) {
        for (const QByteArray &foreign : {QByteArray("rebind.attacker.example"), "rebind.attacker.example:" + QByteArray::number(port),
                                          QByteArray("127.0.0.1"), QByteArray("127.0.0.1:1"), QByteArray("")}) {
            const RawHttpAnswer answer = rawHttp(port, "GET", target, QByteArray(), foreign.isEmpty() ? QByteArray("") : foreign);
            EXPECT_EQ(answer.status, 421) << target.constData() << " " << foreign.constData();
        }
    }
    EXPECT_EQ(rawHttp(port, "GET", "/widget-runtime/health", QByteArray(), own).status, 200);
    EXPECT_EQ(rawHttp(port, "GET", "/widget-runtime/health", QByteArray(), "LOCALHOST:" + QByteArray::number(port)).status, 200);

    // The runtime socket: a rebound name or a foreign page origin never reaches the core.
    RendererClient rebound(port, QByteArray(), "rebind.attacker.example:" + QByteArray::number(port));
    EXPECT_TRUE(rebound.waitClosed());
    RendererClient foreignPage(port, "https://attacker.example");
    EXPECT_TRUE(foreignPage.waitClosed());
    EXPECT_EQ(host->rendererSocketCount(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Widget Runtime rejected WebSocket Origin https://attacker.example. Expected the "
                                            "configured Widget Web origin or this local host.")));
    RendererClient allowed(port, "https://widgets.lumora.example");
    EXPECT_TRUE(allowed.waitConnected());
}

TEST_F(LocalWidgetHostRoutesTest, ServesTheRendererPageOfAnAvailableInstance)
{
    addInstance(QStringLiteral("chat-1"), QStringLiteral("chat"), widgetSettingsJson(QStringLiteral("chat")), 6);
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
    EXPECT_EQ(rawHttp(port, "GET", "/widget/chat-1/").body, "Not found.");
    EXPECT_EQ(rawHttp(port, "GET", "/widget-runtime").body, "WebSocket upgrade required.");
    site->goOffline();
    EXPECT_EQ(rawHttp(port, "GET", "/widget/chat-1").status, 503);
    EXPECT_TRUE(log.contains(QStringLiteral("Widget renderer unavailable for instance chat-1.")));
}
