// The live connection and the connector against both fakes on a VirtualClock.

#include "tiktok_test_support.h"

#include "core/events/domain/payloads/chat_message_payload.h"
#include "features/tiktok/domain/tiktok_api_exception.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;
using Status = PlatformConnectionStatus;

namespace {

// Tests connecting, the initial LIVE check, reconnecting, linking and test targets by steering a
// fake API and a fake service and then reading the connector's state. A typical test starts
// connect() without awaiting it, waits for the service's greeting, sends the message under test,
// and only then awaits the task or advances the virtual clock. That order matters: the connect
// task stays open until the check is decided, and time moved too early would end a window before
// the message was handled. The harness records states, events and viewer lists, so "nothing more
// happened" is shown by comparing list sizes.
class TikTokLiveConnectionTest : public ::testing::Test {
protected:
    // Starts connecting and waits until the service reported its room (the initial LIVE check runs).
    QCoro::Task<void> startChecking(const QString &room = QStringLiteral("room-1"))
    {
        // Set before connecting, because the service names this room in its greeting.
        tiktok.service.setRoom(room);
        QCoro::Task<void> connecting = tiktok.connector().connect();
        // One more than the connections seen so far, so the helper also works after an earlier
        // socket: with none yet it waits for greeting 1.
        EXPECT_TRUE(tiktok.waitForGreeting(tiktok.service.connectionCount() + 1));
        // The unfinished task goes to the caller, who has to decide the check with an event or
        // with time before awaiting it.
        return connecting;
    }

    // Types in the order the connector emitted them. An event without the metadata entry shows up
    // as an empty string instead of being skipped.
    QStringList eventTypes() const
    {
        QStringList types;
        for (const NormalizedPlatformEvent &event : tiktok.events)
            types.append(event.metadata().value("tiktokEventType", std::string()).c_str());
        return types;
    }

    VirtualClock clock;
    TikTokConnectorHarness tiktok{clock};
};

// Whole seconds on the virtual clock, cut down by integer division: at 100,500 ms, 30 seconds ago
// is 70,500 ms and gives 70.
qint64 secondsAgo(const VirtualClock &clock, int seconds) { return (clock.now() - std::chrono::seconds(seconds)).millis() / 1000; }

} // namespace

TEST_F(TikTokLiveConnectionTest, AChatDuringTheInitialCheckConfirmsTheLiveAndReachesTheConnector)
{
    QCoro::Task<void> connecting = startChecking(QStringLiteral("123"));
    EXPECT_EQ(tiktok.status(), Status::connecting);
    // The service has already named its room, but the session id stays unset until something
    // proves that the LIVE is running.
    EXPECT_FALSE(tiktok.connector().connection().liveSessionId().has_value());
    tiktok.service.sendEvent(tiktokEvent("chat", chatPayload("u1", "hi"), "e1", "123"));
    awaitTask(std::move(connecting));
    EXPECT_EQ(tiktok.status(), Status::connected);
    EXPECT_EQ(tiktok.connector().connection().liveSessionId(), QStringLiteral("123"));
    // The chat that confirms the LIVE is also passed on as an event, not used up by the check.
    EXPECT_EQ(eventTypes(), QStringList{QStringLiteral("chat")});
    // The counters stay at 0 although a chat came through: they are not counted from the events
    // the connector receives.
    EXPECT_EQ(tiktok.connector().transportDiagnostic(), QStringLiteral("ws=open · frames=0 · raw=0 · decoded=0 · events=0"));
}

TEST_F(TikTokLiveConnectionTest, OnlyGameIntroMessagesFor12SecondsMeanNoActiveLive)
{
    QCoro::Task<void> connecting = startChecking();
    // Only one second old, so it is not age that keeps these messages from confirming the LIVE.
    Json intro{{"createTime", secondsAgo(clock, 1)}};
    tiktok.service.sendEvent(tiktokEvent("WebcastLiveGameIntroMessage", intro, "g1"));
    tiktok.service.sendEvent(tiktokEvent("liveGameIntro", intro, "g2"));
    // Ignored messages leave no visible trace, so the test waits until they were handled.
    // Otherwise the 12 seconds could run out before they were even read.
    ASSERT_TRUE(tiktok.waitUntilHandled());
    EXPECT_EQ(tiktok.status(), Status::connecting);
    clock.advance(12s);
    awaitTask(std::move(connecting));
    EXPECT_EQ(tiktok.status(), Status::ready);
    // Finding no LIVE is a normal outcome: the connector returns to ready without an error text.
    EXPECT_FALSE(tiktok.connector().connection().lastError().has_value());
    EXPECT_TRUE(tiktok.events.isEmpty());
    EXPECT_TRUE(tiktok.service.peer()->waitForDisconnected());
}

