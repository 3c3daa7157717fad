/*
 * Drives the Twitch connector against a fake EventSub socket server, a fake HTTP API and a clock
 * that the tests move by hand. Notifications go in at the socket, and the tests check what is
 * emitted, published and stored, together with the connection status and error text on the way.
 * Network answers arrive over real sockets, so a test waits for a condition after each step, while
 * reconnect, keepalive and poll delays pass only when the clock is advanced. Prepared API answers
 * and refusals must therefore be in place before the step that triggers the request. The later
 * tests dispose the connector in the middle of an operation or follow the account link from
 * browser to finished poll.
 */
#include "twitch_connector_fixture.h"

#include "core/events/domain/payloads/generic_event_payload.h"
#include "support/qt_printers.h"

#include <QPointer>

using namespace std::chrono_literals;

namespace {

Json streamOnline(const QString &streamId)
{
    // The stream id in this body becomes both the live session id of the connection and the
    // platform id of the stored event.
    return Json{{"id", streamId},           {"broadcaster_user_id", "1000"}, {"broadcaster_user_login", "streamer"},
                {"broadcaster_user_name", "Streamer"}, {"type", "live"},  {"started_at", "2026-03-01T11:00:00Z"}};
}

Json streamOffline()
{
    // There is no id in this body, so the stored event takes the message id of the notification.
    // That is why the caller passes "offline-1" explicitly.
    return Json{{"broadcaster_user_id", "1000"}, {"broadcaster_user_login", "streamer"}, {"broadcaster_user_name", "Streamer"}};
}

QStringList platformEventIds(const QList<UnifiedEvent> &list)
{
    QStringList ids;
    for (const UnifiedEvent &event : list)
        ids.append(event.platformEventId().value_or(QStringLiteral("?")));
    return ids;
}

class TwitchConnectorTest : public TwitchConnectorFixture {};

TEST_F(TwitchConnectorTest, ChatAndEventsFlowThroughTheRoadAndStreamStateMovesTheSession)
{
    start();
    linkAndConnect();
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::waitingForStream);
    EXPECT_EQ(connector->connection().accountName(), QStringLiteral("Streamer"));
    ASSERT_EQ(eventSub.server().handshakes().size(), 1);
    EXPECT_EQ(eventSub.server().handshakes().first().path, QStringLiteral("/ws"));
    EXPECT_EQ(api.criticalSessions, QStringList{QStringLiteral("session-1")});
    ASSERT_TRUE(waitUntil([&] { return api.remainingSessions.size() == 1; }));
    // The report does not exist until the remaining subscriptions have been answered, so its
    // presence is tested before it is read.
    ASSERT_TRUE(waitUntil([&] { return connector->lastAttachReport() && connector->lastAttachReport()->attached == 5; }));

    // The API has to be live before the notification goes out: the viewer count of 33 is not in
    // the notification and can only come from there.
    api.goLive(QStringLiteral("stream-1"), QStringLiteral("2026-03-01T11:00:00Z"), 33);
    eventSub.sendNotification(QStringLiteral("stream.online"), streamOnline(QStringLiteral("stream-1")));
    ASSERT_TRUE(waitForStatus(PlatformConnectionStatus::connected));
    EXPECT_EQ(connector->connection().liveSessionId(), QStringLiteral("stream-1"));
    ASSERT_TRUE(waitUntil([&] { return connector->connection().viewerCount() == 33; }));

    for (int i = 1; i <= 3; ++i)
        eventSub.sendNotification(QStringLiteral("channel.chat.message"),
                                  FakeEventSubServer::chatEvent(QStringLiteral("chat-%1").arg(i), QStringLiteral("hello %1").arg(i)));
    eventSub.sendNotification(QStringLiteral("channel.follow"),
                              Json{{"user_id", "50"}, {"user_login", "fan"}, {"user_name", "Fan"}, {"followed_at", "2026-03-01T11:30:00Z"}},
                              QStringLiteral("follow-1"));
    eventSub.sendNotification(QStringLiteral("channel.raid"),
                              Json{{"from_broadcaster_user_id", "3000"},
                                   {"from_broadcaster_user_login", "raider"},
                                   {"from_broadcaster_user_name", "Raider"},
                                   {"to_broadcaster_user_id", "1000"},
                                   {"viewers", 25}},
                              QStringLiteral("raid-1"));
    // One stream start, three chat messages, a follow and a raid make six; the stream end below is
    // the seventh.
    ASSERT_TRUE(waitUntil([&] { return published.size() == 6; }));

