/*
 * Drives one Twitch connector through connecting, losing its socket, retrying, linking and
 * unlinking, and checks the state it is left in. Each test starts the connector without the core
 * runtime, then steers it from outside: the fake API decides whether an account is linked, the
 * fake EventSub server drops sockets or sends messages, and the virtual clock decides when a retry
 * falls due. Request and handshake counts show what the connector did not do, so a baseline has to
 * be known before the step under test.
 */
#include "twitch_connector_fixture.h"

#include "support/qt_printers.h"

using namespace std::chrono_literals;

namespace {

class TwitchConnectorLifecycleTest : public TwitchConnectorFixture {};

// The first connect leaves one handshake and some number of status requests. A second connect must
// add to neither, so it has to return before it asks the API anything.
TEST_F(TwitchConnectorLifecycleTest, ConnectWhileActiveReturnsAtOnce)
{
    start(false);
    linkAndConnect();
    const int statusRequests = api.requestCount("GET", QStringLiteral("status"));
    awaitTask(connector->connect());
    EXPECT_EQ(api.requestCount("GET", QStringLiteral("status")), statusRequests);
    EXPECT_EQ(eventSub.server().handshakes().size(), 1);
}

// Both refusals come as a StateError before any socket is opened, which is why the handshake list
// is still empty at the end. The second half links the account first, so that only the
// reauthorization flag stands in the way.
TEST_F(TwitchConnectorLifecycleTest, ConnectRefusesWithoutALinkOrWithChangedPermissions)
{
    start(false);
    try {
        awaitTask(connector->connect());
        FAIL();
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Link Twitch before connecting to EventSub."));
    }
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::unlinked);
    api.link(QStringLiteral("1000"), QStringLiteral("streamer"), QStringLiteral("Streamer"));
    api.status["reauthorizationRequired"] = true;
    try {
        awaitTask(connector->connect());
        FAIL();
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Twitch permissions changed. Relink Twitch before connecting."));
    }
    EXPECT_TRUE(eventSub.server().handshakes().isEmpty());
}

// The retry delay grows from 1 s to 2 s when the reconnect itself fails: the socket opens again
// after the first second, but the attach is rejected and the error already names the longer wait.
TEST_F(TwitchConnectorLifecycleTest, AFailedAttachAfterAReconnectSchedulesTheNextAttempt)
{
    start(false);
    linkAndConnect();
    // Set only after the first connect, which needs a good report to become ready. Three attached
    // subscriptions do not help here: without the critical one the attach counts as failed.
    api.criticalReport = Json{{"criticalAttached", false}, {"attached", 3}};
    eventSub.peer()->abort();
    ASSERT_TRUE(waitForStatus(PlatformConnectionStatus::reconnecting));
    advance(1s);
    // The second critical attach request proves that the new socket got as far as a session. The
    // error text is awaited separately because it is set only after the API has answered.
    ASSERT_TRUE(waitUntil([&] { return api.criticalSessions.size() == 2; }));
    ASSERT_TRUE(waitUntil([&] {
        return connector->connection().lastError().value_or(QString()).startsWith(QStringLiteral("Twitch EventSub attach failed: "));
    }));
    EXPECT_EQ(connector->connection().lastError(),
              QStringLiteral("Twitch EventSub attach failed: Bad state: Twitch chat EventSub subscription could not be "
                             "attached. Reconnecting in 2s\u2026"));
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::reconnecting);
}

// The dropped socket leaves a retry due after 1 s. Disconnecting must cancel it and clear the
// error, so the account goes back to ready, meaning linked but not connected.
TEST_F(TwitchConnectorLifecycleTest, DisconnectCancelsAPendingReconnectAndIgnoresLateLosses)
{
    start(false);
    linkAndConnect();
    eventSub.peer()->abort();
    ASSERT_TRUE(waitForStatus(PlatformConnectionStatus::reconnecting));
    awaitTask(connector->disconnect());
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::ready);
    EXPECT_FALSE(connector->connection().lastError());
    // Runs far past the 1 s delay, so a retry that survived the disconnect would show up as a
    // second handshake.
    advance(30s);
    EXPECT_EQ(eventSub.server().handshakes().size(), 1);
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::ready);
}

