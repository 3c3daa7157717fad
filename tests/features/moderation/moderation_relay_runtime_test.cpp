/*
 * Tests the moderation relay at two levels on a virtual clock. The execution fixture calls
 * execute() on a runtime whose loops are not started and checks expiry, the result cache and the
 * one-at-a-time handler. The controller fixture checks how the runtime state is refreshed, then
 * runs started controllers against a fake relay to check polling, publishing, presence, heartbeat,
 * retries and the end by shutdown() or dispose(). The relay's pauses pass when a test advances the
 * clock, while waitUntil lets network answers arrive, so tests alternate the two. Tests with a
 * fake relay declare it before the controller, so the controller is destroyed first.
 */
#include "features/moderation/application/moderation_relay_controller.h"
#include "features/moderation/application/moderation_relay_runtime.h"

#include "support/await_task.h"
#include "support/counting_token_provider.h"
#include "support/fake_moderation_relay.h"
#include "support/virtual_clock.h"

#include "core/common/lumora_exception.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// The "T:" prefix shows in an expected message that the key went through the localizer and was not
// passed on raw.
QString relayTestLocalize(const QString &key) { return QStringLiteral("T:") + key; }

ModerationRelayCommand relayTestCommand(const QString &id, UtcTime expiresAt)
{
    ModerationRelayCommand command;
    command.commandId = id;
    command.type = ModerationRelayCommandType::skipTts;
    command.expiresAt = expiresAt;
    return command;
}

// A runtime that is never started: execute() alone, with a scriptable handler.
class RelayExecutionTest : public ::testing::Test {
protected:
    RelayExecutionTest()
        : runtime(std::make_unique<ModerationRelayApi>(QStringLiteral("http://127.0.0.1:9/api/v1"),
                                                       tokens.provider(), clock),
                  [this](ModerationRelayCommand command) { return handle(std::move(command)); },
                  [] { return ModeratorRuntimeState(); }, nullptr, clock, &relayTestLocalize, {})
    {
    }

    // Records the id before any suspension, so `handled` lists handlers in the order they started.
    // An overlap would raise maxRunning above 1, because a handler held at the gate still counts
    // as running.
    QCoro::Task<ModerationRelayCommandResult> handle(ModerationRelayCommand command)
    {
        handled.append(command.commandId);
        ++running;
        maxRunning = std::max(maxRunning, running);
        if (gate)
            co_await gate->wait();
        // Comes before the throw, so a failing handler does not leave the count raised.
        --running;
        if (failHandler)
            throw StateError(QStringLiteral("Message e1 does not exist."));
        co_return ModerationRelayCommandResult{};
    }

    // The expiry is counted from the virtual now of this call, so repeating an id later sends a
    // new expiry with it.
    ModerationRelayCommandResult execute(const QString &id, Clock::Duration expiresIn)
    {
        return awaitTask(runtime.execute(relayTestCommand(id, clock.now() + expiresIn)));
    }

    // The clock and the tokens are declared before the runtime, which is built from them. Members
    // are destroyed in reverse order, so the runtime goes first and does not outlive what it was
    // given.
    VirtualClock clock;
    CountingTokens tokens;
    QStringList handled;
    int running = 0;
    int maxRunning = 0;
    bool failHandler = false;
    // Empty lets handlers run straight through; when set, a handler waits here until the gate is
    // completed.
    std::optional<Completion> gate;
    ModerationRelayRuntime runtime;
};

// ok, code and messageKey describe the last answer, the repeat's if there is one, while
// handlerCalls counts over both calls.
struct RelayExecutionCase {
    const char *name;
    int expiresInSeconds;
    bool handlerFails;
    int repeatAfterSeconds; // < 0: no repeat
    bool ok;
    const char *code; // nullptr: none
    const char *messageKey;
    int handlerCalls;
};

class RelayExecutionRuleTest : public RelayExecutionTest,
                               public ::testing::WithParamInterface<RelayExecutionCase> {};