    api.goOffline();
    eventSub.sendNotification(QStringLiteral("stream.offline"), streamOffline(), QStringLiteral("offline-1"));
    ASSERT_TRUE(waitUntil([&] { return published.size() == 7; }));
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::waitingForStream);
    EXPECT_FALSE(connector->connection().liveSessionId());
    settle();

    const QList<UnifiedEvent> stored = storedEvents();
    EXPECT_EQ(platformEventIds(stored),
              (QStringList{"stream-1", "chat-1", "chat-2", "chat-3", "follow-1", "raid-1", "offline-1"}));
    EXPECT_EQ(platformEventIds(published), platformEventIds(stored));
    EXPECT_EQ(stored[5].user().displayName(), QStringLiteral("Raider"));
    EXPECT_EQ(stored[1].platformLiveSessionId(), QStringLiteral("stream-1"));
    const QList<LumoraSession> all = storedSessions();
    // Going live and offline again stays within one stored session, and the loop below checks that
    // even the closing event belongs to it.
    ASSERT_EQ(all.size(), 1);
    for (const UnifiedEvent &event : stored)
        EXPECT_EQ(event.sessionId(), all.first().sessionId());
    ASSERT_FALSE(all.first().platformStreams().isEmpty());
    EXPECT_EQ(all.first().platformStreams().first().liveSessionId(), QStringLiteral("stream-1"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(TwitchConnectorTest, ARepeatedMessageIdIsDispatchedOnce)
{
    start();
    linkAndConnect();
    // The two ids differ on purpose: "delivery-1" names the delivery and "c-1" the chat message.
    // Sending the same object twice repeats both, as a real second delivery would.
    const Json chat = FakeEventSubServer::notification(QStringLiteral("delivery-1"), QStringLiteral("channel.chat.message"),
                                                       FakeEventSubServer::chatEvent(QStringLiteral("c-1"), QStringLiteral("once")));
    eventSub.send(chat);
    eventSub.send(chat);
    // This message marks the end of the input. As order is kept, the repeat has been dealt with by
    // the time "c-2" comes out, and no fixed wait is needed to show that it was dropped.
    eventSub.sendNotification(QStringLiteral("channel.chat.message"),
                              FakeEventSubServer::chatEvent(QStringLiteral("c-2"), QStringLiteral("after")));
    ASSERT_TRUE(waitUntil([&] { return emitted.size() == 2; }));
    settle();
    EXPECT_EQ(platformEventIds(storedEvents()), (QStringList{"c-1", "c-2"}));
}

TEST_F(TwitchConnectorTest, AMistypedNotificationIsReportedOnceAndLaterMessagesGoOn)
{
    start();
    linkAndConnect();
    Json broken = FakeEventSubServer::chatEvent(QStringLiteral("bad-1"), QStringLiteral("x"));
    // The notification stays valid JSON and fails only when the text is read as a string, so the
    // error must stay with this one message and leave the connection up.
    broken["message"]["text"] = 42;
    eventSub.sendNotification(QStringLiteral("channel.chat.message"), broken);
    eventSub.sendNotification(QStringLiteral("channel.chat.message"),
                              FakeEventSubServer::chatEvent(QStringLiteral("good-1"), QStringLiteral("still here")));
    ASSERT_TRUE(waitUntil([&] { return published.size() == 1; }));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first().source(), CoreRuntimeErrorSource::connectorEventStream);
    EXPECT_EQ(errors.first().platform(), StreamPlatform::twitch);
    EXPECT_TRUE(errors.first().toString().contains(QLatin1String("Type error")));
    EXPECT_EQ(published.first().platformEventId(), QStringLiteral("good-1"));
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::waitingForStream);
}

