/*
 * Connects a real QWebSocket to a scripted server and compares what each side saw of the
 * handshake, the texts and the close. The script is set before the client opens, and the server's
 * peer object is fetched after waitForPeers, when the connection exists on both ends.
 */
#include "support/fake_web_socket_server.h"

#include <QNetworkRequest>
#include <QSignalSpy>
#include <QWebSocket>

#include <gtest/gtest.h>

TEST(FakeWebSocketServer, RecordsTheHandshakeAndFollowsItsScript)
{
    FakeWebSocketServer server;
    server.setGreeting({QStringLiteral("hello")});
    server.onText([](FakeWebSocketPeer &peer, const QString &text) { peer.sendText("echo:" + text); });

    QWebSocket client;
    QStringList received;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString &t) { received.append(t); });
    QNetworkRequest request(server.url("/socket?ticket=abc"));
    request.setRawHeader("Authorization", "Bearer t");
    QSignalSpy connected(&client, &QWebSocket::connected);
    client.open(request);
    ASSERT_TRUE(connected.wait(5000));
    ASSERT_TRUE(server.waitForPeers());
    FakeWebSocketPeer *peer = server.lastPeer();
    EXPECT_EQ(peer->handshake().path, "/socket");
    EXPECT_EQ(peer->handshake().query.queryItemValue("ticket"), "abc");
    EXPECT_EQ(peer->handshake().header("authorization"), "Bearer t");

    client.sendTextMessage("ping-1");
    ASSERT_TRUE(peer->waitForTexts(1));
    QSignalSpy messages(&client, &QWebSocket::textMessageReceived);
    // The echo may already have arrived while waitForTexts ran the event loop, so the list is
    // checked before each wait. Two entries are due: the greeting and the echo.
    while (received.size() < 2)
        ASSERT_TRUE(messages.wait(5000));
    EXPECT_EQ(received, (QStringList{"hello", "echo:ping-1"}));

    QSignalSpy disconnected(&client, &QWebSocket::disconnected);
    peer->close(QWebSocketProtocol::CloseCodePolicyViolated, "bye");
    ASSERT_TRUE(disconnected.wait(5000));
    EXPECT_EQ(client.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_EQ(client.closeReason(), "bye");
}

TEST(FakeWebSocketServer, RecordsTheClientsCloseCode)
{
    FakeWebSocketServer server;
    QWebSocket client;
    QSignalSpy connected(&client, &QWebSocket::connected);
    client.open(server.url("/"));
    ASSERT_TRUE(connected.wait(5000));
    ASSERT_TRUE(server.waitForPeers());
    client.close(QWebSocketProtocol::CloseCodeGoingAway, "later");
    // Closing is asynchronous: the close code can be read from the peer once it has seen the
    // disconnect.
    FakeWebSocketPeer *peer = server.lastPeer();
    ASSERT_TRUE(peer->waitForDisconnected());
    EXPECT_EQ(peer->clientCloseCode(), QWebSocketProtocol::CloseCodeGoingAway);
    EXPECT_EQ(peer->clientCloseReason(), "later");
}

TEST(FakeWebSocketServer, RefusedHandshakeFailsTheOpen)
{
    FakeWebSocketServer server;
    server.refuseHandshakes(401, "no");
    QWebSocket client;
    // The overload must be named because error is both a getter and a signal in QWebSocket.
    QSignalSpy errors(&client, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
    client.open(server.url("/ws"));
    ASSERT_TRUE(errors.wait(5000));
    EXPECT_NE(client.state(), QAbstractSocket::ConnectedState);
    // A refused handshake is still recorded, but it produces no peer.
    ASSERT_EQ(server.handshakes().size(), 1);
    EXPECT_EQ(server.handshakes().first().path, "/ws");
    EXPECT_TRUE(server.peers().isEmpty());
}