TEST_P(RelayExecutionRuleTest, AnswersAsTheRuleSays)
{
    const RelayExecutionCase &row = GetParam();
    failHandler = row.handlerFails;
    // Built once, so the repeat carries the same id and the same absolute expiry even though the
    // clock has moved on.
    const ModerationRelayCommand command =
        relayTestCommand(QStringLiteral("c1"), clock.now() + std::chrono::seconds(row.expiresInSeconds));
    ModerationRelayCommandResult result = awaitTask(runtime.execute(command));
    if (row.repeatAfterSeconds >= 0) {
        clock.advance(std::chrono::seconds(row.repeatAfterSeconds));
        result = awaitTask(runtime.execute(command));
    }
    EXPECT_EQ(result.ok, row.ok);
    EXPECT_EQ(result.code, row.code ? std::optional<QString>(QString::fromUtf8(row.code)) : std::nullopt);
    EXPECT_EQ(result.message,
              row.messageKey ? std::optional<QString>(QStringLiteral("T:") + QString::fromUtf8(row.messageKey))
                             : std::nullopt);
    EXPECT_EQ(handled.size(), row.handlerCalls);
}

// The last two rows pin the cache limit: a command that expires at 30 s is remembered until 30 +
// 60 = 90 s. A repeat at 89 s still gets the stored success. At 90 s the result is gone, the
// command is judged afresh and found expired, and the one handler call counted is the first one. A
// failing handler answers with a fixed localized text, not with the text of its exception.
INSTANTIATE_TEST_SUITE_P(
    Rule, RelayExecutionRuleTest,
    ::testing::Values(
        RelayExecutionCase{"carriedOut", 30, false, -1, true, nullptr, nullptr, 1},
        RelayExecutionCase{"expiresNow", 0, false, -1, false, "command_expired",
                           "ui.moderationCommandExpiredBeforeExecution_14e5f2", 0},
        RelayExecutionCase{"handlerFails", 30, true, -1, false, "command_failed",
                           "ui.theModerationCommandCouldNotBeCompleted_a26136", 1},
        RelayExecutionCase{"repeatedFailureIsCached", 30, true, 10, false, "command_failed",
                           "ui.theModerationCommandCouldNotBeCompleted_a26136", 1},
        // Still cached after the expiry, until 60 s later.
        RelayExecutionCase{"repeatedAfterExpiryUsesCache", 30, false, 89, true, nullptr, nullptr, 1},
        RelayExecutionCase{"forgottenSixtySecondsAfterExpiry", 30, false, 90, false, "command_expired",
                           "ui.moderationCommandExpiredBeforeExecution_14e5f2", 1}),
    [](const ::testing::TestParamInfo<RelayExecutionCase> &row) { return std::string(row.param.name); });

TEST_F(RelayExecutionTest, KeepsAtMost128ResultsDroppingTheOldest)
{
    // The bound is inclusive: c0 to c128 are 129 ids, one more than the cache holds, so storing
    // c128 pushes out c0.
    for (int i = 0; i <= 128; ++i)
        execute(QStringLiteral("c%1").arg(i), 30s);
    ASSERT_EQ(handled.size(), 129);

    execute(QStringLiteral("c128"), 30s);
    EXPECT_EQ(handled.size(), 129) << "the newest result is kept";
    execute(QStringLiteral("c0"), 30s);
    EXPECT_EQ(handled.size(), 130) << "the oldest was dropped, so the handler runs again";
}

TEST_F(RelayExecutionTest, HandlerCallsNeverOverlapAndKeepTheirOrder)
{
    // Holds the first handler open, so the other two calls arrive while it is still running.
    gate.emplace();
    QCoro::Task<ModerationRelayCommandResult> first = runtime.execute(relayTestCommand(QStringLiteral("a"), clock.now() + 30s));
    QCoro::Task<ModerationRelayCommandResult> second = runtime.execute(relayTestCommand(QStringLiteral("b"), clock.now() + 30s));
    // The same id delivered again while the first runs: answered from the cache afterwards.
    QCoro::Task<ModerationRelayCommandResult> again = runtime.execute(relayTestCommand(QStringLiteral("a"), clock.now() + 30s));
    ASSERT_TRUE(waitUntil([&] { return !handled.isEmpty(); }));
    // Gives a handler that wrongly starts early the chance to do so; b would then show up in the
    // list below.
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, QStringList{QStringLiteral("a")});

    // The copy is what releases the waiting handler once the member is cleared. Clearing the
    // member first means that b, which starts after the release, finds no gate and runs through.
    const Completion release = *gate;
    gate.reset();
    release.complete();
    EXPECT_TRUE(awaitTask(std::move(first)).ok);
    EXPECT_TRUE(awaitTask(std::move(second)).ok);
    EXPECT_TRUE(awaitTask(std::move(again)).ok);
    // Three calls but two handler runs: the second delivery of a took the stored result.
    EXPECT_EQ(handled, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(maxRunning, 1);
}