TEST_F(TwitchConnectorTest, AKeepaliveTimeoutReconnectsAndKeepsTheLiveSession)
{
    eventSub.setKeepaliveSeconds(10);
    start();
    linkAndConnect();
    api.goLive(QStringLiteral("stream-9"), QStringLiteral("2026-03-01T11:00:00Z"));
    eventSub.sendNotification(QStringLiteral("stream.online"), streamOnline(QStringLiteral("stream-9")));
    ASSERT_TRUE(waitForStatus(PlatformConnectionStatus::connected));
    eventSub.peer()->goSilent();

    // The announced keepalive is 10 s, yet the connection survives 11 s of silence and is given up
    // by 12.5 s: the connector allows some slack beyond the announced time.
    advance(11s);
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::connected);
    advance(1s + 500ms);
    ASSERT_EQ(connector->connection().status(), PlatformConnectionStatus::reconnecting);
    EXPECT_EQ(connector->connection().lastError(),
              QStringLiteral("Twitch EventSub keepalive timed out. Reconnecting in 1s\u2026"));
    EXPECT_EQ(connector->connection().liveSessionId(), QStringLiteral("stream-9"));

    // Holding back the stream answer freezes the moment between attaching again and knowing
    // whether the stream is still live. It is queued before the clock moves, because the reconnect
    // asks for it on its own.
    api.server().enqueue("GET", FakeTwitchApi::path(QStringLiteral("stream")), FakeResponse::json(200, api.stream).heldBack());
    advance(1s);
    ASSERT_TRUE(eventSub.waitForPeers(2));
    ASSERT_TRUE(waitUntil([&] { return api.criticalSessions.size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return api.server().heldCount() == 1; }));
    // Attached again while live: reconnecting until the stream state answers.
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::reconnecting);
    EXPECT_EQ(connector->connection().liveSessionId(), QStringLiteral("stream-9"));
    api.server().releaseHeld();
    ASSERT_TRUE(waitForStatus(PlatformConnectionStatus::connected));
    // A full recovery clears the count, so the next loss starts again with the shortest wait.
    EXPECT_EQ(connector->reconnectAttempts(), 0);
}

TEST_F(TwitchConnectorTest, SixLossesInARowEndInRetryAvailable)
{
    start();
    linkAndConnect();
    // Refusing starts before the abort, so that the very first reconnect fails too. The abort and
    // the five refused handshakes make the six losses.
    eventSub.server().refuseHandshakes(503);
    eventSub.peer()->abort();
    ASSERT_TRUE(waitForStatus(PlatformConnectionStatus::reconnecting));
    QStringList errorsSeen{connector->connection().lastError().value_or(QString())};
    // The waits double up to 8 s and are then capped at 15 s instead of reaching 16.
    for (const int delay : {1, 2, 4, 8, 15}) {
        // Stopping 250 ms short and counting there catches an attempt that comes too early: it
        // would already be in the count, and the wait for one more would fail.
        advance(std::chrono::seconds(delay) - 250ms);
        const int handshakes = static_cast<int>(eventSub.server().handshakes().size());
        advance(250ms);
        ASSERT_TRUE(eventSub.server().waitForHandshakes(handshakes + 1)) << delay;
        // Each failure names the next wait, so its text differs from the one before. Waiting for
        // the change keeps the clock from moving on before the connector has handled the refusal.
        ASSERT_TRUE(waitUntil([&] { return connector->connection().lastError() != errorsSeen.last(); })) << delay;
        errorsSeen.append(connector->connection().lastError().value_or(QString()));
    }
    // Entry 0 is the abort and entries 1 to 5 are the refused attempts. Entry 4 follows the 8 s
    // wait and so announces 15 s, and entry 5 gives up.
    EXPECT_TRUE(errorsSeen.first().endsWith(QStringLiteral(" Reconnecting in 1s\u2026"))) << errorsSeen.first().toStdString();
    EXPECT_TRUE(errorsSeen[1].startsWith(QStringLiteral("Twitch EventSub HTTP transport failed: "))) << errorsSeen[1].toStdString();
    EXPECT_TRUE(errorsSeen[4].endsWith(QStringLiteral(" Reconnecting in 15s\u2026"))) << errorsSeen[4].toStdString();
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::retryAvailable);
    EXPECT_TRUE(errorsSeen.last().endsWith(QStringLiteral(" Retry manually."))) << errorsSeen.last().toStdString();
    const int handshakes = static_cast<int>(eventSub.server().handshakes().size());
    advance(60s);
    EXPECT_EQ(eventSub.server().handshakes().size(), handshakes);
}

