/*
 * Drives the platform runtime controllers through real connectors that talk to fake local servers,
 * and checks the text built from Kick chat diagnostics. The controller tests share a fixture whose
 * rig holds controllers, fake APIs and recorded errors. A typical test prepares a fake answer,
 * starts an action as a coroutine, then reads the busy state, the count of changed signals and
 * rig.actionErrors. Held-back answers and the virtual clock keep an action in flight while a test
 * looks at it. The report suites further down need no rig: they pass JSON straight to the
 * diagnostics functions and compare lines or expect FormatException.
 */
#include "app/runtime/kick_chat_diagnostics.h"
#include "features/kick/application/kick_platform_connector.h"
#include "features/tiktok/application/tiktok_platform_connector.h"
#include "features/twitch/application/twitch_platform_connector.h"
#include "platform_runtime_rig.h"
#include "support/await_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a fresh fixture for each test, so recorded errors, queued answers and link
// state never carry over from one test to the next.
class PlatformRuntimeTest : public ::testing::Test {
protected:
    // Must stay above rig: members are built in declaration order and destroyed in reverse, and
    // the rig keeps a reference to this clock for its whole life.
    VirtualClock clock;
    PlatformRuntimeRig rig{clock};

    static QString kickPath(const char *route) { return FakeKickApi::path(QString::fromLatin1(route)); }
};

// The busy pattern, seen through the Kick wrapper: one action at a time, two
// notifications per action, a request during one is dropped without effect.
TEST_F(PlatformRuntimeTest, SecondRequestWhileBusyIsDroppedAndCompletesAtOnce)
{
    KickRuntimeController &kick = *rig.kickRuntime;
    QSignalSpy changes(&kick, &PlatformRuntimeController::changed);
    // The held answer keeps refresh() suspended until releaseHeld(), which gives the test a stable
    // window in which the wrapper is busy.
    rig.kickApi.server.enqueue("GET", kickPath("status"),
                               FakeResponse::json(200, FakeKickApi::linkedStatus()).heldBack());

    QCoro::Task<void> refresh = kick.refresh();
    ASSERT_TRUE(kick.busy());
    EXPECT_EQ(changes.count(), 1);
    // Waits until the first request has reached the server, so the zero count for the diagnostics
    // route below is read from a server that is already answering traffic.
    ASSERT_TRUE(rig.kickApi.server.waitForRequests(1));

    QCoro::Task<void> dropped = kick.checkChat();
    EXPECT_TRUE(dropped.isReady()) << "a dropped action finishes at once";
    // Awaiting the dropped task also shows that it carries no exception; a drop is not reported as
    // a failure.
    awaitTask(std::move(dropped));
    EXPECT_EQ(changes.count(), 1);
    // checkChat() would ask for this route if it ran, so a count of zero proves that the drop
    // happened before any network traffic.
    EXPECT_EQ(rig.kickApi.requestCount("GET", QStringLiteral("events/diagnostics")), 0);

    rig.kickApi.server.releaseHeld();
    awaitTask(std::move(refresh));
    EXPECT_FALSE(kick.busy());
    // One signal came when the action became busy and one when it went idle; the dropped request
    // added none.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(rig.kick().linkState().linked());
    EXPECT_TRUE(rig.actionErrors.isEmpty());
}

TEST_F(PlatformRuntimeTest, FailureGoesToTheCallbackAndLeavesTheWrapperIdle)
{
    KickRuntimeController &kick = *rig.kickRuntime;
    rig.kickApi.server.enqueue("GET", kickPath("events/diagnostics"),
                               FakeResponse::json(503, Json{{"message", "Diagnostics are down"}}));
    // The spy is attached before the action, so it counts both the busy and the idle notification
    // even though the action fails.
    QSignalSpy changes(&kick, &PlatformRuntimeController::changed);

    awaitTask(kick.checkChat()); // completes normally: the error went to the callback

    EXPECT_FALSE(kick.busy());
    EXPECT_EQ(changes.count(), 2);
    ASSERT_EQ(rig.actionErrors.size(), 1);
    EXPECT_TRUE(rig.actionErrors.first().contains(QStringLiteral("Diagnostics are down"))) << rig.actionErrors.first().toStdString();
    EXPECT_FALSE(kick.chatDiagnostic().has_value());
}