// Only the queue depth varies, so two states of equal depth have the same JSON text and count as
// unchanged.
ModeratorRuntimeState relayTestState(int queueDepth)
{
    ModeratorRuntimeState state;
    state.queueDepth = queueDepth;
    state.blacklistWords = {QStringLiteral("spoiler")};
    return state;
}

class RelayControllerTest : public ::testing::Test {
protected:
    // The callbacks capture the fixture, so the controller must not outlive it; the tests keep it
    // in a local variable.
    std::unique_ptr<ModerationRelayController> makeController(const QString &apiBase)
    {
        auto api = std::make_unique<ModerationRelayApi>(apiBase, tokens.provider(), clock);
        return std::make_unique<ModerationRelayController>(
            std::move(api),
            [this](ModerationRelayCommand command) -> QCoro::Task<ModerationRelayCommandResult> {
                // The lambda is not a coroutine itself, so the command is recorded at the call and
                // not when the returned task is awaited.
                commands.append(command);
                return succeed();
            },
            [this] {
                // Counted before the possible throw, so failed builds are included.
                ++runtimeStateBuilds;
                if (runtimeStateFails)
                    throw std::runtime_error("the state cannot be built");
                return runtimeState;
            },
            nullptr, clock, &relayTestLocalize);
    }
    static QCoro::Task<ModerationRelayCommandResult> succeed() { co_return ModerationRelayCommandResult{}; }
    // Moves the test clock in small steps, letting the network answer in
    // between, until `done` holds (the relay's pauses run on the clock).
    bool advanceUntil(const std::function<bool()> &done, Clock::Duration limit = 5s, Clock::Duration step = 50ms)
    {
        // `done` is tested before each step, so nothing moves if it already holds. With the
        // defaults there are at most 5 s / 50 ms = 100 steps. A `done` that stays false makes this
        // a plain way to let the whole limit pass, which several tests use.
        for (Clock::Duration advanced{0}; !done() && advanced < limit; advanced += step) {
            clock.advance(step);
            waitUntil(done, 20);
        }
        // Asked once more because the last step may have met the condition just as the limit was
        // reached.
        return done();
    }

    VirtualClock clock;
    CountingTokens tokens;
    QList<ModerationRelayCommand> commands;
    // What the relay's runtime state source gives, and how often it was asked.
    ModeratorRuntimeState runtimeState = relayTestState(0);
    int runtimeStateBuilds = 0;
    bool runtimeStateFails = false;
};

TEST_F(RelayControllerTest, RuntimeStateIsTakenOnlyWhenItsJsonTextChanges)
{
    // Not started here, so the state and its revision are tested without any loop running.
    auto relay = makeController(QStringLiteral("http://127.0.0.1:9/api/v1"));
    const QByteArray initial = relay->runtimeStateText();

    relay->updateRuntimeState(relayTestState(0));
    EXPECT_EQ(relay->runtimeStateRevision(), 0) << "a new object with the same text";
    relay->updateRuntimeState(relayTestState(3));
    EXPECT_EQ(relay->runtimeStateRevision(), 1);
    EXPECT_NE(relay->runtimeStateText(), initial);
    relay->updateRuntimeState(relayTestState(3));
    EXPECT_EQ(relay->runtimeStateRevision(), 1);
    // The comparison is with the text held now, not with earlier ones: going back to depth 0 is a
    // change and raises the revision to 2, although the text equals the initial one.
    relay->updateRuntimeState(relayTestState(0));
    EXPECT_EQ(relay->runtimeStateRevision(), 2);
    EXPECT_EQ(relay->runtimeStateText(), initial);
    relay->dispose();
}