// One row of the evidence table. Where confirms is true the event must connect and be emitted;
// where it is false it must be dropped and the check must run out.
struct EvidenceCase {
    const char *name;
    Json event;
    bool confirms;
};

// The parameter is only an index, because the rows contain times taken from the fixture's clock,
// which does not exist yet when the parameters are generated.
class TikTokInitialEvidenceTest : public TikTokLiveConnectionTest, public ::testing::WithParamInterface<int> {};

TEST_P(TikTokInitialEvidenceTest, RecentUnlistedEventsConfirmAndOldOrStaleOnesAreDropped)
{
    // An unlisted type counts at 30 seconds of age but not at 50, so the limit lies between them.
    // A chat without a creation time is judged by receivedAt, here 180 seconds back. Creation
    // times are given in seconds in the first two rows and in milliseconds in the last, and both
    // units must be understood.
    const std::vector<EvidenceCase> cases{
        {"unlisted type 30 s old (seconds)", tiktokEvent("roomPin", Json{{"createTime", secondsAgo(clock, 30)}}, "x"), true},
        {"unlisted type 50 s old", tiktokEvent("roomPin", Json{{"createTime", secondsAgo(clock, 50)}}, "x"), false},
        {"received 3 minutes ago, no creation time",
         Json{{"type", "chat"}, {"roomId", "room-1"}, {"receivedAt", (clock.now() - 180s).toIso8601()},
              {"payload", chatPayload("u1", "old")}},
         false},
        {"chat with a creation time in milliseconds", tiktokEvent("chat", [&] {
             Json p = chatPayload("u1", "now");
             p["common"] = Json{{"createTime", clock.now().millis()}};
             return p;
         }(), "x"), true},
    };
    // An index beyond the table makes at() throw instead of reading past the end.
    const EvidenceCase &row = cases.at(static_cast<std::size_t>(GetParam()));
    SCOPED_TRACE(row.name);
    QCoro::Task<void> connecting = startChecking();
    tiktok.service.sendEvent(row.event);
    if (row.confirms) {
        awaitTask(std::move(connecting));
        EXPECT_EQ(tiktok.status(), Status::connected);
        EXPECT_EQ(tiktok.events.size(), 1);
    } else {
        ASSERT_TRUE(tiktok.waitUntilHandled());
        EXPECT_EQ(tiktok.status(), Status::connecting);
        // Virtual time has stood still since the check began, so these 12 seconds are the whole
        // window.
        clock.advance(12s);
        awaitTask(std::move(connecting));
        EXPECT_EQ(tiktok.status(), Status::ready);
        EXPECT_TRUE(tiktok.events.isEmpty());
    }
}

// Range leaves out its end, so this runs indexes 0 to 3. A fifth row in the table needs Range(0,
// 5) to be run.
INSTANTIATE_TEST_SUITE_P(Cases, TikTokInitialEvidenceTest, ::testing::Range(0, 4));

TEST_F(TikTokLiveConnectionTest, ADiagnosticShowingRoomUsersConfirmsTheLiveAndBecomesTheDiagnosticLine)
{
    QCoro::Task<void> connecting = startChecking();
    tiktok.service.sendProviderError(QStringLiteral("gift metadata could not be loaded"));
    // Room users are reported here, but with the provider's socket closed. That updates the
    // diagnostic line and must not confirm the LIVE.
    tiktok.service.sendDiagnostic(Json{{"websocketConnected", false}, {"roomUserEvents", 2}, {"lastRoomUserIdentityCount", 3}});
    ASSERT_TRUE(waitUntil([&] { return tiktok.connector().transportDiagnostic()->startsWith(QStringLiteral("ws=closed")); }));
    EXPECT_EQ(tiktok.status(), Status::connecting);
    // Numbers are accepted as integers, as text ("118") and as floating point (110.0). The events
    // figure adds the fallback events: 40 + 2 = 42. The room figure pairs identities with
    // rankings: 8/10.
    tiktok.service.sendDiagnostic(Json{{"websocketConnected", true},
                                       {"websocketFrames", 120},
                                       {"rawMessages", "118"},
                                       {"decodedMessages", 110.0},
                                       {"highLevelEvents", 40},
                                       {"decodedFallbackEvents", 2},
                                       {"roomUserEvents", 2},
                                       {"lastRoomUserIdentityCount", 8},
                                       {"lastRoomUserRankingCount", 10}});
    awaitTask(std::move(connecting));
    EXPECT_EQ(tiktok.status(), Status::connected);
    EXPECT_EQ(tiktok.connector().transportDiagnostic(),
              QStringLiteral("ws=open · frames=120 · raw=118 · decoded=110 · events=42 · fallback=2 · room=8/10"));
}