TEST_F(TwitchConnectorTest, ASessionReconnectLosesNoMessage)
{
    start();
    linkAndConnect();
    FakeWebSocketPeer *old = eventSub.peer();
    // With the welcome sent by hand, the test decides how long both sockets stay open side by
    // side.
    eventSub.setAutoWelcome(false);
    eventSub.send(FakeEventSubServer::reconnect(QStringLiteral("r-1"), QStringLiteral("session-1"),
                                                eventSub.url().toString() + QStringLiteral("?reconnect=1")));
    const Json before = FakeEventSubServer::notification(QStringLiteral("n-1"), QStringLiteral("channel.chat.message"),
                                                         FakeEventSubServer::chatEvent(QStringLiteral("c-1"), QStringLiteral("before")));
    old->sendJson(before);
    ASSERT_TRUE(eventSub.waitForPeers(2));
    FakeWebSocketPeer *fresh = eventSub.peer();
    ASSERT_TRUE(waitForStatus(PlatformConnectionStatus::reconnecting));
    // Twitch may deliver the same message on both sockets around the move.
    fresh->sendJson(before);
    old->sendJson(FakeEventSubServer::notification(QStringLiteral("n-2"), QStringLiteral("channel.chat.message"),
                                                   FakeEventSubServer::chatEvent(QStringLiteral("c-2"), QStringLiteral("old socket"))));
    // Three deliveries give two events, because "n-1" came on both sockets. Repeats must therefore
    // be recognised across sockets and not per connection.
    ASSERT_TRUE(waitUntil([&] { return emitted.size() == 2; }));
    // The welcome repeats "session-1", so the subscriptions carry over. Only now may the old
    // socket be closed; closing it sooner would have lost "c-2".
    fresh->sendJson(FakeEventSubServer::welcome(QStringLiteral("w-2"), QStringLiteral("session-1"), 10));
    ASSERT_TRUE(old->waitForDisconnected());
    EXPECT_EQ(old->clientCloseCode(), QWebSocketProtocol::CloseCodeNormal);
    EXPECT_EQ(old->clientCloseReason(), QStringLiteral("Twitch migrated"));
    fresh->sendJson(FakeEventSubServer::notification(QStringLiteral("n-3"), QStringLiteral("channel.chat.message"),
                                                     FakeEventSubServer::chatEvent(QStringLiteral("c-3"), QStringLiteral("new socket"))));
    ASSERT_TRUE(waitUntil([&] { return published.size() == 3; }));
    ASSERT_TRUE(waitForStatus(PlatformConnectionStatus::waitingForStream));
    settle();
    EXPECT_EQ(platformEventIds(storedEvents()), (QStringList{"c-1", "c-2", "c-3"}));
    EXPECT_EQ(api.criticalSessions.size(), 1); // the session moved; nothing was attached again
}

TEST_F(TwitchConnectorTest, AFailedCriticalAttachFailsThePendingConnect)
{
    start();
    api.link(QStringLiteral("1000"), QStringLiteral("streamer"), QStringLiteral("Streamer"));
    // The flag says attached while both counts are zero. The connector must go by the counts and
    // treat this as a failure.
    api.criticalReport = Json{{"criticalAttached", true}, {"attached", 0}, {"alreadyAttached", 0}};
    try {
        awaitTask(connector->connect());
        FAIL() << "connect succeeded";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Twitch chat EventSub subscription could not be attached."));
    }
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::retryAvailable);
    // The stored error text carries the "Bad state: " prefix, while message() on the thrown error
    // returns the bare sentence.
    EXPECT_EQ(connector->connection().lastError(),
              QStringLiteral("Bad state: Twitch chat EventSub subscription could not be attached."));
    ASSERT_TRUE(eventSub.peer()->waitForDisconnected());
}

