// The loopback host under crowds of hostile clients: in every row a browser
// source's page load or renderer must get through while the crowd is at it,
// and the host's connections and renderer sockets stay within their caps.
#include "features/widgets/application/local_widget_host.h"

#include "features/widgets/application/widget_media_library_service.h"
#include "features/widgets/application/widget_runtime_core.h"
#include "features/widgets/domain/widget_runtime_protocol.h"

#include "raw_loopback_clients.h"
#include "widget_engine_fixture.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

QByteArray burstPageRequest(quint16 port)
{
    return "GET /widget/chat-1 HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n";
}

QByteArray burstHello(const QByteArray &key)
{
    return R"({"type":"hello","protocolVersion":1,"instanceId":"chat-1","accessKey":")" + key + "\"}";
}

// A client that connects and sends its whole request with blocking calls,
// so the host has not run yet when it returns: the request waits, unread,
// in the system's buffer.
std::unique_ptr<QTcpSocket> sendWholeBeforeTheHostRuns(quint16 port, const QByteArray &request)
{
    auto client = std::make_unique<QTcpSocket>();
    client->connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(client->waitForConnected(hangLimitMs));
    client->write(request);
    EXPECT_TRUE(client->waitForBytesWritten(hangLimitMs));
    return client;
}

// Connections that send nothing, opened with blocking calls (the system
// queues them for the host, which accepts them all in one go).
std::vector<std::unique_ptr<QTcpSocket>> bareConnectionsBeforeTheHostRuns(quint16 port, int count)
{
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int i = 0; i < count; ++i) {
        crowd.push_back(std::make_unique<QTcpSocket>());
        crowd.back()->connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(crowd.back()->waitForConnected(hangLimitMs)) << i;
    }
    return crowd;
}

RawHttpAnswer readWholeAnswer(QTcpSocket &client)
{
    QByteArray received;
    EXPECT_TRUE(waitUntil([&] {
        received += client.readAll();
        return client.state() == QAbstractSocket::UnconnectedState;
    }));
    received += client.readAll();
    return RawHttpAnswer::parse(received);
}

// What a crowd socket sends once its upgrade is answered.
enum class CrowdAfterUpgrade {
    nothing,
    // A whole hello with a wrong key.
    badHello,
    // The first byte of a frame, and never the rest.
    oneByteOfAFrame,
};

// Sockets that upgrade "/widget-runtime", then stay silent, send a hello
// with a wrong key or one byte of a frame, and come back whenever the host
// drops them.
class ReconnectingUpgradeCrowd : public QObject {
public:
    ReconnectingUpgradeCrowd(quint16 port, int size, CrowdAfterUpgrade after) : _port(port), _after(after)
    {
        for (int i = 0; i < size; ++i)
            open();
    }
    ~ReconnectingUpgradeCrowd() override { _stopping = true; }

    int upgrades = 0;
    int reconnects = 0;

private:
    void open()
    {
        auto *client = new QTcpSocket(this);
        auto received = std::make_shared<QByteArray>();
        auto ended = std::make_shared<bool>(false);
        connect(client, &QTcpSocket::connected, client,
                [this, client] { client->write(RawWebSocketClient::upgradeRequest(_port)); });
        connect(client, &QTcpSocket::readyRead, client, [this, client, received] {
            const bool upgraded = received->startsWith("HTTP/1.1 101") && received->contains("\r\n\r\n");
            *received += client->readAll();
            if (!upgraded && received->startsWith("HTTP/1.1 101") && received->contains("\r\n\r\n")) {
                ++upgrades;
                if (_after == CrowdAfterUpgrade::badHello)
                    client->write(RawWebSocketClient::frame(RawWebSocketClient::textFrame, burstHello("wrong-key")));
                else if (_after == CrowdAfterUpgrade::oneByteOfAFrame)
                    client->write(RawWebSocketClient::frame(RawWebSocketClient::textFrame, burstHello("key-chat-1")).left(1));
            }
        });
        connect(client, &QTcpSocket::stateChanged, this, [this, client, ended](QAbstractSocket::SocketState state) {
            if (state != QAbstractSocket::UnconnectedState || *ended || _stopping)
                return;
            *ended = true;
            client->deleteLater();
            ++reconnects;
            QMetaObject::invokeMethod(this, [this] { if (!_stopping) open(); }, Qt::QueuedConnection);
        });
        client->connectToHost(QHostAddress::LocalHost, _port);
    }

