/*
 * Runs the chat transport, and the event pump on top of it, against a fake server that plays
 * scripted response bodies. A test queues its bodies first, then subscribes, and the callbacks
 * record batches, errors and completion in the fixture. Pauses between connections run on the
 * virtual clock, so a test has to wait until the timer is pending before it advances the clock;
 * advancing earlier would leave the timer waiting. Bodies held open let a test decide when each
 * page arrives.
 */
#include "youtube_test_support.h"

#include "core/common/lumora_exception.h"
#include "features/youtube/data/youtube_api_exception.h"
#include "features/youtube/data/youtube_live_chat_event_pump.h"
#include "features/youtube/data/youtube_live_chat_transport.h"

#include <QLoggingCategory>

#include <random>

namespace {

using namespace std::chrono_literals;

class YouTubeLiveChatTransportTest : public YouTubeApiFixture {
protected:
    // Answers chat requests that no test has scripted. A connection too many then shows up as an
    // error with the text "unexpected" instead of hanging.
    YouTubeLiveChatTransportTest() { fake.setChatFallback(FakeResponse::json(500, Json{{"message", "unexpected"}})); }

    // Subscribes with callbacks that record into the fixture. Bodies must be queued before this
    // call, or the first request gets the fallback answer. A second call replaces the earlier
    // subscription.
    void start(std::optional<QString> token = std::nullopt)
    {
        YouTubeLiveChatBatchListener listener;
        listener.onBatch = [this](const YouTubeLiveChatBatch &batch) { batches.append(batch); };
        listener.onError = [this](const std::exception_ptr &error) { errors.append(exceptionText(error)); };
        listener.onDone = [this] { ++done; };
        subscription = transport.batches(QStringLiteral("chat-1"), token, listener);
    }
    // True on failure as well as on normal completion, so a test that fails early does not sit out
    // the timeout. Callers check afterwards which of the two it was.
    bool ended() { return waitUntil([this] { return !errors.isEmpty() || done > 0; }); }
    // A page without a token appears as "-", which keeps its place in the list visible.
    QStringList tokens() const
    {
        QStringList list;
        for (const auto &batch : batches)
            list.append(batch.nextPageToken.value_or(QStringLiteral("-")));
        return list;
    }

    YouTubeLiveChatTransport transport{api, clock, diagnostics};
    // Declared after the transport that creates it, so it is destroyed before the transport.
    std::unique_ptr<YouTubeLiveChatSubscription> subscription;
    QList<YouTubeLiveChatBatch> batches;
    QStringList errors;
    int done = 0;
};

TEST_F(YouTubeLiveChatTransportTest, ReopensWithTheNewestTokenAfterEachBodyUntilTheChatGoesOffline)
{
    // The fixed seed makes the random cuts the same on each run, so a failure can be repeated.
    std::mt19937 random(15);
    // The middle page has no token. It must not wipe out "t1" or count as a token itself; the
    // request that follows has to use "t2".
    const QByteArray first = FakeYouTubeApi::body({FakeYouTubeApi::page({FakeYouTubeApi::textMessage("a", "one")}, "t1"),
                                                   FakeYouTubeApi::page({}, std::nullopt),
                                                   FakeYouTubeApi::page({FakeYouTubeApi::textMessage("b", "two")}, "t2")});
    fake.enqueueChatChunks(FakeYouTubeApi::cutRandomly(first, random));
    // The time on the first page marks the chat as over. The page with "t4" after it must not be
    // delivered.
    fake.enqueueChatChunks({FakeYouTubeApi::body({FakeYouTubeApi::page({}, "t3", "2024-01-01T00:00:00Z"),
                                                  FakeYouTubeApi::page({}, "t4")})});
    start(QStringLiteral("t0"));
    // The reopening timer exists only once the first body has been read to its end.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() > 0; }));
    EXPECT_EQ(tokens(), (QStringList{"t1", "-", "t2"}));
    EXPECT_TRUE(subscription->isWaitingToReopen());
    clock.advance(2500ms); // a short body: 500 ms more than the 2 s pause
    ASSERT_TRUE(ended());
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(subscription->isWaitingToReopen());
    EXPECT_EQ(tokens(), (QStringList{"t1", "-", "t2", "t3"}));
    const auto requests = fake.chatRequests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].query.queryItemValue(QStringLiteral("pageToken")), QStringLiteral("t0"));
    // Reopening uses the newest token received, not the "t0" the stream was started with.
    EXPECT_EQ(requests[1].query.queryItemValue(QStringLiteral("pageToken")), QStringLiteral("t2"));
    // The second opening is followed by neither an end-of-body nor a rollover entry, because the
    // chat ended inside that body.
    EXPECT_EQ(diagnosticEvents().filter(QStringLiteral("client_chat")),
              (QStringList{"client_chat_open", "client_chat_eof", "client_chat_rollover", "client_chat_open"}));
}

