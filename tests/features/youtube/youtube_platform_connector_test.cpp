/*
 * Runs a YouTube connector against a fake HTTP server, a cursor database and a clock that moves
 * only when a test advances it. A typical test puts the server's answers in place, awaits a
 * connector call, pushes chat pages through the held-open stream, then reads the collected events,
 * problems and connection state. Answers must be set or queued before the call or clock step that
 * asks for them. Network results arrive on their own time, so tests use waitUntil before they
 * check them or move the clock again. Tests that dispose of the connector themselves set disposed
 * afterwards.
 */
#include "youtube_connector_fixture.h"

#include "core/events/domain/payloads/generic_event_payload.h"
#include "features/youtube/data/youtube_api_exception.h"

namespace {

using namespace std::chrono_literals;

class YouTubeConnectorTest : public YouTubeConnectorFixture {
protected:
    YouTubeConnectorTest() { createConnector(); }

    // Connects to the live broadcast and waits until its chat body is open.
    FakeEventStream *connectLive()
    {
        // The broadcast and the chat answer must both be in place before connect asks for them.
        // The chat answer stays open, so the caller can send pages through the returned stream
        // whenever it likes.
        liveBroadcast();
        fake.enqueueChatHeldOpen();
        awaitTask(connector->connect());
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(fake.server.waitForEventStream());
        return fake.server.lastEventStream();
    }
};

TEST_F(YouTubeConnectorTest, ConnectWithoutALinkReportsAnErrorAndAsksForNoBroadcasts)
{
    awaitTask(connector->connect());
    EXPECT_EQ(status(), PlatformConnectionStatus::error);
    EXPECT_EQ(lastError(), QStringLiteral("Link YouTube before connecting."));
    // The missing link has to be noticed before the broadcast list is requested, so the server
    // must have seen no such request at all.
    EXPECT_EQ(fake.server.requestCount("GET", FakeYouTubeApi::path(QStringLiteral("broadcasts"))), 0);
}

TEST_F(YouTubeConnectorTest, ALiveBroadcastConnectsEmitsStreamOnlineOnceAndStreamsItsChat)
{
    FakeEventStream *chat = connectLive();
    EXPECT_EQ(status(), PlatformConnectionStatus::connected);
    EXPECT_EQ(connector->connection().liveSessionId(), QStringLiteral("b1"));
    EXPECT_EQ(connector->connection().viewerCount(), 40);
    EXPECT_EQ(connector->connection().accountName(), QStringLiteral("Streamer"));
    EXPECT_FALSE(connector->connection().lastError().has_value());
    // The event id is made of a fixed prefix, the event type and the broadcast id, so the same
    // broadcast going online twice would give the same id twice.
    EXPECT_EQ(eventIds(), QStringList{QStringLiteral("youtube-lifecycle:streamOnline:b1")});

    // The false leaves the JSON array of pages unclosed, which is why the next write starts with a
    // comma: the two writes together form one growing array, and each page must be handled before
    // the array ends.
    chat->sendRaw(FakeYouTubeApi::body({FakeYouTubeApi::page({FakeYouTubeApi::textMessage("m1", "hi")}, "t1")}, false));
    chat->sendRaw("," + dumpJsonBytes(FakeYouTubeApi::page({FakeYouTubeApi::textMessage("m2", "yo")}, "t2")));
    // Three events: the streamOnline event from connecting, then m1 and m2. That is also why the
    // checks below skip the first id.
    ASSERT_TRUE(waitUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(eventIds().mid(1), (QStringList{"m1", "m2"}));
    EXPECT_EQ(events[1].platformLiveSessionId(), QStringLiteral("b1"));
    // Token writes run in the background, so they are flushed before the table is read. After two
    // pages only t1 is stored: a page's token is written once a later page has arrived, so t2 is
    // still held back.
    awaitTask(cursors->flush());
    EXPECT_EQ(storedTokens(), QStringList{QStringLiteral("t1")});

    clock.advance(60s); // the viewer poll while live: no second online event
    waitUntil([&] { return fake.server.requestCount("GET", FakeYouTubeApi::path(QStringLiteral("broadcast-state"))) >= 2; });
    EXPECT_EQ(eventIds().count(QStringLiteral("youtube-lifecycle:streamOnline:b1")), 1);
}

TEST_F(YouTubeConnectorTest, TwoBroadcastsAskForAChoiceThenTheChosenOneIsAttached)
{
    fake.setLinked();
    const QString soon = (clock.now() + std::chrono::hours(2)).toIso8601();
    // The second broadcast lies two hours ahead but already has a chat id, so its chat can be
    // opened before it goes live.
    Json upcoming{{"id", "b2"}, {"liveChatId", "chat-2"}, {"lifeCycleStatus", "ready"}, {"scheduledStartTime", soon}};
    fake.setBroadcasts(Json::array({FakeYouTubeApi::liveBroadcast("b1", "chat-1", clock.now().toIso8601()), upcoming}));
    fake.setBroadcastState(Json{{"id", "b2"}, {"lifeCycleStatus", "ready"}, {"liveChatId", "chat-2"}});
    awaitTask(connector->connect());
    EXPECT_EQ(status(), PlatformConnectionStatus::ready);
    EXPECT_EQ(lastError(), QStringLiteral("Multiple YouTube broadcasts found. Choose one in YouTube details."));
    EXPECT_TRUE(connector->needsBroadcastSelection());
    EXPECT_FALSE(connector->connection().liveSessionId().has_value());

    // An id that is not in the list must not be taken as a choice: the connector stays ready and
    // still has no session.
    awaitTask(connector->selectBroadcast(QStringLiteral("missing")));
    EXPECT_EQ(status(), PlatformConnectionStatus::ready);

    awaitTask(connector->selectBroadcast(QStringLiteral("b2")));
    EXPECT_EQ(status(), PlatformConnectionStatus::waitingForStream);
    EXPECT_EQ(connector->connection().liveSessionId(), QStringLiteral("b2"));
    EXPECT_EQ(connector->selectedBroadcastId(), QStringLiteral("b2"));
    // The chat opens although the broadcast is only ready and the status is waitingForStream;
    // having a chat id is enough.
    EXPECT_TRUE(waitUntil([&] { return fake.chatRequests().size() == 1; }));
    EXPECT_EQ(fake.chatRequests()[0].query.queryItemValue(QStringLiteral("liveChatId")), QStringLiteral("chat-2"));

    awaitTask(connector->connect()); // the choice stays
    EXPECT_EQ(connector->connection().liveSessionId(), QStringLiteral("b2"));
    EXPECT_FALSE(connector->needsBroadcastSelection());
}

// Follows one failure through the whole retry schedule. The first chat request and three retries
// all get 503, which makes four requests before the connector stops trying and offers a manual
// retry.
TEST_F(YouTubeConnectorTest, ServerErrorsReconnectAfter5And15And30SecondsThenGiveUp)
{
    liveBroadcast();
    fake.enqueueChatError(503, Json{{"message", "down"}});
    awaitTask(connector->connect());
    const QString message =
        QStringLiteral("YouTube is temporarily unavailable (503). Lumora will retry the live chat connection.");
    ASSERT_TRUE(waitUntil([&] { return status() == PlatformConnectionStatus::reconnecting; }))
        << toName(status()).toStdString() << " " << lastError().toStdString() << " " << problems.join(",").toStdString();
    EXPECT_EQ(lastError(), message);
    // While a reconnect is pending the viewer poll is off, so the reconnect timer alone decides
    // when the server is asked again.
    EXPECT_TRUE(connector->scheduler().isReconnectPending());
    EXPECT_FALSE(connector->scheduler().isViewerPolling());

    // Each round stops 1 ms short of the delay to show that nothing is sent early, then lets the
    // last millisecond fire the timer. For the 15 s round that is 14,999 ms with no request, then
    // one.
    for (const auto delay : {5s, 15s, 30s}) {
        const int before = int(fake.chatRequests().size());
        // The next failure is queued before the clock moves, since the retry asks for its answer
        // as soon as its timer fires.
        fake.enqueueChatError(503, Json{{"message", "down"}});
        clock.advance(delay - 1ms);
        EXPECT_EQ(fake.chatRequests().size(), before);
        clock.advance(1ms);
        // The request alone is not enough to wait for. The next delay starts only once the failure
        // has been handled, so advancing the clock sooner would miss a timer not yet armed. After
        // the third retry no timer follows, and the status ends the wait instead.
        ASSERT_TRUE(waitUntil([&] {
            return fake.chatRequests().size() == before + 1
                   && (connector->scheduler().isReconnectPending()
                       || status() == PlatformConnectionStatus::retryAvailable);
        }));
    }
    EXPECT_EQ(status(), PlatformConnectionStatus::retryAvailable);
    EXPECT_EQ(lastError(), message + QStringLiteral(" Automatic reconnect attempts were exhausted."));
    EXPECT_FALSE(connector->scheduler().isReconnectPending());
}

TEST_F(YouTubeConnectorTest, AQuotaErrorStopsEveryRetryAndArmsNoTimer)
{
    liveBroadcast();
    // The reason inside the errors list marks this 403 as a quota failure. Unlike the 503 above,
    // it must not lead to a reconnect.
    fake.enqueueChatError(403, Json{{"error", {{"message", "Quota used"}, {"errors", Json::array({{{"reason", "quotaExceeded"}}})}}}});
    awaitTask(connector->connect());
    ASSERT_TRUE(waitUntil([&] { return status() == PlatformConnectionStatus::retryAvailable; }));
    // The text joins a fixed explanation with the server's own message and, in brackets, the
    // reason.
    EXPECT_EQ(lastError(), QStringLiteral("YouTube API quota is temporarily unavailable. Lumora stopped all YouTube "
                                          "retries to avoid spending more quota. Quota used [quotaExceeded]"));
    EXPECT_FALSE(connector->scheduler().isReconnectPending());
    EXPECT_FALSE(connector->scheduler().isViewerPolling());
    EXPECT_FALSE(connector->scheduler().isSubscriberPolling());
    EXPECT_EQ(clock.pendingTimers(), 0u) << "nothing is left that could ask again";
    // The request count is taken before ten minutes pass, so a poll or retry that survived the
    // quota error would show up as a higher number.
    const int requests = int(fake.server.requests().size());
    clock.advance(10min);
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_EQ(fake.server.requests().size(), requests);
}

TEST_F(YouTubeConnectorTest, APoisonItemIsReportedOnceAndTheChatGoesOn)
{
    FakeEventStream *chat = connectLive();
    Json poison = FakeYouTubeApi::textMessage("bad", "x");
    // An array where a string is expected makes this one item unreadable, while the page around it
    // stays valid JSON.
    poison["authorDetails"]["displayName"] = Json::array();
    chat->sendRaw(FakeYouTubeApi::body({FakeYouTubeApi::page({poison, FakeYouTubeApi::textMessage("m1", "ok")}, "t1"),
                                        FakeYouTubeApi::page({FakeYouTubeApi::textMessage("m2", "ok")}, "t2")},
                                       false));
    // The online event, m1 and m2 make three. The bad item yields one problem and no event, and
    // neither its neighbour in the same page nor the next page is lost.
    ASSERT_TRUE(waitUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(eventIds().mid(1), (QStringList{"m1", "m2"}));
    EXPECT_EQ(problems.size(), 1);
    EXPECT_EQ(status(), PlatformConnectionStatus::connected);
    awaitTask(cursors->flush());
    // The token of the page with the bad item is stored as usual, so a later resume does not get
    // stuck before that page.
    EXPECT_EQ(storedTokens(), QStringList{QStringLiteral("t1")});
}

TEST_F(YouTubeConnectorTest, AnEndedChatRefreshesTheStateAndAnEndedBroadcastEmitsStreamOffline)
{
    FakeEventStream *chat = connectLive();
    // Set before the chat ends, because the end of the chat makes the connector ask for the
    // broadcast's state. The 404 then counts as the broadcast being over, not as a fault to retry.
    fake.setBroadcastStateError(404, Json{{"message", "gone"}});
    chat->sendRaw(FakeYouTubeApi::body({FakeYouTubeApi::page({}, "t9", "2024-01-01T00:00:00Z")}));
    chat->finish();
    ASSERT_TRUE(waitUntil([&] { return status() == PlatformConnectionStatus::ready; }));
    EXPECT_EQ(eventIds().last(), QStringLiteral("youtube-lifecycle:streamOffline:b1"));
    const EventPayloadPtr payload = events.last().payload();
    EXPECT_EQ(payloadAs<GenericEventPayload>(payload)->data()["title"], "YouTube Live");
    // Once the broadcast is over, its session and its place in the list are gone and no reconnect
    // is pending, so the connector is ready for another broadcast.
    EXPECT_FALSE(connector->connection().liveSessionId().has_value());
    EXPECT_TRUE(connector->broadcasts().isEmpty());
    EXPECT_FALSE(connector->scheduler().isReconnectPending());
}

TEST_F(YouTubeConnectorTest, DisconnectKeepsTheAccountNameAndTheStoredTokens)
{
    FakeEventStream *chat = connectLive();
    // Two pages are needed to get one token stored: t1 is written when the page with t2 arrives.
    chat->sendRaw(FakeYouTubeApi::body({FakeYouTubeApi::page({}, "t1"), FakeYouTubeApi::page({}, "t2")}, false));
    ASSERT_TRUE(waitUntil([&] { return connector->liveChatId().has_value() && !storedTokens().isEmpty(); }));
    awaitTask(connector->disconnect());
    EXPECT_EQ(status(), PlatformConnectionStatus::disconnected);
    EXPECT_EQ(connector->connection().accountName(), QStringLiteral("Streamer"));
    EXPECT_FALSE(connector->isChatListening());
    // Disconnecting neither deletes the stored token nor writes the held-back t2, so the table
    // still has t1.
    EXPECT_EQ(storedTokens(), QStringList{QStringLiteral("t1")});
}

TEST_F(YouTubeConnectorTest, DisposedWhileTheChatOpensItTouchesNothingAfterwards)
{
    liveBroadcast();
    // The server receives the chat request but keeps its answer back, which freezes the connector
    // in the middle of opening the chat.
    fake.server.enqueue("GET", FakeYouTubeApi::chatPath, FakeResponse::eventStream().heldBack());
    awaitTask(connector->connect());
    ASSERT_TRUE(waitUntil([&] { return fake.server.heldCount() == 1; }));
    // Counted before dispose, so dispose itself must not report a connection change either.
    const qsizetype before = connections.size();
    awaitTask(connector->dispose());
    disposed = true;
    connector.reset();
    // The answer is let go only after the connector has been destroyed; a callback still tied to
    // it would run on a dead object here.
    fake.server.releaseHeld();
    // The released answer finds its connection closed from this side.
    ASSERT_TRUE(waitUntil([&] {
        const FakeEventStream *stream = fake.server.lastEventStream();
        return stream == nullptr || !stream->isOpen();
    }));
    // Five minutes are longer than the poll and reconnect delays used in these tests, so a
    // forgotten timer would fire now.
    clock.advance(5min);
    EXPECT_EQ(connections.size(), before);
}

TEST_F(YouTubeConnectorTest, AFailedTokenWriteIsReportedAndLaterWritesStillWork)
{
    FakeEventStream *chat = connectLive();
    // The trigger aborts only the insert of t1 and lets other tokens through, which gives exactly
    // one failing write.
    awaitTask(database->execute(QStringLiteral(
        "CREATE TRIGGER refuse_t1 BEFORE INSERT ON connector_cursors WHEN NEW.cursor_value = 't1' "
        "BEGIN SELECT RAISE(ABORT, 'disk says no'); END")));
    // The second page causes the write of t1, which fails, and the third causes the write of t2,
    // which works. t3 is the newest and stays unwritten.
    chat->sendRaw(FakeYouTubeApi::body({FakeYouTubeApi::page({}, "t1"), FakeYouTubeApi::page({}, "t2"),
                                        FakeYouTubeApi::page({}, "t3")},
                                       false));
    ASSERT_TRUE(waitUntil([&] { return !problems.isEmpty(); }));
    awaitTask(cursors->flush());
    EXPECT_EQ(storedTokens(), QStringList{QStringLiteral("t2")});
    EXPECT_EQ(problems.size(), 1);
    awaitTask(connector->dispose());
    disposed = true;
}

TEST_F(YouTubeConnectorTest, AnUpcomingBroadcastWaitsThenGoesLiveOnceAndANewChatIdStartsTheChat)
{
    fake.setLinked();
    const QString soon = (clock.now() + 10min).toIso8601();
    // This broadcast has no chat id yet, so connecting can only wait: no chat request goes out,
    // and the viewer poll has to discover the change.
    fake.setBroadcasts(Json::array({Json{{"id", "b1"}, {"lifeCycleStatus", "ready"}, {"scheduledStartTime", soon}}}));
    fake.setBroadcastState(Json{{"id", "b1"}, {"lifeCycleStatus", "ready"}});
    awaitTask(connector->connect());
    EXPECT_EQ(status(), PlatformConnectionStatus::waitingForStream);
    EXPECT_EQ(lastError(), YouTubeBackgroundPollingCoordinator::liveChatUnavailableText);
    EXPECT_TRUE(fake.chatRequests().isEmpty());
    EXPECT_TRUE(connector->scheduler().isViewerPolling());

    const QString started = clock.now().toIso8601();
    // The same broadcast is now live and has a chat id. The next poll must pick up both, opening
    // the chat and reporting the stream online once.
    fake.setBroadcastState(Json{{"id", "b1"}, {"lifeCycleStatus", "live"}, {"actualStartTime", started},
                                {"liveChatId", "chat-9"}});
    clock.advance(30s); // the waiting poll
    // The status and the chat request are waited for together, because the next line reads the
    // first request and would fail on an empty list.
    ASSERT_TRUE(waitUntil([&] { return status() == PlatformConnectionStatus::connected && !fake.chatRequests().isEmpty(); }));
    EXPECT_EQ(fake.chatRequests()[0].query.queryItemValue(QStringLiteral("liveChatId")), QStringLiteral("chat-9"));
    EXPECT_EQ(eventIds(), QStringList{QStringLiteral("youtube-lifecycle:streamOnline:b1")});
}

TEST_F(YouTubeConnectorTest, NewSubscribersBecomeFollowEventsAfterTheBaseline)
{
    // Subscribers present at connect time form the baseline and give no events, so this list must
    // be set before connecting.
    fake.setSubscribers(Json::array({Json{{"subscriptionId", "s0"}, {"channelId", "UC0"}}}));
    connectLive();
    // The list runs from newest to oldest, while events come out oldest first: s2, s1, s0 gives s1
    // and then s2. s0 belongs to the baseline and is left out.
    fake.setSubscribers(Json::array({Json{{"subscriptionId", "s2"}, {"channelId", "UC2"}, {"displayName", "Two"}},
                                     Json{{"subscriptionId", "s1"}, {"channelId", "UC1"}},
                                     Json{{"subscriptionId", "s0"}, {"channelId", "UC0"}}}));
    clock.advance(120s);
    ASSERT_TRUE(waitUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(eventIds().mid(1), (QStringList{"youtube-subscription:s1", "youtube-subscription:s2"}));
    EXPECT_EQ(events[1].type(), UnifiedEventType::follow);
    EXPECT_EQ(events[2].user().displayName(), QStringLiteral("Two"));
    EXPECT_EQ(events[2].platformLiveSessionId(), QStringLiteral("b1"));
    EXPECT_EQ(events[2].metadata()["youtubeSubscriberSource"], "myRecentSubscribers");
}

TEST_F(YouTubeConnectorTest, AnInvalidPageTokenDropsTheStoredTokenAndTheRetryStartsFresh)
{
    FakeEventStream *chat = connectLive();
    // After these two pages t1 is in the table and t2 is held in memory, so both places have a
    // token to drop.
    chat->sendRaw(FakeYouTubeApi::body({FakeYouTubeApi::page({}, "t1"), FakeYouTubeApi::page({}, "t2")}, false));
    ASSERT_TRUE(waitUntil([&] { return !storedTokens().isEmpty(); }));
    // The queue order matters: the reopened request takes the 400, and the retry after it takes
    // the stream that stays open.
    fake.enqueueChatError(400, Json{{"error", {{"message", "Bad token"}, {"errors", Json::array({{{"reason", "pageTokenInvalid"}}})}}}});
    fake.enqueueChatHeldOpen();
    chat->finish(); // the body ends: reopened with t2, which is refused
    // The diagnostic entry shows that the connector has noticed the end of the body. Moving the
    // clock before that could pass the moment at which the reopen is due.
    ASSERT_TRUE(waitUntil([&] { return diagnosticEvents().contains(QStringLiteral("client_chat_eof")); }));
    clock.advance(500ms);
    clock.advance(2000ms);
    ASSERT_TRUE(waitUntil([&] { return status() == PlatformConnectionStatus::reconnecting; }));
    EXPECT_TRUE(lastError().startsWith(QStringLiteral("YouTube live chat transport failed: Bad token")));
    EXPECT_TRUE(storedTokens().isEmpty());
    // The refused token leads to an ordinary reconnect, whose first delay is 5 s.
    clock.advance(5s);
    // The three requests are the first connection, the reopen with t2 and this retry. The last
    // must carry no token, or it would be refused again.
    ASSERT_TRUE(waitUntil([&] { return fake.chatRequests().size() == 3; }));
    EXPECT_FALSE(fake.chatRequests()[2].query.hasQueryItem(QStringLiteral("pageToken")));
    ASSERT_TRUE(waitUntil([&] { return status() == PlatformConnectionStatus::connected; }));
    EXPECT_FALSE(connector->scheduler().isReconnectPending());
}

TEST_F(YouTubeConnectorTest, LinkingOpensTheBrowserAndUnlinkingForgetsEveryStoredToken)
{
    fake.server.route("POST", FakeYouTubeApi::path(QStringLiteral("oauth/start")),
                      FakeResponse::json(200, Json{{"authorizationUrl", "https://accounts.test/auth"}}));
    // The task is kept and not awaited at once, since linking cannot finish until the server
    // reports a linked channel and the clock has moved.
    auto linking = connector->link();
    ASSERT_TRUE(waitUntil([&] { return !browser.opened.isEmpty(); }));
    EXPECT_TRUE(connector->isLinking());
    // Plays the part of the user finishing in the browser: the server now reports the channel, and
    // the clock step lets the waiting link see it.
    fake.setLinked(QStringLiteral("UCnew"), QStringLiteral("New name"));
    clock.advance(500ms);
    awaitTask(std::move(linking));
    EXPECT_FALSE(connector->isLinking());
    EXPECT_EQ(status(), PlatformConnectionStatus::ready);
    EXPECT_EQ(connector->connection().accountName(), QStringLiteral("New name"));

    FakeEventStream *chat = connectLive();
    chat->sendRaw(FakeYouTubeApi::body({FakeYouTubeApi::page({}, "t1"), FakeYouTubeApi::page({}, "t2")}, false));
    ASSERT_TRUE(waitUntil([&] { return !storedTokens().isEmpty(); }));
    fake.server.route("DELETE", FakeYouTubeApi::path(QStringLiteral("link")), FakeResponse::empty(204));
    awaitTask(connector->unlink());
    EXPECT_EQ(status(), PlatformConnectionStatus::unlinked);
    EXPECT_FALSE(connector->connection().accountName().has_value());
    EXPECT_TRUE(storedTokens().isEmpty());
    EXPECT_FALSE(connector->linkState().linked);
}

// A link started while connected, or while a retry is offered, disconnects
// first; cancelled, it leaves the channel it had linked and ready, not offline.
TEST_F(YouTubeConnectorTest, ACancelledLinkLeavesTheLinkedChannelReady)
{
    fake.server.route("POST", FakeYouTubeApi::path(QStringLiteral("oauth/start")),
                      FakeResponse::json(200, Json{{"authorizationUrl", "https://accounts.test/auth"}}));
    // Both rounds use the same connector, so the second starts from the ready state the first one
    // left behind.
    for (const bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "connected" : "retry available");
        if (connected) {
            connectLive();
            ASSERT_EQ(status(), PlatformConnectionStatus::connected);
        } else {
            // A 503 on the broadcast list makes connect fail before a chat is opened, which leads
            // straight to retryAvailable.
            fake.server.route("GET", FakeYouTubeApi::path(QStringLiteral("broadcasts")),
                              FakeResponse::json(503, Json{{"error", {{"message", "Service Unavailable"}}}}));
            awaitTask(connector->connect());
            ASSERT_EQ(status(), PlatformConnectionStatus::retryAvailable);
        }
        // Without this the second round would find the address opened in the first and stop
        // waiting before its own link had begun.
        browser.opened.clear();
        auto linking = connector->link();
        ASSERT_TRUE(waitUntil([&] { return !browser.opened.isEmpty(); }));
        EXPECT_EQ(status(), PlatformConnectionStatus::disconnected) << "a link stops the live transport first";
        connector->cancelLink();
        clock.advance(500ms);
        awaitTask(std::move(linking));
        EXPECT_FALSE(connector->isLinking());
        EXPECT_EQ(status(), PlatformConnectionStatus::ready);
        // Cancelling is not an error, and the earlier channel's name and id must survive it.
        EXPECT_FALSE(connector->connection().lastError().has_value());
        EXPECT_EQ(connector->connection().accountName(), QStringLiteral("Streamer"));
        EXPECT_EQ(connector->linkState().youtubeChannelId, QStringLiteral("UCstreamer"));
    }
}

TEST_F(YouTubeConnectorTest, DisposeStopsTheChatOnceAndDropsWhatArrivesAfterwards)
{
    FakeEventStream *chat = connectLive();
    const qsizetype emitted = events.size();
    awaitTask(connector->dispose());
    // The second call checks that disposing again is harmless.
    awaitTask(connector->dispose());
    disposed = true;
    EXPECT_FALSE(connector->isChatListening());
    // Taken after dispose, unlike the event count, so only changes caused by the late page or a
    // leftover timer would count.
    const qsizetype changes = connections.size();
    chat->sendRaw(FakeYouTubeApi::body({FakeYouTubeApi::page({FakeYouTubeApi::textMessage("late", "x")}, "t1")}, false));
    clock.advance(5min);
    // The chat's connection is closed from this side: nothing more can come in.
    ASSERT_TRUE(waitUntil([&] { return !chat->isOpen(); }));
    EXPECT_EQ(events.size(), emitted);
    EXPECT_EQ(connections.size(), changes);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

} // namespace