TEST_F(TwitchConnectorTest, AChatRevocationStopsWithTheRelinkTextAndOtherRevocationsKeepTheSocket)
{
    start();
    linkAndConnect();
    // Losing the follow subscription costs one kind of event, so it is noted as the last error
    // while status and socket stay as they were. Losing chat, further down, ends the connection.
    eventSub.send(FakeEventSubServer::revocation(QStringLiteral("rv-1"), QStringLiteral("channel.follow"),
                                                 QStringLiteral("authorization_revoked")));
    ASSERT_TRUE(waitUntil([&] { return connector->connection().lastError().has_value(); }));
    EXPECT_EQ(connector->connection().lastError(), QStringLiteral("Twitch revoked channel.follow (authorization_revoked)."));
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::waitingForStream);
    EXPECT_TRUE(eventSub.peer()->isConnected());

    eventSub.send(FakeEventSubServer::revocation(QStringLiteral("rv-2"), QStringLiteral("channel.chat.message"),
                                                 QStringLiteral("authorization_revoked")));
    ASSERT_TRUE(eventSub.peer()->waitForDisconnected());
    ASSERT_TRUE(waitUntil([&] { return connector->connection().viewerCount() == 0 && !connector->connection().viewerCountAvailable(); }));
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::retryAvailable);
    EXPECT_EQ(connector->connection().lastError(), TwitchConnectorTexts().chatAuthorizationRevoked);
    // Twice the longest reconnect wait of 15 s, so an attempt that was still scheduled would show
    // up here.
    advance(30s);
    EXPECT_EQ(eventSub.server().handshakes().size(), 1); // no reconnect follows
}

TEST_F(TwitchConnectorTest, DisposedWhileTheSocketOpensTouchesNothing)
{
    start(false);
    api.link(QStringLiteral("1000"), QStringLiteral("streamer"), QStringLiteral("Streamer"));
    // The handshake is never answered, which keeps connect() waiting at the point where the socket
    // is opening.
    eventSub.server().ignoreHandshakes();
    QCoro::Task<void> connecting = connector->connect();
    ASSERT_TRUE(eventSub.server().waitForHandshakes(1));
    awaitTask(connector->dispose());
    // The count is taken after dispose() has finished, so changes made by disposing itself are
    // allowed and later ones are not.
    const qsizetype changes = connections.size();
    advance(120s);
    // The interrupted connect has to end quietly: awaiting it must neither hang nor throw,
    // although no connection came about.
    EXPECT_NO_THROW(awaitTask(std::move(connecting)));
    EXPECT_EQ(connections.size(), changes);
    // A QPointer turns null when its object is destroyed. deleteLater() needs a running event loop
    // for that, so the wait below shows that nothing left over stops the deletion or trips over
    // it.
    const QPointer<TwitchPlatformConnector> deleted = connector;
    connector->deleteLater();
    connector = nullptr;
    ASSERT_TRUE(waitUntil([&] { return deleted.isNull(); }));
}

TEST_F(TwitchConnectorTest, DisposedWhileALinkPollIsPendingTouchesNothing)
{
    start(false);
    // The held answer says that the account is linked. Released after disposal, it is a success
    // that comes too late and must not change the connection.
    api.server().enqueue("GET", FakeTwitchApi::path(QStringLiteral("status")),
                         FakeResponse::json(200, Json{{"linked", true}, {"twitchUserId", "1000"}}).heldBack());
    QCoro::Task<void> linking = connector->link();
    ASSERT_TRUE(waitUntil([&] { return browser.opened.size() == 1; }));
    EXPECT_TRUE(connector->isLinking());
    advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return api.server().heldCount() == 1; }));
    awaitTask(connector->dispose());
    const qsizetype changes = connections.size();
    api.server().releaseHeld();
    EXPECT_NO_THROW(awaitTask(std::move(linking)));
    // Two seconds would have room for four more polls at 500 ms each, yet the request count below
    // must stay at one.
    advance(2s);
    EXPECT_EQ(connections.size(), changes);
    EXPECT_EQ(api.requestCount("GET", QStringLiteral("status")), 1);
    const QPointer<TwitchPlatformConnector> deleted = connector;
    connector->deleteLater();
    connector = nullptr;
    ASSERT_TRUE(waitUntil([&] { return deleted.isNull(); }));
}