TEST_F(RelayControllerTest, AReaderOfTheRuntimeStateSeesTheLatestOne)
{
    auto relay = makeController(QStringLiteral("http://127.0.0.1:9/api/v1"));
    const int builds = runtimeStateBuilds;

    // Two marks without a read between them collapse into one: depth 1 is never seen, and the
    // revision rises by one, not two.
    runtimeState = relayTestState(1);
    relay->runtimeStateMayHaveChanged();
    runtimeState = relayTestState(2);
    relay->runtimeStateMayHaveChanged();
    EXPECT_EQ(runtimeStateBuilds, builds) << "marked stale, not built";
    EXPECT_EQ(relay->runtimeStateText(), relayTestState(2).jsonText());
    EXPECT_EQ(relay->runtimeStateRevision(), 1);
    EXPECT_EQ(runtimeStateBuilds, builds + 1) << "built once for both readers";

    runtimeState = relayTestState(0);
    relay->runtimeStateMayHaveChanged();
    // The revision is read first this time, to show that this reader also refreshes a stale state
    // and does not depend on a text read before it.
    EXPECT_EQ(relay->runtimeStateRevision(), 2);
    EXPECT_EQ(relay->runtimeStateText(), relayTestState(0).jsonText());
    relay->dispose();
}

TEST_F(RelayControllerTest, AStateThatCannotBeBuiltKeepsTheLastOneAndIsAskedForAgain)
{
    auto relay = makeController(QStringLiteral("http://127.0.0.1:9/api/v1"));
    runtimeState = relayTestState(4);
    // The failing build leaves the state marked stale, so later reads try again. That is why the
    // read after the flag is cleared gets depth 4 with no further call to
    // runtimeStateMayHaveChanged().
    runtimeStateFails = true;
    relay->runtimeStateMayHaveChanged();
    EXPECT_EQ(relay->runtimeStateText(), relayTestState(0).jsonText()) << "the last state stands";
    EXPECT_EQ(relay->runtimeStateRevision(), 0);

    runtimeStateFails = false;
    EXPECT_EQ(relay->runtimeStateText(), relayTestState(4).jsonText()) << "asked for again, without a new mark";
    EXPECT_EQ(relay->runtimeStateRevision(), 1);
    relay->dispose();
}

TEST_F(RelayControllerTest, WithNobodyOnlineTheRuntimeStateIsBuiltOnlyForTheFirstModeratorToArrive)
{
    FakeModerationRelay relayServer(&clock);
    const auto runtimePublications = [&] { return relayServer.requestsTo(QStringLiteral("live-state/runtime")); };
    auto relay = makeController(relayServer.apiBaseUrl());
    relay->start();
    // A second presence read starts only after the first answer (nobody) arrived.
    ASSERT_TRUE(advanceUntil([&] { return relayServer.requestsTo(QStringLiteral("moderators")).size() >= 2; }, 10s));
    // Start-up may already have published or built a state, so the checks below compare with
    // counts taken here and not with zero.
    const qsizetype published = runtimePublications().size();
    const int builds = runtimeStateBuilds;

    // Chat changes the state at every message, across presence reads.
    for (int depth = 1; depth <= 12; ++depth) {
        runtimeState = relayTestState(depth);
        relay->runtimeStateMayHaveChanged();
        // Twelve rounds of 200 ms make 2.4 s, longer than the 2 s between presence reads, so at
        // least one more read that finds nobody falls into the loop.
        advanceUntil([] { return false; }, 200ms);
    }
    EXPECT_EQ(runtimeStateBuilds, builds) << "nobody online: the state is never built";
    EXPECT_EQ(runtimePublications().size(), published);

    relayServer.setModerators(Json::array({Json{{"id", "m1"}, {"name", "Ann"}}}));
    // The default limit of 5 s covers the wait for the next presence read, which is what tells the
    // publisher that m1 has arrived.
    ASSERT_TRUE(advanceUntil([&] { return runtimePublications().size() > published; }));
    // Leaves time for a surplus publication to appear; the twelve changes must go out as a single
    // one.
    advanceUntil([] { return false; }, 500ms);
    EXPECT_EQ(runtimePublications().size(), published + 1);
    EXPECT_EQ(runtimePublications().last().json()["runtime"]["queueDepth"], 12) << "the latest state";
    EXPECT_EQ(runtimeStateBuilds, builds + 1);

    awaitTask(relay->shutdown());
    relay->dispose();
}