    quint16 _port;
    CrowdAfterUpgrade _after;
    bool _stopping = false;
};

// A browser source's renderer, run on a thread of its own as a page in
// another program would be: its upgrade request goes out with the
// connection and its hello the moment the upgrade is answered, whatever the
// host is busy with. Like the page, it connects again when it is dropped
// before its welcome: until its hello has arrived the host cannot tell it
// from the crowd, and a busy machine may hold its thread back that long.
// Once welcomed it must keep its place.
class ConcurrentRenderer {
public:
    explicit ConcurrentRenderer(quint16 port) : _thread([this, port] { run(port); }) {}
    ~ConcurrentRenderer()
    {
        _stop = true;
        _thread.join();
    }

    std::atomic<bool> welcomed{false};
    // Set when the connection ends after the welcome, or when no connection could be made.
    std::atomic<bool> ended{false};
    std::atomic<int> droppedBeforeWelcome{0};
    // Upgrades answered with 503: no place could be made for it.
    std::atomic<int> refused{0};

private:
    void run(quint16 port)
    {
        while (!_stop && !welcomed) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (!socket.waitForConnected(hangLimitMs))
                break;
            socket.write(RawWebSocketClient::upgradeRequest(port));
            QByteArray received;
            bool helloSent = false;
            // Polls in short slices only to notice the end of the case.
            while (!_stop && socket.state() == QAbstractSocket::ConnectedState) {
                if (!socket.waitForReadyRead(50))
                    continue;
                received += socket.readAll();
                const qsizetype end = received.indexOf("\r\n\r\n");
                if (!helloSent && end >= 0 && received.startsWith("HTTP/1.1 101")) {
                    socket.write(RawWebSocketClient::frame(RawWebSocketClient::textFrame, burstHello("key-chat-1")));
                    socket.flush();
                    received.remove(0, end + 4);
                    helloSent = true;
                }
                if (helloSent && received.contains("\"welcome\""))
                    welcomed = true;
            }
            received += socket.readAll();
            if (!helloSent && received.startsWith("HTTP/1.1 503"))
                ++refused;
            if (!welcomed && !_stop)
                ++droppedBeforeWelcome;
        }
        ended = true;
    }

    std::atomic<bool> _stop{false};
    std::thread _thread;
};

class LocalWidgetHostBurstTest;

struct HostBurst {
    const char *name;
    std::function<void(LocalWidgetHostBurstTest &)> run;
};

class LocalWidgetHostBurstTest : public WidgetEngineFixture, public testing::WithParamInterface<HostBurst> {
public:
    using WidgetEngineFixture::clock;
    using WidgetEngineFixture::connectRenderer;
    using WidgetEngineFixture::core;
    using WidgetEngineFixture::folder;
    using WidgetEngineFixture::host;
    using WidgetEngineFixture::log;
    using WidgetEngineFixture::mediaLibrary;
    using WidgetEngineFixture::port;

    void SetUp() override
    {
        WidgetEngineFixture::SetUp();
        addInstance(QStringLiteral("chat-1"), QStringLiteral("chat"), widgetSettingsJson(QStringLiteral("chat")), 6);
        // The highest counts the host reaches, looked at on every turn of the event loop.
        QObject::connect(&sampler, &QTimer::timeout, &sampler, [this] {
            mostConnections = std::max(mostConnections, host->openConnectionCount());
            mostRendererSockets = std::max(mostRendererSockets, host->rendererSocketCount());
            const QList<QWebSocket *> sockets = core->findChildren<QWebSocket *>();
            const auto open = std::count_if(sockets.cbegin(), sockets.cend(), [](const QWebSocket *socket) {
                return socket->state() != QAbstractSocket::UnconnectedState;
            });
            mostCoreSockets = std::max(mostCoreSockets, static_cast<int>(open));
        });
        sampler.start(0);
    }

    void TearDown() override
    {
        sampler.stop();
        WidgetEngineFixture::TearDown();
    }

    // A page load through the host that must succeed.
    void expectPageLoads(QTcpSocket &client)
    {
        const RawHttpAnswer page = readWholeAnswer(client);
        EXPECT_EQ(page.status, 200);
        EXPECT_TRUE(page.body.contains("lumora-widget-root"));
    }