// Qt takes a plain function as message handler, which can't capture anything, so the list is
// reached through this pointer. While it is null, nothing is collected.
QStringList *printedTimingLines = nullptr;

// Swallows other messages too while it is installed, so they are not printed during that time.
void capturePrintedTimingLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (printedTimingLines && message.startsWith(QStringLiteral("[YouTubeChatTiming]")))
        printedTimingLines->append(message);
}

// The timing line is a developer's: at the default log level it is not
// written; asked for, the first batch of a call writes it.
TEST_F(YouTubeLiveChatTransportTest, TheTimingLineIsWrittenOnlyWhenItsDebugLevelIsAskedFor)
{
    // The pointer below refers to this local list, so it must be set back to null before the test
    // returns.
    QStringList printed;
    printedTimingLines = &printed;
    const QtMessageHandler previous = qInstallMessageHandler(capturePrintedTimingLine);
    // Returns its result rather than asserting. A failed ASSERT would leave the test at once, with
    // the handler, the filter rule and the pointer still in place for the tests that follow.
    const auto readOneBody = [&] {
        // The wait below counts to 2, so batches from the earlier run have to go first.
        batches.clear();
        // The second page ends the chat, so no reopening timer is left over from this run.
        fake.enqueueChatChunks({FakeYouTubeApi::body({FakeYouTubeApi::page({FakeYouTubeApi::textMessage("a", "one")}, "t1"),
                                                      FakeYouTubeApi::page({}, "t2", "2024-01-01T00:00:00Z")})});
        start();
        return waitUntil([&] { return batches.size() == 2; });
    };
    const bool readQuietly = readOneBody();
    // A copy made before the rule changes, so lines from the second run can't get into it.
    const QStringList quiet = printed;
    QLoggingCategory::setFilterRules(QStringLiteral("lumora.youtube.timing.debug=true"));
    const bool readAskedFor = readOneBody();
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    printedTimingLines = nullptr;

    // Checked only now that the logging state has been put back.
    ASSERT_TRUE(readQuietly);
    ASSERT_TRUE(readAskedFor);
    EXPECT_TRUE(quiet.isEmpty()) << quiet.join(QLatin1Char('\n')).toStdString();
    // Two batches were read but a single line is expected: the first batch of a call writes it,
    // the second does not.
    ASSERT_EQ(printed.size(), 1) << printed.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(printed.first().startsWith(QStringLiteral("[YouTubeChatTiming] clientBatch=1 items=1 ")));
}

// "[]" is valid JSON but holds no page. The start token alone does not make the response
// resumable, otherwise the transport could ask for "t0" over and over. The lifetime is 0 ms
// because the virtual clock never moved.
TEST_F(YouTubeLiveChatTransportTest, ABodyWithoutAPageFailsEvenWithAStartToken)
{
    fake.enqueueChatChunks({"[]"});
    start(QStringLiteral("t0"));
    ASSERT_TRUE(ended());
    EXPECT_EQ(errors, QStringList{QStringLiteral(
                          "Bad state: YouTube streamList closed without a resumable response (lifetime: 0 ms).")});
}