TEST_F(PlatformRuntimeTest, FailedRefreshReportsItsTextAndKeepsTheConnectorState)
{
    // A refresh the product API refuses: the wrapper reports it and leaves
    // the connector's own state alone.
    rig.twitchApi.link(QStringLiteral("1000"), QStringLiteral("streamer"), QStringLiteral("Streamer"));
    // The link is loaded before the 500 is queued, so initialize() cannot use up the answer meant
    // for refresh().
    awaitTask(rig.twitch().initialize());
    rig.twitchApi.server().enqueue("GET", FakeTwitchApi::path(QStringLiteral("status")),
                                   FakeResponse::json(500, Json{{"message", "Twitch status is down"}}));

    awaitTask(rig.twitchRuntime->refresh());

    EXPECT_FALSE(rig.twitchRuntime->busy());
    ASSERT_EQ(rig.actionErrors.size(), 1);
    EXPECT_TRUE(rig.actionErrors.first().contains(QStringLiteral("Twitch status is down")));
    EXPECT_TRUE(rig.twitch().linkState().linked()) << "a failed refresh keeps the last known link";
}

TEST_F(PlatformRuntimeTest, ThrowingCallbackClearsBusyAndReachesTheCaller)
{
    // A second controller around the rig's Kick connector, needed because the rig's own callback
    // only records errors and does not throw.
    KickRuntimeController throwing(rig.kick(), [](const std::exception_ptr &) {
        throw StateError(QStringLiteral("status line is gone"));
    });
    rig.kickApi.server.enqueue("GET", kickPath("events/diagnostics"), FakeResponse::json(500, Json::object()));
    QSignalSpy changes(&throwing, &PlatformRuntimeController::changed);

    // The server's 500 goes to the callback, and what the callback throws travels through the
    // coroutine to whoever awaits it. The caller therefore sees StateError and not the HTTP
    // failure.
    EXPECT_THROW(awaitTask(throwing.checkChat()), StateError);
    EXPECT_FALSE(throwing.busy());
    EXPECT_EQ(changes.count(), 2);
    // The connector outlives this local controller, so the controller is disposed before it goes
    // out of scope.
    throwing.dispose();
}