    // Fresh renderers one after another, each of which must be welcomed and
    // stay; without `refusalsAllowed` none may be answered 503 on the way.
    void expectRenderersWelcomed(int count, bool refusalsAllowed = true)
    {
        std::vector<std::unique_ptr<ConcurrentRenderer>> renderers;
        for (int i = 0; i < count; ++i) {
            renderers.push_back(std::make_unique<ConcurrentRenderer>(port));
            ConcurrentRenderer &renderer = *renderers.back();
            EXPECT_TRUE(waitUntil([&] { return renderer.welcomed || renderer.ended; }));
            EXPECT_TRUE(renderer.welcomed) << "renderer " << i << " after " << renderer.droppedBeforeWelcome
                                           << " drops before its welcome";
            if (!refusalsAllowed) {
                EXPECT_EQ(renderer.refused, 0) << "renderer " << i << " was refused for want of a place";
            }
        }
        EXPECT_EQ(core->openConnectionCount(QStringLiteral("chat-1")), count);
        for (const auto &renderer : renderers)
            EXPECT_FALSE(renderer->ended);
    }

    QTimer sampler;
    int mostConnections = 0;
    int mostRendererSockets = 0;
    int mostCoreSockets = 0;
};

} // namespace

TEST_P(LocalWidgetHostBurstTest, TheBrowserSourceGetsThroughAndTheCapsHold)
{
    GetParam().run(*this);
    EXPECT_LE(mostConnections, LocalWidgetHost::maxOpenConnections);
    EXPECT_LE(mostRendererSockets, LocalWidgetHost::maxRendererSockets);
    EXPECT_LE(mostCoreSockets, LocalWidgetHost::maxRendererSockets);
}