// These bodies count as short because the clock stands still while they are open. Each gives a
// valid token, so it is their short life and not missing data that ends the stream.
TEST_F(YouTubeLiveChatTransportTest, ThreeShortBodiesInARowRefuseATightLoop)
{
    for (int i = 0; i < 3; ++i)
        fake.enqueueChatChunks({FakeYouTubeApi::body({FakeYouTubeApi::page({}, QStringLiteral("t%1").arg(i))})});
    start();
    // Two pauses for three bodies: the third short one raises the error instead of starting
    // another timer, and the request count of 3 confirms it.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() > 0; }));
        clock.advance(2500ms);
    }
    ASSERT_TRUE(ended());
    EXPECT_EQ(errors, QStringList{QStringLiteral("Bad state: YouTube streamList repeatedly closed immediately; refusing "
                                                 "a tight reconnect loop.")});
    EXPECT_EQ(fake.chatRequests().size(), 3);
}

// Two short bodies, one long, then two short again. If the long one did not reset the count, "u0"
// would be the third short body and "u1" would never be requested.
TEST_F(YouTubeLiveChatTransportTest, ALongBodyResetsTheShortCount)
{
    for (int i = 0; i < 2; ++i)
        fake.enqueueChatChunks({FakeYouTubeApi::body({FakeYouTubeApi::page({}, QStringLiteral("s%1").arg(i))})});
    fake.enqueueChatHeldOpen();
    for (int i = 0; i < 2; ++i)
        fake.enqueueChatChunks({FakeYouTubeApi::body({FakeYouTubeApi::page({}, QStringLiteral("u%1").arg(i))})});
    start();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() > 0; }));
        clock.advance(2500ms);
    }
    ASSERT_TRUE(fake.server.waitForEventStream());
    FakeEventStream *held = fake.server.lastEventStream();
    // The second argument leaves the array open. The closing bracket is sent further down, after
    // the clock has moved.
    held->sendRaw(FakeYouTubeApi::body({FakeYouTubeApi::page({}, "long")}, false));
    ASSERT_TRUE(waitUntil([&] { return batches.size() == 3; }));
    clock.advance(1500ms); // the body lives longer than a second
    held->sendRaw("]");
    held->finish();
    ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() > 0; }));
    // After a long body the 2 s pause is enough, without the extra 500 ms that short bodies need.
    clock.advance(2000ms);
    for (int i = 0; i < 2; ++i) {
        // Also stops on an error, so a refused connection ends the wait at once rather than by
        // timeout.
        ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() > 0 || !errors.isEmpty(); }));
        clock.advance(2500ms);
    }
    // After "u1" the last advance opens a sixth connection, for which nothing is queued. Its
    // fallback error may or may not have arrived yet, so both outcomes are allowed, but a refusal
    // for looping is not.
    EXPECT_TRUE(errors.isEmpty() || errors.first().contains(QStringLiteral("unexpected")));
    EXPECT_EQ(tokens(), (QStringList{"s0", "s1", "long", "u0", "u1"}));
}

// One way for a body to break. The script queues the broken answer on the fake server, and error
// is a part of the expected message, not the whole of it.
struct BrokenBodyCase {
    const char *name;
    std::function<void(FakeYouTubeApi &)> script;
    QString error;
    // Pages delivered before the failure; absent when it depends on when the
    // client notices the cut (before or after the head was read).
    std::optional<int> batches = 1;
};

// Adds a parameter to the transport fixture through WithParamInterface, as the base class already
// is a complete test fixture.
class YouTubeBrokenBodies : public YouTubeLiveChatTransportTest,
                            public ::testing::WithParamInterface<BrokenBodyCase> {};

TEST_P(YouTubeBrokenBodies, EndTheBatchStreamWithAnError)
{
    GetParam().script(fake);
    start();
    ASSERT_TRUE(ended());
    // Exactly one error, so the failure must not be reported twice or followed by a failing
    // reconnect.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(GetParam().error)) << errors.first().toStdString();
    if (GetParam().batches) {
        EXPECT_EQ(batches.size(), *GetParam().batches);
    }
}