// A change seen while the publisher pauses after a cycle, or backs off after
// a failed one, goes out as the latest state when it is free again.
TEST_F(RelayControllerTest, ABusyPublisherSendsTheLatestRuntimeStateWhenFreeAgain)
{
    FakeModerationRelay relayServer(&clock);
    relayServer.setModerators(Json::array({Json{{"id", "m1"}, {"name", "Ann"}}}));
    const auto runtimePublications = [&] { return relayServer.requestsTo(QStringLiteral("live-state/runtime")); };
    auto relay = makeController(relayServer.apiBaseUrl());
    relay->start();
    ASSERT_TRUE(advanceUntil([&] { return !relay->onlineModerators().isEmpty() && !runtimePublications().isEmpty(); }));
    // The heartbeat answers in its own time and then asks for a snapshot and
    // the runtime state again: a late one would add publications after the
    // count below is taken.
    ASSERT_TRUE(waitUntil([&] { return relay->status() == ModerationRelayStatus::connected; }));
    // Past the snapshot spacing: the publisher has sent everything and waits.
    advanceUntil([] { return false; }, 2500ms);
    // Start-up publications vary in number, so the steps below count from here: depth 1 is the
    // first after it, depth 2 the second, the refused depth 3 the third and depth 4 the fourth.
    const qsizetype published = runtimePublications().size();
    const auto queueDepthSent = [&] { return runtimePublications().last().json()["runtime"]["queueDepth"]; };

    runtimeState = relayTestState(1);
    relay->runtimeStateMayHaveChanged();
    ASSERT_TRUE(advanceUntil([&] { return runtimePublications().size() > published; }));
    EXPECT_EQ(queueDepthSent(), 1);
    // Seen while that publication is answered or the pause after it runs.
    runtimeState = relayTestState(2);
    relay->runtimeStateMayHaveChanged();
    ASSERT_TRUE(advanceUntil([&] { return runtimePublications().size() > published + 1; }));
    EXPECT_EQ(queueDepthSent(), 2);
    advanceUntil([] { return false; }, 500ms);
    EXPECT_EQ(runtimePublications().size(), published + 2) << "nothing more to send";

    // The refused request is still recorded by the fake relay, so it counts as a publication below
    // although the relay answered 503.
    relayServer.server().enqueue("POST", FakeModerationRelay::relayPath(QStringLiteral("live-state/runtime")),
                                 FakeResponse::json(503, Json{{"message", "down"}}));
    runtimeState = relayTestState(3);
    relay->runtimeStateMayHaveChanged();
    ASSERT_TRUE(advanceUntil([&] { return runtimePublications().size() > published + 2; }));
    EXPECT_EQ(queueDepthSent(), 3) << "refused";
    runtimeState = relayTestState(4);
    relay->runtimeStateMayHaveChanged();
    // The next publication after the back-off must carry depth 4; the refused depth 3 is not sent
    // again ahead of it.
    ASSERT_TRUE(advanceUntil([&] { return runtimePublications().size() > published + 3; }));
    EXPECT_EQ(queueDepthSent(), 4);

    awaitTask(relay->shutdown());
    relay->dispose();
}