TEST_F(TwitchConnectorTest, DisposedWhileATokenRefreshIsPendingTouchesNothing)
{
    start(false);
    api.link(QStringLiteral("1000"), QStringLiteral("streamer"), QStringLiteral("Streamer"));
    // The token source shares the test's clock, so the 5 s refresh stays pending until the test
    // advances past it.
    tokens->clock = &clock;
    tokens->refreshDelay = 5s;
    api.server().enqueue("GET", FakeTwitchApi::path(QStringLiteral("status")), FakeResponse::json(401, Json{{"message", "expired"}}));
    QCoro::Task<void> connecting = connector->connect();
    // The first token is asked for normally; the 401 then leads to a second, forced request.
    // Seeing both shows that the refresh is under way when the connector is disposed.
    ASSERT_TRUE(waitUntil([&] { return tokens->forced == QList<bool>{false, true}; }));
    awaitTask(connector->dispose());
    const qsizetype changes = connections.size();
    // The refresh finishes at 5 s, after disposal. Its new token must not be used: no second
    // status request and no handshake may follow.
    advance(6s);
    EXPECT_NO_THROW(awaitTask(std::move(connecting)));
    EXPECT_EQ(connections.size(), changes);
    EXPECT_EQ(api.requestCount("GET", QStringLiteral("status")), 1);
    EXPECT_TRUE(eventSub.server().handshakes().isEmpty());
    const QPointer<TwitchPlatformConnector> deleted = connector;
    connector->deleteLater();
    connector = nullptr;
    ASSERT_TRUE(waitUntil([&] { return deleted.isNull(); }));
}

TEST_F(TwitchConnectorTest, ALinkAddressThatIsNotHttpsNeverReachesTheBrowser)
{
    start(false);
    // The address is well formed but has another scheme, so the link must fail before the browser
    // is called and before any polling starts.
    api.authorizationUrl = QStringLiteral("file:///etc/passwd");
    try {
        awaitTask(connector->link());
        ADD_FAILURE() << "the link was started";
    } catch (const TwitchApiException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Could not open the browser for Twitch authorization."));
    }
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_FALSE(connector->isLinking());
    EXPECT_EQ(api.requestCount("GET", QStringLiteral("status")), 0);
}

TEST_F(TwitchConnectorTest, ALinkCompletesOnTheFirstLinkedStatus)
{
    start(false);
    QCoro::Task<void> linking = connector->link();
    ASSERT_TRUE(waitUntil([&] { return browser.opened.size() == 1; }));
    EXPECT_EQ(browser.opened.first(), QUrl(api.authorizationUrl));
    advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return api.requestCount("GET", QStringLiteral("status")) == 1; }));
    // The account becomes linked at the service only after the first status request has come in,
    // so the connector has to learn of it by polling.
    api.link(QStringLiteral("1000"), QStringLiteral("streamer"), QStringLiteral("Streamer"));
    // Polls every 500 ms; each poll's answer comes over a real socket: the
    // next poll is due once that answer was read and the next wait armed.
    for (int i = 0; i < 400 && connector->isLinking(); ++i) {
        // Read before the clock moves: a timer started while advancing would otherwise already be
        // counted, and the wait below would miss it.
        const std::uint64_t started = clock.timersStarted();
        clock.advance(500ms);
        ASSERT_TRUE(waitUntil([&] { return !connector->isLinking() || clock.timersStarted() > started; }));
    }
    awaitTask(std::move(linking));
    EXPECT_FALSE(connector->isLinking());
    // Linking does not connect by itself, so the status is ready and not waitingForStream.
    EXPECT_EQ(connector->connection().status(), PlatformConnectionStatus::ready);
    EXPECT_EQ(connector->linkState().twitchUserId(), QStringLiteral("1000"));
}

} // namespace