// The account is unlinked on the API alone, so the connector learns of it only when its retry
// runs. It then gives up instead of scheduling another attempt, and the handshake count of 1 shows
// that the link is checked before a socket is opened.
TEST_F(TwitchConnectorLifecycleTest, AReconnectThatFindsNoLinkEndsUnlinked)
{
    start(false);
    linkAndConnect();
    api.unlinkAccount();
    eventSub.peer()->abort();
    ASSERT_TRUE(waitForStatus(PlatformConnectionStatus::reconnecting));
    advance(1s);
    ASSERT_TRUE(waitForStatus(PlatformConnectionStatus::unlinked));
    EXPECT_EQ(eventSub.server().handshakes().size(), 1);
    EXPECT_FALSE(connector->connection().viewerCountAvailable());
}

// A chat revocation has two outcomes, depending on whether the account is still linked. Without a
// link the connector ends unlinked and stays so; with one it treats the revocation as a loss and
// schedules a reconnect.
TEST_F(TwitchConnectorLifecycleTest, AChatRevocationOfAnAccountNoLongerLinkedEndsUnlinked)
{
    start(false);
    linkAndConnect();
    api.unlinkAccount();
    eventSub.send(FakeEventSubServer::revocation(QStringLiteral("rv-1"), QStringLiteral("channel.chat.message"),
                                                 QStringLiteral("user_removed")));
    ASSERT_TRUE(waitForStatus(PlatformConnectionStatus::unlinked));
    EXPECT_FALSE(connector->connection().accountName());
    advance(20s);
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::unlinked);

    // Drops the states recorded in the first half, so that the second half starts with an empty
    // record.
    connections.clear();
    api.link(QStringLiteral("1000"), QStringLiteral("streamer"), QStringLiteral("Streamer"));
    awaitTask(connector->connect());
    // This revocation carries no reason, and the error text then falls back to "revoked" in the
    // parentheses.
    eventSub.send(FakeEventSubServer::revocation(QStringLiteral("rv-2"), QStringLiteral("channel.chat.message"), std::nullopt));
    ASSERT_TRUE(waitForStatus(PlatformConnectionStatus::reconnecting));
    EXPECT_EQ(connector->connection().lastError(),
              QStringLiteral("Twitch chat subscription was revoked (revoked). Reconnecting in 1s\u2026"));
}

// Linking again first takes the connection down to ready, then waits for the browser flow.
// Cancelling ends that wait without touching the link already held, so user 1000 is still there
// and no further status request is made.
TEST_F(TwitchConnectorLifecycleTest, LinkWhileConnectedDisconnectsFirstAndACancelKeepsThePreviousState)
{
    start(false);
    linkAndConnect();
    // The task is kept rather than awaited, because it does not finish until the flow is completed
    // or cancelled and the test has to act in between.
    QCoro::Task<void> linking = connector->link();
    ASSERT_TRUE(waitUntil([&] { return browser.opened.size() == 1; }));
    EXPECT_TRUE(connector->isLinking());
    EXPECT_EQ(connections.last().status(), PlatformConnectionStatus::ready);
    ASSERT_TRUE(eventSub.peer()->waitForDisconnected());
    connector->cancelLink();
    // The clock moves only when the test advances it, so time is given to the linking task before
    // it is awaited.
    advance(500ms);
    awaitTask(std::move(linking));
    EXPECT_FALSE(connector->isLinking());
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::ready);
    EXPECT_EQ(connector->linkState().twitchUserId(), QStringLiteral("1000"));
    EXPECT_EQ(api.requestCount("GET", QStringLiteral("status")), 1);
}