TEST_F(RelayControllerTest, CarriesOutACommandPublishesAndSaysGoodbyeAtShutdown)
{
    FakeModerationRelay relayServer(&clock);
    relayServer.setModerators(Json::array({Json{{"id", "m1"}, {"name", "Ann"}}}));
    // The slash in the id is deliberate: the result path must carry it as %2F, so that the id
    // stays one path segment. The times come from the virtual clock, which keeps the command
    // within its 30 s.
    relayServer.queueCommand(Json{{"commandId", "cmd/1"},
                                  {"type", "skip_tts"},
                                  {"payload", Json::object()},
                                  {"createdAt", clock.now()},
                                  {"expiresAt", clock.now() + 30s},
                                  {"moderatorUserId", "m1"}});
    auto relay = makeController(relayServer.apiBaseUrl());
    int announced = 0;
    QObject::connect(relay.get(), &ModerationRelayController::changed, relay.get(), [&] { ++announced; });

    relay->start();
    EXPECT_EQ(relay->status(), ModerationRelayStatus::connecting);
    relay->start(); // no effect while running

    // The clock is not advanced here, so polling, running the command and sending its result must
    // not depend on any pause.
    ASSERT_TRUE(waitUntil([&] { return !relayServer.resultRequests().isEmpty(); }));
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0].moderatorUserId, QStringLiteral("m1"));
    const RecordedRequest result = relayServer.resultRequests().first();
    EXPECT_EQ(result.target, "/api/v1/moderation/relay/commands/cmd%2F1/result");
    EXPECT_EQ(result.body, R"({"ok":true})");
    EXPECT_TRUE(result.header("authorization").startsWith("Bearer token-"));
    EXPECT_EQ(relay->status(), ModerationRelayStatus::connected);

    ASSERT_TRUE(waitUntil([&] {
        return !relay->onlineModerators().isEmpty() && !relayServer.requestsTo(QStringLiteral("live-state/snapshot")).isEmpty()
               && !relayServer.requestsTo(QStringLiteral("live-state/runtime")).isEmpty();
    }));
    EXPECT_EQ(relay->onlineModerators().first().name, u"Ann");
    EXPECT_EQ(relayServer.requestsTo(QStringLiteral("live-state/snapshot")).first().body, R"({"entries":[]})");
    EXPECT_EQ(relayServer.requestsTo(QStringLiteral("live-state/runtime")).last().json()["runtime"]["queueDepth"], 0);
    EXPECT_GT(announced, 0);

    // A new state is published once the publisher's pause has passed.
    const qsizetype runtimePublications = relayServer.requestsTo(QStringLiteral("live-state/runtime")).size();
    relay->updateRuntimeState(relayTestState(4));
    ASSERT_TRUE(advanceUntil(
        [&] { return relayServer.requestsTo(QStringLiteral("live-state/runtime")).size() > runtimePublications; }));
    EXPECT_EQ(relayServer.requestsTo(QStringLiteral("live-state/runtime")).last().json()["runtime"]["queueDepth"], 4);

    // The poll now waits on the relay; shutdown ends it at once.
    awaitTask(relay->shutdown());
    EXPECT_EQ(relay->status(), ModerationRelayStatus::stopped);
    EXPECT_TRUE(relay->onlineModerators().isEmpty());
    // shutdown() sends the goodbye exactly once; the later start() has no effect, so a stopped
    // relay needs a new controller.
    EXPECT_EQ(relayServer.requestsTo(QStringLiteral("offline")).size(), 1);
    relay->start();
    EXPECT_EQ(relay->status(), ModerationRelayStatus::stopped) << "a relay starts at most once";
    relay->dispose();
}

TEST_F(RelayControllerTest, ARefusedHeartbeatShowsAsErrorAndBacksOff)
{
    FakeModerationRelay relayServer(&clock);
    // The route answers each heartbeat with 503, so the retry fails as well and the loop stays in
    // its back-off.
    relayServer.server().route("POST", FakeModerationRelay::relayPath(QStringLiteral("heartbeat")),
                               FakeResponse::json(503, Json{{"message", "down"}}));
    auto relay = makeController(relayServer.apiBaseUrl());
    relay->start();

    ASSERT_TRUE(waitUntil([&] { return relay->status() == ModerationRelayStatus::error; }));
    EXPECT_EQ(relay->errorMessage(), QStringLiteral("Moderation Relay request failed (503)."));
    EXPECT_EQ(relayServer.requestsTo(QStringLiteral("heartbeat")).size(), 1);
    // The first back-off is exactly one second: nothing may be sent at 999 ms, and the second
    // heartbeat goes out at 1000 ms.
    clock.advance(999ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(relayServer.requestsTo(QStringLiteral("heartbeat")).size(), 1);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return relayServer.requestsTo(QStringLiteral("heartbeat")).size() == 2; }));

    awaitTask(relay->shutdown());
    relay->dispose();
}