// Where a count applies it is 1: the page with "t1" is complete and gets delivered before the
// second one fails. A token of the wrong type is therefore an error for the stream and not treated
// as a missing token.
INSTANTIATE_TEST_SUITE_P(
    Bodies, YouTubeBrokenBodies,
    ::testing::Values(
        BrokenBodyCase{"endedMidObject",
                       [](FakeYouTubeApi &fake) {
                           fake.enqueueChatChunks({R"([{"nextPageToken":"t1"},{"items":[{"id":)"});
                       },
                       QStringLiteral("Incomplete YouTube streaming JSON response.")},
        BrokenBodyCase{"connectionCutMidObject",
                       [](FakeYouTubeApi &fake) {
                           fake.enqueueChatCutAfter(R"([{"nextPageToken":"t1"},{"items":[{"id":"x"}]}])", 30);
                       },
                       QString(), std::nullopt},
        BrokenBodyCase{"mistypedToken",
                       [](FakeYouTubeApi &fake) {
                           fake.enqueueChatChunks({R"([{"nextPageToken":"t1"},{"nextPageToken":5}])"});
                       },
                       QStringLiteral("nextPageToken")}),
    [](const ::testing::TestParamInfo<BrokenBodyCase> &row) { return std::string(row.param.name); });

// A refused request reaches the listener as the service's own message, and the diagnostic log
// names the exception type in its last line.
TEST_F(YouTubeLiveChatTransportTest, AnOpeningErrorEndsTheStreamWithTheApiException)
{
    fake.enqueueChatError(503, Json{{"message", "Service unavailable"}});
    start();
    ASSERT_TRUE(ended());
    EXPECT_EQ(errors, QStringList{QStringLiteral("Service unavailable")});
    const QList<Json> lines = diagnosticLines();
    EXPECT_EQ(lines.last()["event"], "client_chat_open_error");
    EXPECT_EQ(lines.last()["errorType"], "YouTubeApiException");
}

TEST_F(YouTubeLiveChatTransportTest, CancellingAHeldBodyStopsEveryCallback)
{
    fake.enqueueChatHeldOpen();
    start();
    ASSERT_TRUE(fake.server.waitForEventStream());
    FakeEventStream *held = fake.server.lastEventStream();
    // Sends one complete page but leaves the body open, so the cancel below happens in the middle
    // of a running response.
    held->sendRaw(R"([{"nextPageToken":"t1"})");
    ASSERT_TRUE(waitUntil([&] { return batches.size() == 1; }));
    subscription->cancel();
    // Cancelling drops the connection from this side: what the service sends now goes nowhere.
    ASSERT_TRUE(waitUntil([&] { return !held->isOpen(); }));
    // Another page and the end of the body would each cause a callback on a live subscription.
    // After cancel() neither may, and onDone must stay silent too, since cancelling is not
    // completion.
    held->sendRaw(R"(,{"nextPageToken":"t2"}])");
    held->finish();
    EXPECT_EQ(batches.size(), 1);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(done, 0);
}

TEST_F(YouTubeLiveChatTransportTest, AnOversizedPageIsReportedAndThePagesAroundItGoOn)
{
    // Uses its own transport with a limit of 256 bytes per page instead of the fixture's.
    YouTubeLiveChatTransport small{api, clock, diagnostics, 256};
    QStringList problems;
    YouTubeLiveChatBatchListener listener;
    listener.onBatch = [this](const YouTubeLiveChatBatch &batch) { batches.append(batch); };
    listener.onProblem = [&](const std::exception_ptr &error) { problems.append(exceptionText(error)); };
    fake.enqueueChatHeldOpen();
    subscription = small.batches(QStringLiteral("chat-1"), std::nullopt, listener);
    ASSERT_TRUE(fake.server.waitForEventStream());
    FakeEventStream *held = fake.server.lastEventStream();
    // The page with the token "huge" starts here and grows by 10 × 100 bytes, well past the limit
    // of 256. It ends together with the arrival of "t2".
    held->sendRaw(R"([{"nextPageToken":"t1"},{"nextPageToken":"huge","pad":")");
    for (int i = 0; i < 10; ++i)
        held->sendRaw(QByteArray(100, 'x'));
    held->sendRaw(R"("},{"nextPageToken":"t2"})");
    ASSERT_TRUE(waitUntil([&] { return batches.size() == 2; }))
        << tokens().join(",").toStdString() << " problems " << problems.join("|").toStdString() << " errors "
        << errors.join("|").toStdString();
    // The dropped page's token never shows up, and the loss goes to onProblem without ending the
    // stream.
    EXPECT_EQ(tokens(), (QStringList{"t1", "t2"}));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().contains(QStringLiteral("was dropped"))) << problems.first().toStdString();
}