TEST_F(TikTokLiveConnectionTest, AServiceThatStaysSilentTimesOutAfter60Seconds)
{
    tiktok.service.greetNobody();
    QCoro::Task<void> connecting = tiktok.connector().connect();
    // The service has to accept the socket before it goes silent, so that the wait for its answer
    // is what times out and not the opening.
    ASSERT_TRUE(tiktok.service.waitForConnections(1));
    tiktok.service.goSilent();
    // The socket's opening was timed before the service could see it; the
    // next timer is the wait for the service's answer.
    const std::uint64_t opening = clock.timersStarted();
    // Without this wait the clock could move before the answer timer exists, and its 60 seconds
    // would then count from a later moment.
    ASSERT_TRUE(waitUntil([&] { return clock.timersStarted() > opening; }));
    // At 59 seconds the wait still runs; the one second after it reaches the limit of 60.
    clock.advance(59s);
    EXPECT_EQ(tiktok.status(), Status::connecting);
    clock.advance(1s);
    ASSERT_TRUE(tiktok.waitForStatus(Status::retryAvailable));
    EXPECT_EQ(tiktok.connector().connection().lastError(),
              QStringLiteral("Bad state: TikTok LIVE did not answer within 60 seconds."));
    // The silent service never answers the close either: it is dropped after a while.
    clock.advance(5s);
    // The connect task finishes only after the close was given up, so the extra 5 seconds have to
    // pass before it is awaited.
    awaitTask(std::move(connecting));
    EXPECT_FALSE(tiktok.connector().transportDiagnostic().has_value());
}

TEST_F(TikTokLiveConnectionTest, ConnectedWithoutARoomOffersARetryWithTheTranslatedText)
{
    // A room id made only of blanks counts as missing.
    tiktok.service.server().onConnected([](FakeWebSocketPeer &peer) {
        peer.sendJson(Json{{"type", "status"}, {"state", "connected"}, {"roomId", "  "}});
    });
    // Awaited directly, with no event and no time passing: without a room there is no initial
    // check to wait for.
    awaitTask(tiktok.connector().connect());
    EXPECT_EQ(tiktok.status(), Status::retryAvailable);
    EXPECT_EQ(tiktok.connector().connection().lastError(),
              QStringLiteral("TikTok connected, but Lumora could not identify the LIVE room."));
}

TEST_F(TikTokLiveConnectionTest, ANonRetryableServiceErrorEndsInErrorAndALaterCloseChangesNothing)
{
    tiktok.connectLive();
    tiktok.service.sendError("TIKTOK_USER_NOT_FOUND", "no such user", false);
    ASSERT_TRUE(tiktok.waitForStatus(Status::error));
    // The shown text is chosen for the error code; the service's own "no such user" does not
    // appear.
    EXPECT_EQ(tiktok.connector().connection().lastError(),
              QStringLiteral("TikTok could not find that username. Check it and try again."));
    // Taken after the error state was written, so a state caused by the later close would make the
    // list longer.
    const qsizetype statesBefore = tiktok.states.size();
    tiktok.service.closeConnection(1011, QStringLiteral("bye"));
    // The connector answers the close frame as it reads it.
    ASSERT_TRUE(tiktok.service.peer()->waitForDisconnected());
    // Three times the 10-second reconnect wait, enough for an automatic reconnect to show itself
    // as a new state or a second ticket.
    clock.advance(30s);
    EXPECT_EQ(tiktok.states.size(), statesBefore);
    EXPECT_EQ(tiktok.api.ticketRequests(), 1);
}

TEST_F(TikTokLiveConnectionTest, AnOfflineErrorWhileConnectingReturnsToReadyAndClosesTheSocket)
{
    QCoro::Task<void> connecting = startChecking();
    // The code is an arbitrary one, so the offline case has to be recognised from the message
    // text, whatever its letter case.
    tiktok.service.sendError("SOME_CODE", "The user is OFFLINE right now");
    awaitTask(std::move(connecting));
    EXPECT_EQ(tiktok.status(), Status::ready);
    EXPECT_FALSE(tiktok.connector().connection().lastError().has_value());
    EXPECT_TRUE(tiktok.service.peer()->waitForDisconnected());
}