TEST_F(RelayControllerTest, DisposeWithoutShutdownSaysNoGoodbyeAndStopsEveryLoop)
{
    FakeModerationRelay relayServer(&clock);
    auto relay = makeController(relayServer.apiBaseUrl());
    relay->start();
    // Disposal is tested with a poll already sent, the case where a loop is suspended on the
    // network.
    ASSERT_TRUE(waitUntil([&] { return !relayServer.requestsTo(QStringLiteral("commands")).isEmpty(); }));
    int announced = 0;
    // Connected before dispose(), so a change announced by the disposal itself would be counted
    // too.
    QObject::connect(relay.get(), &ModerationRelayController::changed, relay.get(), [&] { ++announced; });

    relay->dispose();
    relay.reset();
    // Requests already on the wire may still land; none may start later.
    waitUntil([] { return false; }, 100);
    const qsizetype requestsAtDispose = relayServer.server().requests().size();
    // Time passes: the held poll answers, the loops' timers would fire.
    clock.advance(30s);
    // The wait is expected to run out: a true result would mean that a loop survived both
    // dispose() and the controller's destruction.
    EXPECT_FALSE(waitUntil([&] { return relayServer.server().requests().size() > requestsAtDispose; }, 300))
        << "no loop runs on";
    EXPECT_TRUE(relayServer.requestsTo(QStringLiteral("offline")).isEmpty());
    EXPECT_EQ(announced, 0);
}

TEST_F(RelayControllerTest, OnlineModeratorsOutliveOnlyShortPresenceOutages)
{
    FakeModerationRelay relayServer(&clock);
    relayServer.setModerators(Json::array({Json{{"id", "m1"}, {"name", "Ann"}}}));
    auto relay = makeController(relayServer.apiBaseUrl());
    relay->start();
    // The heartbeat and the first read answer in either order; both land
    // before the outage, so the only announcement counted is the emptying.
    ASSERT_TRUE(waitUntil([&] {
        return !relay->onlineModerators().isEmpty() && relay->status() == ModerationRelayStatus::connected;
    }));
    // Counting begins after the connected status and the first list have been announced, so these
    // two do not add to it.
    int announced = 0;
    QObject::connect(relay.get(), &ModerationRelayController::changed, relay.get(), [&] { ++announced; });

    relayServer.server().route("GET", FakeModerationRelay::relayPath(QStringLiteral("moderators")),
                               FakeResponse::json(503, Json{{"message", "down"}}));
    // Reads every 2 s: the failures at 2, 4, 6 and 8 s keep the list, the
    // one at 10 s (9 s or more after the last good read) empties it. Time
    // moves from timer to timer, and only while no read is on the wire, so
    // each answer is taken at the time its read went out.
    const Clock::Duration outageEnd = clock.monotonicNow() + 15s;
    while (!relay->onlineModerators().isEmpty()) {
        ASSERT_TRUE(waitUntil([&] { return !relay->runtime().isReadingPresence(); }, 60000));
        // The read just waited for may have emptied the list. Leaving here keeps the clock from
        // moving on and starting a seventh read.
        if (relay->onlineModerators().isEmpty())
            break;
        // Jumps straight to the earliest timer. With no timer pending, or with the next one beyond
        // 15 s, the assertion ends the test where the loop would otherwise go on without end.
        const std::optional<Clock::Duration> due = clock.nextDueIn();
        ASSERT_TRUE(due && clock.monotonicNow() + *due <= outageEnd) << "the list outlived a long outage";
        clock.advance(*due);
    }
    // One good read at the start and five failures at 2, 4, 6, 8 and 10 s make six.
    EXPECT_EQ(relayServer.requestsTo(QStringLiteral("moderators")).size(), 6);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(relay->status(), ModerationRelayStatus::connected) << "presence failures leave the status alone";

    awaitTask(relay->shutdown());
    relay->dispose();
}