TEST_F(PlatformRuntimeTest, WrapperDeletedWhileItsActionRunsIsNeverTouchedAgain)
{
    // The callback holds this list by reference, so the list must live until the check has
    // finished, beyond the life of the wrapper itself.
    QStringList errors;
    auto *kick = new KickRuntimeController(
        rig.kick(), [&errors](const std::exception_ptr &error) { errors << exceptionText(error); });
    // Becomes null when Qt destroys the wrapper, which is how the test learns that the deferred
    // delete has really happened.
    QPointer<KickRuntimeController> guard(kick);
    rig.kickApi.server.enqueue("GET", kickPath("events/diagnostics"),
                               FakeResponse::json(200, Json{{"chatSubscriptionActive", true}}).heldBack());
    QCoro::Task<void> check = kick->checkChat();
    // The request has to be waiting at the server first; otherwise the wrapper could go away
    // before its action reached the network, and the late answer would not be exercised.
    ASSERT_TRUE(waitUntil([&] { return rig.kickApi.server.heldCount() == 1; }));

    kick->dispose();
    kick->deleteLater();
    // deleteLater() only takes effect when the event loop runs, and waiting here lets it. The
    // answer is released after this point, so the coroutine resumes with its wrapper already gone.
    ASSERT_TRUE(waitUntil([&] { return guard.isNull(); }));
    rig.kickApi.server.releaseHeld();
    awaitTask(std::move(check));
    // The callback is not called for a disposed wrapper, whatever the outcome of the action.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PlatformRuntimeTest, CancelLinkNotifiesAtOnceAndBusyClearsWhenTheLinkReturns)
{
    KickRuntimeController &kick = *rig.kickRuntime;
    rig.kickApi.setAuthorizationUrl(QStringLiteral("https://id.kick.example/oauth?state=1"));
    QCoro::Task<void> link = kick.link();
    // Both conditions are needed: once the browser has been opened, the link run is past its start
    // and is waiting for the user, which is the state to cancel from.
    ASSERT_TRUE(waitUntil([&] { return rig.kick().isLinking() && !rig.browser.opened.isEmpty(); }));
    // Attached after link() has announced itself as busy, so the single signal expected below
    // belongs to cancelLink() alone.
    QSignalSpy changes(&kick, &PlatformRuntimeController::changed);

    kick.cancelLink();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(kick.busy()) << "the link run notices the cancel at its next poll";

    // The link run sleeps on the virtual clock, so without this step it would not wake to see the
    // cancel and the await below would not finish.
    clock.advance(KickPlatformConnector::linkPollInterval);
    awaitTask(std::move(link));
    EXPECT_FALSE(kick.busy());
    EXPECT_FALSE(rig.kick().isLinking());
    // A cancelled link ends normally; it is not reported as a failure.
    EXPECT_TRUE(rig.actionErrors.isEmpty());
}

TEST_F(PlatformRuntimeTest, KickCheckSetsBothTextsAndUnlinkClearsThem)
{
    KickRuntimeController &kick = *rig.kickRuntime;
    rig.kickApi.server.route("GET", kickPath("events/diagnostics"),
                             FakeResponse::json(200, Json{{"chatSubscriptionActive", true},
                                                          {"chatEventsReceived", 12},
                                                          {"activeSseListeners", 1},
                                                          {"serverWebhookRequests", 30}}));
    QSignalSpy changes(&kick, &PlatformRuntimeController::changed);
    awaitTask(kick.checkChat());
    EXPECT_EQ(changes.count(), 2);
    ASSERT_TRUE(kick.chatDiagnostic());
    // The 12 comes from chatEventsReceived and the 1 from activeSseListeners. The 30 webhook
    // requests do not appear in the summary.
    EXPECT_EQ(*kick.chatDiagnostic(),
              QStringLiteral("Kick chat: Active · 12 received · 1 app listeners. Open Details for diagnostics."));
    ASSERT_TRUE(kick.chatDiagnosticDetail());

    // A garbled answer fails the check and leaves the last report standing.
    rig.kickApi.server.enqueue("POST", kickPath("events/repair-chat"),
                               FakeResponse::json(200, Json{{"chatEventsReceived", "many"}}));
    // The counter holds text where a number is needed, so building the report fails. The error
    // goes to the callback, and the old texts are kept because they are not replaced by a
    // half-built report.
    awaitTask(kick.repairChat());
    ASSERT_EQ(rig.actionErrors.size(), 1);
    EXPECT_TRUE(kick.chatDiagnostic()->contains(QStringLiteral("12 received")));

    awaitTask(kick.unlink());
    EXPECT_FALSE(kick.chatDiagnostic().has_value());
    EXPECT_FALSE(kick.chatDiagnosticDetail().has_value());
}

TEST_F(PlatformRuntimeTest, TikTokWrapperNotifiesOnEveryLiveViewerListUntilDisposed)
{
    QSignalSpy changes(rig.tiktokRuntime.get(), &PlatformRuntimeController::changed);
    // Two equal, empty lists still give two notifications: the wrapper forwards each signal and
    // does not compare contents.
    emit rig.tiktok().liveViewersChanged({});
    emit rig.tiktok().liveViewersChanged({});
    EXPECT_EQ(changes.count(), 2);
    rig.tiktokRuntime->dispose();
    emit rig.tiktok().liveViewersChanged({});
    EXPECT_EQ(changes.count(), 2);
}

// One outcome of a TikTok link: the flag the fake API reports, and how often the linked callback
// must run as a result.
struct TikTokLinkRow {
    const char *name;
    bool reauthorizationRequired;
    int expectedLinkedCalls;
};

// The base is already a ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class TikTokLinkCallbackTest : public PlatformRuntimeTest, public ::testing::WithParamInterface<TikTokLinkRow> {};

TEST_P(TikTokLinkCallbackTest, LinkedCallbackOnlyForAUsableLink)
{
    // Starting unlinked gives the link run a change to discover; the linked status is set only
    // after the browser has opened.
    rig.tiktokApi.setStatus(FakeTikTokApi::unlinkedStatus());
    awaitTask(rig.tiktokRuntime->initialize());
    QCoro::Task<void> link = rig.tiktokRuntime->link();
    ASSERT_TRUE(waitUntil([&] { return rig.tiktokRuntime->isLinking() && !rig.browser.opened.isEmpty(); }));

    Json status = FakeTikTokApi::linkedStatus();
    status["reauthorizationRequired"] = GetParam().reauthorizationRequired;
    rig.tiktokApi.setStatus(status);
    // Each turn advances one virtual second, then lets the event loop run so the link can act on
    // it. The limit of 20 keeps a link that never completes from looping forever here.
    for (int turn = 0; turn < 20 && rig.tiktokRuntime->busy(); ++turn) {
        clock.advance(std::chrono::seconds(1));
        waitUntil([&] { return !rig.tiktokRuntime->busy(); }, 200);
    }
    awaitTask(std::move(link));

    // Both rows end up linked, so linked() alone does not tell a usable link. With
    // reauthorizationRequired true, linked() is still true but the callback count stays 0; with
    // false it is 1.
    EXPECT_TRUE(rig.tiktokRuntime->linkState().linked());
    EXPECT_EQ(rig.tiktokLinkedCalls, GetParam().expectedLinkedCalls);
    EXPECT_TRUE(rig.actionErrors.isEmpty()) << rig.actionErrors.join(QLatin1Char('\n')).toStdString();
}

// The row name becomes the test's suffix, as in
// Links/TikTokLinkCallbackTest.LinkedCallbackOnlyForAUsableLink/authorized. GoogleTest wants such
// names unique and made of letters, digits and underscores, without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Links, TikTokLinkCallbackTest,
                         ::testing::Values(TikTokLinkRow{"authorized", false, 1},
                                           TikTokLinkRow{"needsReauthorization", true, 0}),
                         [](const auto &row) { return std::string(row.param.name); });