TEST_F(TikTokLiveConnectionTest, AConnectionWithoutALiveSessionThatClosesOffersAManualRetry)
{
    QCoro::Task<void> connecting = startChecking();
    // The room is known but the LIVE is not confirmed yet. Automatic reconnecting is for a
    // confirmed LIVE, so this close leads straight to the manual retry.
    tiktok.service.closeConnection(1008, QStringLiteral("going"));
    awaitTask(std::move(connecting));
    EXPECT_EQ(tiktok.status(), Status::retryAvailable);
    EXPECT_EQ(tiktok.connector().connection().lastError(),
              QStringLiteral("The TikTok LIVE connection closed unexpectedly. Retry manually."));
}

TEST_F(TikTokLiveConnectionTest, TheServiceEndingTheLiveWritesTheIdleStateAndClearsTheViewers)
{
    tiktok.connectLive();
    tiktok.service.sendEvent(tiktokEvent("roomUser", Json{{"topViewers", Json::array({Json{{"userId", "v1"}, {"nickname", "Ann"}}})}}));
    ASSERT_TRUE(waitUntil([&] { return tiktok.connector().liveViewers().size() == 1; }));
    // The streamEnd event alone empties the viewer list; the status "ended" sent afterwards is
    // what brings the connector back to ready.
    tiktok.service.sendEvent(tiktokEvent("streamEnd", Json::object(), "end-1"));
    ASSERT_TRUE(waitUntil([&] { return tiktok.connector().liveViewers().isEmpty(); }));
    tiktok.service.sendStatus("ended");
    ASSERT_TRUE(tiktok.waitForStatus(Status::ready));
    EXPECT_FALSE(tiktok.connector().connection().liveSessionId().has_value());
    EXPECT_EQ(eventTypes().last(), QStringLiteral("streamEnd"));
    EXPECT_TRUE(tiktok.service.peer()->waitForDisconnected());
    // A minute passes without a change of status, so the end of a LIVE is not treated as a dropped
    // connection to be restored.
    clock.advance(60s);
    EXPECT_EQ(tiktok.status(), Status::ready);
}

TEST_F(TikTokLiveConnectionTest, DisconnectDuringTheReconnectWaitEndsTheLoopWithoutAnotherState)
{
    tiktok.connectLive();
    tiktok.service.server().refuseHandshakes(503);
    tiktok.service.dropConnection();
    // The notice of the wait shows that attempt 1 is over, so the disconnect falls into the pause
    // and not into a running attempt.
    ASSERT_TRUE(tiktok.waitForLastError(QStringLiteral("TikTok LIVE reconnect 1/3 failed. Retrying in 10s…")));
    awaitTask(tiktok.connector().disconnect());
    EXPECT_EQ(tiktok.status(), Status::ready);
    const qsizetype statesAfter = tiktok.states.size();
    // The reconnect wait ends inside advance(); a loop that went on would
    // write its "reconnecting" state before it asks for a ticket.
    clock.advance(60s);
    EXPECT_EQ(tiktok.states.size(), statesAfter);
    // The cancelled wait leaves no timer behind on the clock.
    EXPECT_EQ(clock.pendingTimers(), 0u);
    // One ticket for the connection and one for attempt 1; attempt 2 never asked for its own.
    EXPECT_EQ(tiktok.api.ticketRequests(), 2);
}

TEST_F(TikTokLiveConnectionTest, DisconnectWhileTheTicketIsFetchedOpensNoSocketAndWritesNoStateAfterwards)
{
    tiktok.api.holdNextTicket();
    QCoro::Task<void> connecting = tiktok.connector().connect();
    // Once the API holds the request, connect() is known to be suspended in the ticket fetch,
    // which is the moment this test needs.
    ASSERT_TRUE(waitUntil([&] { return tiktok.api.server().heldCount() == 1; }));
    awaitTask(tiktok.connector().disconnect());
    EXPECT_EQ(tiktok.status(), Status::ready);
    const qsizetype statesAfter = tiktok.states.size();
    // The ticket arrives only after the disconnect, so connect() resumes with a usable ticket and
    // has to notice that it is no longer wanted.
    tiktok.api.server().releaseHeld();
    // A connect that opened a socket would finish only once the service had answered its handshake.
    awaitTask(std::move(connecting));
    EXPECT_TRUE(tiktok.service.server().handshakes().isEmpty());
    EXPECT_EQ(tiktok.states.size(), statesAfter);
}