INSTANTIATE_TEST_SUITE_P(
    Crowds, LocalWidgetHostBurstTest,
    testing::Values(
        HostBurst{"PageRequestSentWholeThenFortyBareConnections",
                  [](LocalWidgetHostBurstTest &f) {
                      auto page = sendWholeBeforeTheHostRuns(f.port, burstPageRequest(f.port));
                      auto crowd = bareConnectionsBeforeTheHostRuns(f.port, 40);
                      f.expectPageLoads(*page);
                      EXPECT_TRUE(f.log.contains(
                          QStringLiteral("Widget Host closed its oldest waiting connection to make room.")));
                  }},
        HostBurst{"ThirtyTwoIdleConnectionsHeldThenAPageRequestThenFortyMore",
                  [](LocalWidgetHostBurstTest &f) {
                      std::vector<std::unique_ptr<QTcpSocket>> idle;
                      for (int i = 0; i < LocalWidgetHost::maxOpenConnections; ++i) {
                          idle.push_back(std::make_unique<QTcpSocket>());
                          idle.back()->connectToHost(QHostAddress::LocalHost, f.port);
                      }
                      ASSERT_TRUE(waitUntil(
                          [&] { return f.host->openConnectionCount() == LocalWidgetHost::maxOpenConnections; }));
                      auto page = sendWholeBeforeTheHostRuns(f.port, burstPageRequest(f.port));
                      auto crowd = bareConnectionsBeforeTheHostRuns(f.port, 40);
                      f.expectPageLoads(*page);
                      // The oldest idle ones made room.
                      EXPECT_TRUE(waitUntil([&] { return idle.front()->state() == QAbstractSocket::UnconnectedState; }));
                  }},
        HostBurst{"WavesOfBareConnectionsEachWithAPageLoad",
                  [](LocalWidgetHostBurstTest &f) {
                      for (int wave = 0; wave < 12; ++wave) {
                          SCOPED_TRACE(wave);
                          auto page = sendWholeBeforeTheHostRuns(f.port, burstPageRequest(f.port));
                          auto crowd = bareConnectionsBeforeTheHostRuns(f.port, 45);
                          f.expectPageLoads(*page);
                      }
                  }},
        HostBurst{"AMediaAnswerGoingOutWhileFortyBareConnectionsArrive",
                  [](LocalWidgetHostBurstTest &f) {
                      QByteArray bytes(12 * 1024 * 1024, 'm');
                      bytes.replace(0, 8, QByteArray("\x89PNG\r\n\x1a\n", 8));
                      const QString path = f.folder.filePath(QStringLiteral("big.png"));
                      QFile file(path);
                      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                      file.write(bytes);
                      file.close();
                      const WidgetMediaAsset asset = awaitTask(f.mediaLibrary->importFile(WidgetMediaKind::image, path));
                      QTcpSocket media;
                      media.setReadBufferSize(64 * 1024); // reads only as the test takes it
                      media.connectToHost(QHostAddress::LocalHost, f.port);
                      ASSERT_TRUE(waitUntil([&] { return media.state() == QAbstractSocket::ConnectedState; }));
                      media.write("GET /widget-media/" + asset.assetId.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:"
                                  + QByteArray::number(f.port) + "\r\n\r\n");
                      // The answer is under way and waits for the client to read on.
                      ASSERT_TRUE(waitUntil([&] { return f.host->bufferedAnswerBytes() > 0; }));
                      auto crowd = bareConnectionsBeforeTheHostRuns(f.port, 40);
                      // The crowd filled every other place and its oldest made room for the rest.
                      ASSERT_TRUE(waitUntil([&] {
                          return std::count_if(crowd.begin(), crowd.end(), [](const auto &c) {
                                     return c->state() == QAbstractSocket::UnconnectedState;
                                 }) == 41 - LocalWidgetHost::maxOpenConnections;
                      }));
                      const RawHttpAnswer answer = readWholeAnswer(media);
                      EXPECT_EQ(answer.status, 200);
                      EXPECT_EQ(answer.body.size(), bytes.size());
                  }},
        HostBurst{"ThreeHundredClientsSendingHalfAHead",
                  [](LocalWidgetHostBurstTest &f) {
                      std::vector<std::unique_ptr<QTcpSocket>> slow;
                      for (int i = 0; i < 300; ++i) {
                          auto client = std::make_unique<QTcpSocket>();
                          QTcpSocket *raw = client.get();
                          QObject::connect(raw, &QTcpSocket::connected, raw, [raw, &f] {
                              raw->write("GET /widget/chat-1 HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(f.port));
                          });
                          raw->connectToHost(QHostAddress::LocalHost, f.port);
                          slow.push_back(std::move(client));
                      }
                      ASSERT_TRUE(waitUntil([&] {
                          return std::none_of(slow.begin(), slow.end(), [](const auto &c) {
                              return c->state() == QAbstractSocket::ConnectingState || c->bytesToWrite() > 0;
                          });
                      }));
                      const RawHttpAnswer page = rawHttp(f.port, "GET", "/widget/chat-1");
                      EXPECT_EQ(page.status, 200);
                      EXPECT_LE(f.host->openConnectionCount(), LocalWidgetHost::maxOpenConnections);
                      // The rest are cut off by the head timeout.
                      f.clock.advance(std::chrono::seconds(LocalWidgetHost::requestTimeoutSeconds));
                      EXPECT_TRUE(waitUntil([&] { return f.host->openConnectionCount() == 0; }));
                  }},
        HostBurst{"SeventyBadHelloSocketsThatReconnect",
                  [](LocalWidgetHostBurstTest &f) {
                      ReconnectingUpgradeCrowd crowd(f.port, 70, CrowdAfterUpgrade::badHello);
                      ASSERT_TRUE(waitUntil([&] { return crowd.upgrades >= 140; }));
                      f.expectRenderersWelcomed(10);
                  }},
        HostBurst{"SeventySilentSocketsThatReconnect",
                  [](LocalWidgetHostBurstTest &f) {
                      ReconnectingUpgradeCrowd crowd(f.port, 70, CrowdAfterUpgrade::nothing);
                      ASSERT_TRUE(waitUntil([&] { return crowd.reconnects >= 6; }));
                      f.expectRenderersWelcomed(11);
                  }},
        HostBurst{"SixtyFourSocketsHoldingOneByteOfAFrameThatReconnect",
                  [](LocalWidgetHostBurstTest &f) {
                      // Every renderer place is taken by a socket whose hello
                      // never gets past its first byte.
                      ReconnectingUpgradeCrowd crowd(f.port, LocalWidgetHost::maxRendererSockets,
                                                     CrowdAfterUpgrade::oneByteOfAFrame);
                      ASSERT_TRUE(waitUntil([&] {
                          return crowd.upgrades >= LocalWidgetHost::maxRendererSockets
                                 && f.core->awaitingHelloCount() == LocalWidgetHost::maxRendererSockets;
                      }));
                      f.expectRenderersWelcomed(14, false);
                  }},
        HostBurst{"TwoHundredSilentSocketsThatReconnect",
                  [](LocalWidgetHostBurstTest &f) {
                      ReconnectingUpgradeCrowd crowd(f.port, 200, CrowdAfterUpgrade::nothing);
                      ASSERT_TRUE(waitUntil([&] { return crowd.reconnects >= 136; }));
                      f.expectRenderersWelcomed(5);
                  }},
        HostBurst{"FiveHundredUpgradeRequestsAtOnce",
                  [](LocalWidgetHostBurstTest &f) {
                      std::vector<std::unique_ptr<RawWebSocketClient>> crowd;
                      for (int i = 0; i < 500; ++i) {
                          crowd.push_back(std::make_unique<RawWebSocketClient>());
                          QTcpSocket *raw = &crowd.back()->socket;
                          QObject::connect(raw, &QTcpSocket::connected, raw,
                                           [raw, &f] { raw->write(RawWebSocketClient::upgradeRequest(f.port)); });
                          raw->connectToHost(QHostAddress::LocalHost, f.port);
                      }
                      // Every one is answered: upgraded, refused or dropped.
                      const auto answered = [](const std::unique_ptr<RawWebSocketClient> &c) {
                          c->received += c->socket.readAll();
                          return c->received.contains("\r\n\r\n") || c->socket.state() == QAbstractSocket::UnconnectedState;
                      };
                      ASSERT_TRUE(waitUntil([&] { return std::all_of(crowd.begin(), crowd.end(), answered); }));
                      const auto held = std::count_if(crowd.begin(), crowd.end(), [](const auto &c) {
                          return c->received.startsWith("HTTP/1.1 101") && c->socket.state() == QAbstractSocket::ConnectedState;
                      });
                      EXPECT_LE(held, LocalWidgetHost::maxRendererSockets);
                      EXPECT_GT(held, 0);
                      f.expectRenderersWelcomed(3);
                  }},
        HostBurst{"PingsFromSocketsThatNeverRead",
                  [](LocalWidgetHostBurstTest &f) {
                      auto reading = f.connectRenderer(QStringLiteral("chat-1"));
                      RawWebSocketClient silent;
                      RawWebSocketClient welcomed;
                      ASSERT_TRUE(silent.upgrade(f.port));
                      ASSERT_TRUE(welcomed.upgrade(f.port));
                      welcomed.sendText(burstHello("key-chat-1"));
                      ASSERT_TRUE(welcomed.waitForText("\"welcome\""));
                      // From now on neither takes in anything: every pong stays with the host.
                      QByteArray pings;
                      for (int i = 0; i < 4096; ++i)
                          pings += RawWebSocketClient::frame(RawWebSocketClient::pingFrame, QByteArray(125, 'p'));
                      qint64 highest = 0;
                      qint64 sent = 0;
                      const auto cutOff = [&](RawWebSocketClient &c) {
                          return c.socket.state() == QAbstractSocket::UnconnectedState;
                      };
                      for (RawWebSocketClient *client : {&silent, &welcomed}) {
                          client->socket.setReadBufferSize(1);
                          client->received.clear();
                      }
                      while (sent < 96ll * 1024 * 1024 && !(cutOff(silent) && cutOff(welcomed))) {
                          for (RawWebSocketClient *client : {&silent, &welcomed}) {
                              if (!cutOff(*client)) {
                                  client->socket.write(pings);
                                  sent += pings.size();
                              }
                          }
                          waitUntil([&] {
                              for (QWebSocket *socket : f.core->findChildren<QWebSocket *>())
                                  highest = std::max(highest, socket->bytesToWrite());
                              return (cutOff(silent) || silent.socket.bytesToWrite() == 0)
                                     && (cutOff(welcomed) || welcomed.socket.bytesToWrite() == 0);
                          });
                      }
                      EXPECT_TRUE(cutOff(silent));
                      EXPECT_TRUE(cutOff(welcomed));
                      EXPECT_LE(highest, WidgetRuntimeProtocol::maxOutgoingBacklogBytes + 64 * 1024) << "sent " << sent;
                      // The bound, not an early refusal, ended them: the pongs had piled up to it.
                      EXPECT_GT(highest, WidgetRuntimeProtocol::maxOutgoingBacklogBytes / 2) << "sent " << sent;
                      EXPECT_EQ(std::count_if(f.log.cbegin(), f.log.cend(), [](const QString &line) {
                                    return line.startsWith(QStringLiteral("Widget renderer stopped reading; cutting it off"));
                                }),
                                2);
                      EXPECT_TRUE(reading->roundTrip());
                      EXPECT_EQ(f.core->openConnectionCount(QStringLiteral("chat-1")), 1);
                  }}),
    [](const testing::TestParamInfo<HostBurst> &row) { return std::string(row.param.name); });