// Kick chat diagnostics texts.
struct KickReportRow {
    const char *name;
    Json diagnostics;
    QString summary;
    QStringList detailLines; // lines the report must hold
};

class KickChatReportTest : public ::testing::TestWithParam<KickReportRow> {};

TEST_P(KickChatReportTest, SummaryAndDetail)
{
    const KickReportRow &row = GetParam();
    EXPECT_EQ(kickChatDiagnosticSummary(row.diagnostics), row.summary);
    const QString detail = kickChatDiagnosticDetail(row.diagnostics);
    // Comparing whole lines makes each expected text match exactly; a search in the full string
    // would also accept a line with something extra around it.
    const QStringList lines = detail.split(QLatin1Char('\n'));
    for (const QString &line : row.detailLines)
        EXPECT_TRUE(lines.contains(line)) << "missing: " << line.toStdString() << "\nin:\n" << detail.toStdString();
    // A trailing newline would make split() return an empty last element, so this check also pins
    // the end of the report.
    EXPECT_EQ(lines.last(), QStringLiteral("All counters reset when this API process restarts."));
    EXPECT_FALSE(detail.back().isSpace());
}

// The rows also fix which hint wins. A missing subscription beats 3 rejected webhooks, and 1
// rejected webhook beats 7 routed messages. With 4 requests, none rejected and none routed, the
// hint is about broadcaster IDs; once 3 are routed, the listener count decides between the last
// two texts. Values are checked too: 7.9 received shows as 7 and 12.7 ms as 12 ms, while a latency
// of -5 or "fast" becomes Unknown.
INSTANTIATE_TEST_SUITE_P(
    Reports, KickChatReportTest,
    ::testing::Values(
        KickReportRow{"missingSubscriptionWinsOverCounters",
                      Json{{"chatSubscriptionActive", false},
                           {"chatEventsReceived", 40},
                           {"activeSseListeners", 2},
                           {"serverWebhookRequests", 50},
                           {"serverWebhookRejected", 3}},
                      QStringLiteral("Kick chat: Missing · 40 received · 2 app listeners. Open Details for diagnostics."),
                      {QStringLiteral("Kick chat subscription: Missing"),
                       QStringLiteral("Next: select Repair Kick chat to request the missing subscription.")}},
        KickReportRow{"emptyAnswer",
                      Json::object(),
                      QStringLiteral("Kick chat: Unknown · 0 received · 0 app listeners. Open Details for diagnostics."),
                      {QStringLiteral("Kick chat subscription: Could not verify"),
                       QStringLiteral("Last incoming webhook: Never"),
                       QStringLiteral("Last Kick webhook timestamp → API: Unknown"),
                       QStringLiteral("Next: check Enable webhooks and the public Webhook URL in Kick Developer "
                                      "settings, then send a chat message from another account. Check the "
                                      "reverse-proxy POST access log.")}},
        KickReportRow{"latenciesAndRejectedWebhooks",
                      Json{{"chatSubscriptionActive", true},
                           {"chatEventsReceived", 7.9},
                           {"serverWebhookRequests", 9},
                           {"serverWebhookRejected", 1},
                           {"lastWebhookTransitMs", 12.7},
                           {"lastChatCreationTransitMs", -5},
                           {"lastServerDispatchMs", "fast"},
                           {"serverWebhookLastRequestAt", "2026-01-01T12:00:00Z"},
                           {"subscriptionCheckError", "Kick said no"}},
                      QStringLiteral("Kick chat: Active · 7 received · 0 app listeners. Open Details for diagnostics."),
                      {QStringLiteral("Chat messages routed to your channel: 7"),
                       QStringLiteral("Last Kick webhook timestamp → API: 12 ms"),
                       QStringLiteral("Last chat creation → API: Unknown"),
                       QStringLiteral("Last API receive → SSE dispatch: Unknown"),
                       QStringLiteral("Last incoming webhook: 2026-01-01T12:00:00Z"),
                       QStringLiteral("Subscription check error: Kick said no"),
                       QStringLiteral("Next: inspect server logs for rejected Kick webhook signatures or missing raw "
                                      "bodies.")}},
        KickReportRow{"nothingRouted",
                      Json{{"chatSubscriptionActive", true}, {"serverWebhookRequests", 4}},
                      QStringLiteral("Kick chat: Active · 0 received · 0 app listeners. Open Details for diagnostics."),
                      {QStringLiteral("Next: inspect server logs for unrouted broadcaster IDs. Server-wide counts "
                                      "may be from other channels.")}},
        KickReportRow{"routedWithListeners",
                      Json{{"chatSubscriptionActive", true},
                           {"serverWebhookRequests", 4},
                           {"chatEventsReceived", 3},
                           {"activeSseListeners", 1}},
                      QStringLiteral("Kick chat: Active · 3 received · 1 app listeners. Open Details for diagnostics."),
                      {QStringLiteral("Webhooks reached this API process and chat messages were routed. If the app "
                                      "chat is empty, check SSE delivery and client filters.")}},
        KickReportRow{"routedWithoutListeners",
                      Json{{"chatSubscriptionActive", true}, {"serverWebhookRequests", 4}, {"chatEventsReceived", 3}},
                      QStringLiteral("Kick chat: Active · 3 received · 0 app listeners. Open Details for diagnostics."),
                      {QStringLiteral("Next: start listening in Lumora. If using multiple API replicas, Webhooks and "
                                      "SSE need shared routing.")}}),
    [](const auto &row) { return std::string(row.param.name); });