TEST_F(TikTokLiveConnectionTest, DisposeWhileTheTicketIsFetchedOpensNoSocketAndTouchesNothing)
{
    tiktok.api.holdNextTicket();
    QCoro::Task<void> connecting = tiktok.connector().connect();
    ASSERT_TRUE(waitUntil([&] { return tiktok.api.server().heldCount() == 1; }));
    // The harness gives up the connector, which the test then disposes and deletes itself.
    TikTokPlatformConnector *connector = tiktok.release();
    awaitTask(connector->dispose());
    const qsizetype statesAfter = tiktok.states.size();
    // Deleted while connect() is still suspended. When the held answer is released, the coroutine
    // resumes without its connector and must not touch any member.
    delete connector;
    tiktok.api.server().releaseHeld();
    // A connect that opened a socket would finish only once the service had answered its handshake.
    awaitTask(std::move(connecting));
    EXPECT_TRUE(tiktok.service.server().handshakes().isEmpty());
    // The list of states belongs to the harness, so it can still be read after the connector is
    // gone.
    EXPECT_EQ(tiktok.states.size(), statesAfter);
}

TEST_F(TikTokLiveConnectionTest, AnExpiredTicketIsNeverUsed)
{
    // A negative lifetime makes the ticket expire one second before it is issued, so no time has
    // to pass.
    tiktok.api.setTicketLifetime(-1s);
    awaitTask(tiktok.connector().connect());
    EXPECT_EQ(tiktok.status(), Status::retryAvailable);
    EXPECT_EQ(tiktok.connector().connection().lastError(),
              QStringLiteral("Bad state: TikTok connection ticket expired before it could be used."));
    EXPECT_TRUE(tiktok.service.server().handshakes().isEmpty());

    // A manual retry with a fresh ticket connects.
    tiktok.api.setTicketLifetime(5min);
    tiktok.service.setRoom(QStringLiteral("room-r"));
    QCoro::Task<void> retrying = tiktok.connector().retry();
    ASSERT_TRUE(tiktok.waitForGreeting());
    // A gift serves as proof of the LIVE just as a chat does.
    tiktok.service.sendEvent(tiktokEvent("gift", Json{{"giftId", 1}}, "g1", "room-r"));
    awaitTask(std::move(retrying));
    EXPECT_EQ(tiktok.status(), Status::connected);
    // The expired ticket counts as the first request, the one for the retry as the second.
    EXPECT_EQ(tiktok.api.ticketRequests(), 2);
}

TEST_F(TikTokLiveConnectionTest, ATicketForAnInsecureAddressIsNeverSent)
{
    FakeWebSocketServer elsewhere;
    QUrl insecure = elsewhere.url(QStringLiteral("/live"));
    // This host begins like a loopback address but is a name, so a check of the prefix alone would
    // take it for local.
    insecure.setHost(QStringLiteral("127.0.0.2.nip.invalid"));
    // The address has the wrong scheme but the port of a running fake, so a handshake sent anyway
    // would be recorded there.
    tiktok.api.setConnectorUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/live").arg(elsewhere.port())));
    awaitTask(tiktok.connector().connect());
    EXPECT_EQ(tiktok.status(), Status::retryAvailable);
    EXPECT_TRUE(tiktok.connector().connection().lastError()->contains(QStringLiteral("wss")));
    EXPECT_TRUE(elsewhere.handshakes().isEmpty());

    tiktok.api.setConnectorUrl(insecure);
    awaitTask(tiktok.connector().connect());
    EXPECT_EQ(tiktok.status(), Status::retryAvailable);
    EXPECT_TRUE(elsewhere.handshakes().isEmpty());
}