// Unlinking also closes the open socket and drops the last attach report, so nothing of the old
// account remains to be shown.
TEST_F(TwitchConnectorLifecycleTest, UnlinkForgetsTheAccount)
{
    start(false);
    linkAndConnect();
    awaitTask(connector->unlink());
    EXPECT_EQ(api.requestCount("DELETE", QStringLiteral("link")), 1);
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::unlinked);
    EXPECT_FALSE(connector->connection().accountName());
    EXPECT_FALSE(connector->linkState().linked());
    EXPECT_FALSE(connector->lastAttachReport());
    ASSERT_TRUE(eventSub.peer()->waitForDisconnected());
    EXPECT_EQ(eventSub.peer()->clientCloseReason(), QStringLiteral("Lumora disconnect"));
}

// Avatars are learned in the background: the first message of a viewer goes out without one and
// triggers the profile request, and later messages use the cached answer. A new stream empties
// that cache, so the third chat message is bare again and causes a second request.
TEST_F(TwitchConnectorLifecycleTest, ANewStreamResetsViewerCachesAndLearnedAvatarsArePublished)
{
    start(false);
    api.profiles.insert(QStringLiteral("42"), Json{{"id", "42"}, {"avatarUrl", "https://cdn.example/42.png"}});
    QList<TwitchUserMediaChange> media;
    QObject::connect(connector, &TwitchPlatformConnector::userMediaChanged, connector,
                     [&](const TwitchUserMediaChange &change) { media.append(change); });
    linkAndConnect();
    eventSub.sendNotification(QStringLiteral("channel.chat.message"),
                              FakeEventSubServer::chatEvent(QStringLiteral("c-1"), QStringLiteral("first")));
    // The second message may be sent only once the avatar has been learned, otherwise it could go
    // out without one as well. Changes without a user id do not count.
    ASSERT_TRUE(waitUntil([&] { return std::any_of(media.begin(), media.end(), [](const auto &c) { return c.userId.has_value(); }); }));
    eventSub.sendNotification(QStringLiteral("channel.chat.message"),
                              FakeEventSubServer::chatEvent(QStringLiteral("c-2"), QStringLiteral("second")));
    ASSERT_TRUE(waitUntil([&] { return emitted.size() == 2; }));
    EXPECT_FALSE(emitted[0].user().avatarUrl());
    EXPECT_EQ(emitted[1].user().avatarUrl(), QStringLiteral("https://cdn.example/42.png"));
    EXPECT_EQ(api.requestCount("GET", QStringLiteral("users/42")), 1);

    // The API is switched to the new stream before the notification is sent, so both sources name
    // stream-2 whichever the connector consults.
    api.goLive(QStringLiteral("stream-2"), QStringLiteral("2026-03-01T11:00:00Z"));
    eventSub.sendNotification(QStringLiteral("stream.online"),
                              Json{{"id", "stream-2"}, {"broadcaster_user_id", "1000"}, {"started_at", "2026-03-01T11:00:00Z"}});
    ASSERT_TRUE(waitUntil([&] { return emitted.size() == 3; }));
    EXPECT_EQ(emitted[2].platformLiveSessionId(), QStringLiteral("stream-2"));
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::connected);
    eventSub.sendNotification(QStringLiteral("channel.chat.message"),
                              FakeEventSubServer::chatEvent(QStringLiteral("c-3"), QStringLiteral("third")));
    ASSERT_TRUE(waitUntil([&] { return emitted.size() == 4; }));
    EXPECT_FALSE(emitted[3].user().avatarUrl()); // forgotten with the new stream
    EXPECT_EQ(emitted[3].platformLiveSessionId(), QStringLiteral("stream-2"));
    ASSERT_TRUE(waitUntil([&] { return api.requestCount("GET", QStringLiteral("users/42")) == 2; }));
}

} // namespace