// Digits inside a string are not converted: "3" is refused as a counter. A latency given as text
// is handled differently and only turns into Unknown.
TEST(KickChatReport, CounterThatIsNotANumberFailsTheCheck)
{
    EXPECT_THROW(kickChatDiagnosticDetail(Json{{"serverWebhookRejected", "3"}}), FormatException);
}

struct KickDiagnosticNumberRow {
    const char *name;
    // Kept as text so that the parser picks the number's type, which lets a row hold values beyond
    // the signed 64-bit range.
    const char *value; // JSON text of "chatEventsReceived" and "lastWebhookTransitMs"
    std::optional<QString> count; // absent: the check fails
    QString latency;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the row's namespace.
// Failures then show the row name and not a dump of the object's bytes.
void PrintTo(const KickDiagnosticNumberRow &row, std::ostream *out) { *out << row.name; }

class KickDiagnosticNumbersTest : public ::testing::TestWithParam<KickDiagnosticNumberRow> {};

// A count is a whole number (truncated) and fails the check when no integer
// can hold it; a latency is "Unknown" unless it is a number of at least 0
// that an integer can hold.
TEST_P(KickDiagnosticNumbersTest, CountsAndLatenciesAreCheckedBeforeTheyBecomeIntegers)
{
    const KickDiagnosticNumberRow &row = GetParam();
    const Json value = parseJson(std::string_view(row.value));
    // Holds no counter at all, so the detail text can be built even for values that would fail as
    // a count, and the latency rule is tested by itself.
    const Json latencyOnly{{"lastWebhookTransitMs", value}};
    const QStringList lines = kickChatDiagnosticDetail(latencyOnly).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("Last Kick webhook timestamp → API: ") + row.latency))
        << lines.join(QLatin1Char('\n')).toStdString();
    const Json counted{{"chatEventsReceived", value}};
    // The same value is now used as a count. Both the summary and the detail must refuse it, since
    // each reads this counter.
    if (!row.count) {
        EXPECT_THROW(kickChatDiagnosticSummary(counted), FormatException);
        EXPECT_THROW(kickChatDiagnosticDetail(counted), FormatException);
        // Leaving here also protects the lines below, which dereference row.count and need it to
        // hold a value.
        return;
    }
    EXPECT_EQ(kickChatDiagnosticSummary(counted),
              QStringLiteral("Kick chat: Unknown · %1 received · 0 app listeners. Open Details for diagnostics.")
                  .arg(*row.count));
    EXPECT_TRUE(kickChatDiagnosticDetail(counted).split(QLatin1Char('\n')).contains(
        QStringLiteral("Chat messages routed to your channel: ") + *row.count));
}