TEST_F(TikTokLiveConnectionTest, ATestConnectionGoesToTheCleanedUsernameAndIsStored)
{
    // Loads the linked account first, so that its name can come back once the test target is
    // cleared.
    awaitTask(tiktok.connector().refreshLinkState());
    tiktok.service.setRoom(QStringLiteral("room-t"));
    // Blanks at both ends and both leading @ signs are removed, which leaves "tester" for the
    // ticket request, the store and the shown name.
    QCoro::Task<void> connecting = tiktok.connector().connectForTesting(QStringLiteral("  @@tester "));
    ASSERT_TRUE(tiktok.waitForGreeting());
    tiktok.service.sendEvent(tiktokEvent("like", Json{{"count", 3}}, "l1", "room-t"));
    awaitTask(std::move(connecting));
    EXPECT_EQ(tiktok.api.lastDevelopmentUsername(), QStringLiteral("tester"));
    EXPECT_EQ(tiktok.connector().connection().accountName(), QStringLiteral("@tester · test"));
    EXPECT_EQ(awaitTask(tiktok.testTargets->read()), QStringLiteral("tester"));
    EXPECT_EQ(tiktok.connector().testTarget(), QStringLiteral("tester"));
    // A like without a viewer is the test target's own.
    clock.advance(2s);
    // The like was held in its merge window; it both confirmed the LIVE and comes out as one event
    // after the window ends.
    ASSERT_EQ(tiktok.events.size(), 1);
    EXPECT_EQ(tiktok.events.first().user().platformUserId(), QStringLiteral("test:tester"));

    // Nothing remains of this input after cleaning, so it is rejected with a StateError instead of
    // asking for a ticket for an empty name.
    EXPECT_THROW(awaitTask(tiktok.connector().connectForTesting(QStringLiteral(" @ "))), StateError);
    // Clearing ends the test connection, empties the store and brings back the linked account's
    // name.
    awaitTask(tiktok.connector().clearTestTarget());
    EXPECT_EQ(tiktok.status(), Status::ready);
    EXPECT_EQ(tiktok.connector().connection().accountName(), QStringLiteral("Streamer"));
    EXPECT_FALSE(awaitTask(tiktok.testTargets->read()).has_value());
}

TEST_F(TikTokLiveConnectionTest, FollowsOfOneViewerRepeatWithinFiveSecondsAreDropped)
{
    tiktok.connectLive();
    // Each follow is followed by a chat message on the same socket: once the
    // chat is out, the follow before it was taken at the current time.
    int marks = 0;
    // Returns nothing, because the ASSERT macro inside it can only be used in a function without a
    // return value.
    const auto follow = [&](const QString &room) {
        tiktok.service.sendEvent(tiktokEvent("follow", Json{{"user", {{"userId", "f1"}}}}, {}, room));
        const QString mark = QStringLiteral("mark-%1").arg(++marks);
        tiktok.service.sendEvent(tiktokEvent("chat", chatPayload("u1", mark, mark), mark, room));
        const auto markOut = [&] {
            return std::any_of(tiktok.events.begin(), tiktok.events.end(), [&](const NormalizedPlatformEvent &event) {
                // Looks for the mark within the id instead of comparing the whole id, so the id
                // may carry more than the mark.
                return event.platformEventId().value_or(QString()).contains(mark);
            });
        };
        ASSERT_TRUE(waitUntil(markOut, 60000)) << mark.toStdString();
    };
    // The times are 0, 3, 7 and 13 seconds. The follow at 3 is dropped; the one at 7 is only 4
    // seconds after it and is dropped too, though 7 seconds have passed since the emitted one. At
    // 13 the gap is 6 seconds, so it passes. The follow in room-2 passes without any gap, which
    // makes three.
    follow("room-1");
    clock.advance(3s);
    follow("room-1"); // dropped
    clock.advance(4s);
    follow("room-1"); // dropped, renews the window
    clock.advance(6s);
    follow("room-1"); // emitted
    follow("room-2"); // another LIVE: emitted
    EXPECT_EQ(eventTypes().count(QStringLiteral("follow")), 3);
}

TEST_F(TikTokLiveConnectionTest, LiveViewersArePublishedOnChangeAndAnEmptyFallbackRankingKeepsThem)
{
    tiktok.connectLive();
    Json ranking = Json::array();
    for (int i = 0; i < 10; ++i)
        ranking.push_back(Json{{"user", {{"userId", QStringLiteral("v%1").arg(i)}, {"nickname", "V"}}}});
    tiktok.service.sendEvent(tiktokEvent("roomUserSeq", Json{{"ranksList", ranking}}));
    // The same ranking again must not publish a second list.
    tiktok.service.sendEvent(tiktokEvent("roomUserSeq", Json{{"ranksList", ranking}}));
    Json fallback = tiktokEvent("roomUserSeq", Json{{"ranksList", Json::array()}});
    // The transport path is what separates this empty ranking from the one sent at the end: on the
    // fallback path it says nothing about who is there, so the ten viewers stay.
    fallback["transportPath"] = "decodedFallback";
    tiktok.service.sendEvent(fallback);
    // Sent last on the same socket, so when this chat is out, the three rankings before it were
    // handled.
    tiktok.service.sendEvent(tiktokEvent("chat", chatPayload("u1", "sync"), "sync"));
    ASSERT_TRUE(waitUntil([&] { return eventTypes().contains(QStringLiteral("chat")) && tiktok.events.size() >= 2; }));
    ASSERT_EQ(tiktok.viewerLists.size(), 1);
    EXPECT_EQ(tiktok.viewerLists.first().size(), 10);
    tiktok.service.sendEvent(tiktokEvent("roomUserSeq", Json{{"ranksList", Json::array()}}));
    ASSERT_TRUE(waitUntil([&] { return tiktok.viewerLists.size() == 2; }));
    // On the normal path an empty ranking is a real change and is published as an empty list.
    EXPECT_TRUE(tiktok.viewerLists.last().isEmpty());
}