// `sends` includes the first attempt, so 4 means one send and three retries, and 1 means no retry.
struct RelayAcknowledgementCase {
    const char *name;
    int status;     // the relay's answer to the result
    bool accepted;  // its "accepted" when the status is 200
    int sends;      // results sent before the loop gives up
    const char *error;
};

class RelayAcknowledgementTest : public RelayControllerTest,
                                 public ::testing::WithParamInterface<RelayAcknowledgementCase> {};

TEST_P(RelayAcknowledgementTest, RetriesOnlyPassingFailuresThreeTimes)
{
    const RelayAcknowledgementCase &row = GetParam();
    FakeModerationRelay relayServer(&clock);
    relayServer.setAcceptResults(row.accepted);
    // A 200 row sets no route and leaves the answer to the fake relay, which then reports the
    // row's `accepted` value.
    if (row.status != 200) {
        relayServer.server().route("POST", FakeModerationRelay::relayPath(QStringLiteral("commands/c1/result")),
                                   FakeResponse::json(row.status, Json{{"message", "no"}}));
    }
    relayServer.queueCommand(Json{{"commandId", "c1"},
                                  {"type", "clear_pin"},
                                  {"payload", Json::object()},
                                  {"createdAt", clock.now()},
                                  {"expiresAt", clock.now() + 30s}});
    auto relay = makeController(relayServer.apiBaseUrl());
    relay->start();

    ASSERT_TRUE(waitUntil([&] { return relayServer.resultRequests().size() == 1; }));
    for (int send = 2; send <= row.sends; ++send) {
        // Pauses of 200, 400 and 600 ms between the sends: time moves in
        // small steps, and the next send may not come before its pause.
        Clock::Duration advanced{0};
        while (relayServer.resultRequests().size() < send && advanced < 5s) {
            clock.advance(50ms);
            advanced += 50ms;
            waitUntil([&] { return relayServer.resultRequests().size() >= send; }, 20);
        }
        ASSERT_EQ(relayServer.resultRequests().size(), send);
        // The advance is counted anew for each send: at least 200 ms before the second, 400 ms
        // before the third and 600 ms before the fourth.
        EXPECT_GE(advanced, std::chrono::milliseconds(200 * (send - 1))) << send;
    }
    ASSERT_TRUE(waitUntil([&] { return relay->status() == ModerationRelayStatus::error; }));
    EXPECT_EQ(relay->errorMessage(), QString::fromUtf8(row.error));
    // Continuing the pattern, a fourth retry would come after 800 ms, so 900 ms is long enough to
    // bring a surplus send to light.
    clock.advance(900ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(relayServer.resultRequests().size(), row.sends);
    // Retrying repeats the sending of the stored result, not the handler, so a command's effect is
    // not applied twice.
    EXPECT_EQ(commands.size(), 1) << "the command itself ran once";

    awaitTask(relay->shutdown());
    relay->dispose();
}

// 503 and 429 count as passing and use up all the retries. A 404 ends after one send, and so does
// a 200 answer with accepted false, which is a final refusal with its own message and not a failed
// request.
INSTANTIATE_TEST_SUITE_P(
    Answers, RelayAcknowledgementTest,
    ::testing::Values(
        RelayAcknowledgementCase{"serverErrors", 503, true, 4, "Moderation Relay request failed (503)."},
        RelayAcknowledgementCase{"tooManyRequests", 429, true, 4, "Moderation Relay request failed (429)."},
        RelayAcknowledgementCase{"notFound", 404, true, 1, "Moderation Relay request failed (404)."},
        RelayAcknowledgementCase{"refused", 200, false, 1, "The Relay no longer accepts this moderation result."}),
    [](const ::testing::TestParamInfo<RelayAcknowledgementCase> &row) { return std::string(row.param.name); });

} // namespace