// The rows sit on the edges of the signed 64-bit range: 9223372036854775807 fits, and one more
// does not. The sign of a latency is tested before truncation: -0.5 gives the count 0, yet its
// latency is Unknown and not "0 ms". A count may be negative, so -3 stays -3. In the last row the
// raw string passes a JSON newline escape, so the value is text and is neither trimmed nor parsed.
INSTANTIATE_TEST_SUITE_P(
    Numbers, KickDiagnosticNumbersTest,
    ::testing::Values(
        KickDiagnosticNumberRow{"whole", "12", QStringLiteral("12"), QStringLiteral("12 ms")},
        KickDiagnosticNumberRow{"fraction", "12.9", QStringLiteral("12"), QStringLiteral("12 ms")},
        KickDiagnosticNumberRow{"largest", "9223372036854775807", QStringLiteral("9223372036854775807"),
                                QStringLiteral("9223372036854775807 ms")},
        KickDiagnosticNumberRow{"onePastLargest", "9223372036854775808", std::nullopt, QStringLiteral("Unknown")},
        KickDiagnosticNumberRow{"negative", "-3", QStringLiteral("-3"), QStringLiteral("Unknown")},
        KickDiagnosticNumberRow{"negativeFraction", "-0.5", QStringLiteral("0"), QStringLiteral("Unknown")},
        KickDiagnosticNumberRow{"hugeExponent", "1e300", std::nullopt, QStringLiteral("Unknown")},
        KickDiagnosticNumberRow{"hugeNegativeExponent", "-1e300", std::nullopt, QStringLiteral("Unknown")},
        KickDiagnosticNumberRow{"nanText", R"("NaN")", std::nullopt, QStringLiteral("Unknown")},
        KickDiagnosticNumberRow{"textWithTrailingNewline", R"("12\n")", std::nullopt, QStringLiteral("Unknown")}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