TEST_F(TikTokLiveConnectionTest, AnEventWithoutAViewerIsTheStreamersOwnAndFallsBackToTikTokWithoutNames)
{
    // Linked, but with neither an id nor a name, so the streamer's user has to be built from the
    // fallback values.
    tiktok.api.setStatus(Json{{"linked", true}});
    tiktok.connectLive();
    tiktok.service.sendEvent(tiktokEvent("share", Json::object(), "sh-1"));
    // The first of the two events is the chat that connectLive sent to confirm the LIVE.
    ASSERT_TRUE(waitUntil([&] { return tiktok.events.size() == 2; }));
    const PlatformUser &user = tiktok.events.last().user();
    EXPECT_EQ(user.platformUserId(), QStringLiteral("tiktok"));
    EXPECT_EQ(user.displayName(), QStringLiteral("TikTok"));
    EXPECT_TRUE(user.hasRole(PlatformUserRole::broadcaster));
}

TEST_F(TikTokLiveConnectionTest, LinkStateRefreshesFollowTheAccountAndTheTestTarget)
{
    tiktok.api.setStatus(FakeTikTokApi::unlinkedStatus());
    awaitTask(tiktok.connector().initialize());
    EXPECT_EQ(tiktok.status(), Status::unlinked);
    // Connecting without a link does not throw; the reason is left in lastError.
    awaitTask(tiktok.connector().connect());
    EXPECT_EQ(tiktok.connector().connection().lastError(), QStringLiteral("Link TikTok before connecting to TikTok LIVE."));

    // Stored with its @ sign, yet the account name shows just one: the target is cleaned when it
    // is read, too.
    awaitTask(tiktok.testTargets->write(QStringLiteral("@probe")));
    awaitTask(tiktok.connector().initialize());
    // The account is still unlinked, but a test target is enough to make the connector ready.
    EXPECT_EQ(tiktok.status(), Status::ready);
    EXPECT_EQ(tiktok.connector().connection().accountName(), QStringLiteral("@probe · test"));

    // A test target keeps the connection ready even while the account needs renewing.
    Json reauth = FakeTikTokApi::linkedStatus();
    reauth["reauthorizationRequired"] = true;
    tiktok.api.setStatus(reauth);
    awaitTask(tiktok.connector().refreshLinkState());
    EXPECT_EQ(tiktok.status(), Status::ready);
    // With the target gone, the account's need for renewal comes to the surface as an error.
    awaitTask(tiktok.connector().clearTestTarget());
    EXPECT_EQ(tiktok.status(), Status::error);
    EXPECT_EQ(tiktok.connector().connection().accountName(), QStringLiteral("Streamer"));
    EXPECT_EQ(tiktok.connector().connection().lastError(),
              QStringLiteral("TikTok authorization must be renewed before LIVE can connect."));

    // The message is an array here; its parts are joined with a line break into "bad\ngateway".
    tiktok.api.server().route("GET", QStringLiteral("/api/v1/platforms/tiktok/status"),
                              FakeResponse::json(502, Json{{"message", Json::array({"bad", "gateway"})}}));
    // A failed refresh does both: it throws to the caller and writes the error into the
    // connection.
    EXPECT_THROW(awaitTask(tiktok.connector().refreshLinkState()), TikTokApiException);
    EXPECT_EQ(tiktok.status(), Status::error);
    EXPECT_EQ(tiktok.connector().connection().lastError(), QStringLiteral("bad\ngateway"));
}