// Puts the pump on the fixture's transport. The normalizer is built without a resolver here, as
// these tests look at no images.
class YouTubeLiveChatPumpTest : public YouTubeLiveChatTransportTest {
protected:
    YouTubeEventNormalizer normalizer{clock};
    YouTubeLiveChatEventPump pump{transport, normalizer};
};

// Follows two pages through the pump, the first with one bad item and the second with one repeated
// item. A page's token is passed on late, once the page after it has been handled.
TEST_F(YouTubeLiveChatPumpTest, DropsSeenAndPoisonItemsAndHandsOnEachTokenOnceTheNextPageIsHandled)
{
    Json poison = FakeYouTubeApi::textMessage("bad", "x");
    // A number where text belongs makes the normalizer throw. The details are emptied on the next
    // line so that displayMessage is the only text left to read.
    poison["snippet"]["displayMessage"] = 5;
    poison["snippet"]["textMessageDetails"] = Json::object();
    // Held open so that the state between the two pages can be checked before the second is sent.
    fake.enqueueChatHeldOpen();
    QStringList events;
    QStringList pageTokens;
    QStringList problems;
    QList<bool> ended;
    YouTubeLiveChatPumpCallbacks callbacks;
    callbacks.onEvent = [&](const NormalizedPlatformEvent &event) { events.append(*event.platformEventId()); };
    callbacks.onPageToken = [&](const QString &token) { pageTokens.append(token); };
    callbacks.onProblem = [&](const std::exception_ptr &error) { problems.append(exceptionText(error)); };
    callbacks.onChatEnded = [&](bool fromPage) { ended.append(fromPage); };
    YouTubeLiveBroadcast broadcast;
    broadcast.id = QStringLiteral("b1");
    auto listen = pump.listen(broadcast, QStringLiteral("chat-1"), callbacks, QStringLiteral("t0"));
    ASSERT_TRUE(fake.server.waitForEventStream());
    FakeEventStream *held = fake.server.lastEventStream();
    held->sendRaw(FakeYouTubeApi::body({FakeYouTubeApi::page({FakeYouTubeApi::textMessage("a", "1"), poison,
                                                               FakeYouTubeApi::textMessage("b", "2")},
                                                              "t1")},
                                       false));
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    // Only the start token so far: "t1" is held back although the events of its page are out.
    // Someone resuming from the last token passed on would get that page again rather than miss
    // part of it.
    EXPECT_EQ(pageTokens, QStringList{"t0"});
    // The bad item between "a" and "b" costs one problem report and nothing else; "b" after it
    // still arrived.
    EXPECT_EQ(problems.size(), 1);
    // The leading comma continues the array left open above. Item "b" comes again and must be
    // dropped, and the time on this page ends the chat.
    held->sendRaw("," + dumpJsonBytes(FakeYouTubeApi::page({FakeYouTubeApi::textMessage("b", "2"),
                                                            FakeYouTubeApi::textMessage("c", "3")},
                                                           "t2", "2024-01-01T00:00:00Z")));
    ASSERT_TRUE(waitUntil([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(events, (QStringList{"a", "b", "c"}));
    // "t2" is never passed on, because no page follows the last one.
    EXPECT_EQ(pageTokens, (QStringList{"t0", "t1"}));
    // True tells the receiver that a page announced the end of the chat, and the list shows that
    // it is told once.
    EXPECT_EQ(ended, QList<bool>{true});
}

} // namespace