TEST_F(TikTokLiveConnectionTest, LinkingOpensTheBrowserAndCompletesOnTheNewLink)
{
    tiktok.api.setStatus(FakeTikTokApi::unlinkedStatus());
    awaitTask(tiktok.connector().refreshLinkState());
    QCoro::Task<void> linking = tiktok.connector().link();
    // The account becomes linked only after the browser was opened, so the flow has to find the
    // new link by asking again.
    ASSERT_TRUE(waitUntil([&] { return tiktok.browser.opened.size() == 1; }));
    EXPECT_TRUE(tiktok.connector().isLinking());
    tiktok.api.setStatus(FakeTikTokApi::linkedStatus(QStringLiteral("open-9"), QStringLiteral("Nine")));
    // Half a second on the clock is enough for the flow to look at the status again and finish.
    clock.advance(500ms);
    awaitTask(std::move(linking));
    EXPECT_EQ(tiktok.status(), Status::ready);
    EXPECT_EQ(tiktok.connector().connection().accountName(), QStringLiteral("Nine"));
    EXPECT_EQ(tiktok.connector().linkState().tiktokOpenId(), QStringLiteral("open-9"));

    awaitTask(tiktok.connector().unlink());
    EXPECT_EQ(tiktok.status(), Status::unlinked);
    EXPECT_FALSE(tiktok.connector().linkState().linked());
}

TEST_F(TikTokLiveConnectionTest, TheServiceReconnectingToTheProviderStartsANewInitialCheck)
{
    tiktok.connectLive(QStringLiteral("room-1"));
    awaitTask(tiktok.connector().connect()); // already connected: nothing happens
    EXPECT_EQ(tiktok.api.ticketRequests(), 1);
    // While the service reconnects to the provider, the old session id is kept, since the room may
    // turn out to be the same.
    tiktok.service.sendStatus(QStringLiteral("connecting"));
    ASSERT_TRUE(tiktok.waitForStatus(Status::connecting));
    EXPECT_EQ(tiktok.connector().connection().liveSessionId(), QStringLiteral("room-1"));
    // Another room clears the session id and starts the check anew. No proof follows, so 12
    // seconds later the connector is ready and closes the socket.
    tiktok.service.sendStatus(QStringLiteral("connected"), QStringLiteral("room-2"));
    ASSERT_TRUE(waitUntil([&] { return !tiktok.connector().connection().liveSessionId().has_value(); }));
    EXPECT_EQ(tiktok.status(), Status::connecting);
    clock.advance(12s);
    ASSERT_TRUE(tiktok.waitForStatus(Status::ready));
    EXPECT_TRUE(tiktok.service.peer()->waitForDisconnected());
}

TEST_F(TikTokLiveConnectionTest, ATestConnectionWhileConnectedDisconnectsFirst)
{
    tiktok.connectLive(QStringLiteral("room-1"));
    // Remembered before the test connection starts, so that the end of the first socket can still
    // be checked once a second one exists.
    FakeWebSocketPeer *linked = tiktok.service.peer();
    tiktok.service.setRoom(QStringLiteral("room-t"));
    QCoro::Task<void> testing = tiktok.connector().connectForTesting(QStringLiteral("tester"));
    ASSERT_TRUE(tiktok.waitForGreeting(2));
    EXPECT_FALSE(linked->isConnected());
    // The service is told about the disconnect with a message, not just left with a closed socket.
    EXPECT_EQ(tiktok.service.disconnectMessages(), 1);
    tiktok.service.sendEvent(tiktokEvent("chat", chatPayload("u1", "hi"), "t1", "room-t"));
    awaitTask(std::move(testing));
    EXPECT_EQ(tiktok.status(), Status::connected);
    // The second ticket comes from the development request, which is separate from the one for the
    // linked account.
    EXPECT_EQ(tiktok.api.developmentTicketRequests(), 1);
}

TEST_F(TikTokLiveConnectionTest, ALinkFlowThatEndsAfterDisposeWritesNoState)
{
    QCoro::Task<void> linking = tiktok.connector().link();
    // The open browser shows that the link flow is running and waiting, so the dispose falls into
    // the middle of it.
    ASSERT_TRUE(waitUntil([&] { return tiktok.browser.opened.size() == 1; }));
    TikTokPlatformConnector *connector = tiktok.release();
    awaitTask(connector->dispose());
    const qsizetype statesAfter = tiktok.states.size();
    // Lets the flow's waiting time run out after the dispose, so it resumes and ends instead of
    // hanging.
    clock.advance(1s);
    awaitTask(std::move(linking));
    EXPECT_EQ(tiktok.states.size(), statesAfter);
    // The connector is kept alive until the link task has ended; deleteLater then leaves the
    // deletion to the event loop.
    connector->deleteLater();
}

