#include "core/platform/application/oauth_link_procedure.h"

#include "support/await_task.h"
#include "support/recording_system_browser.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

#include <deque>

using namespace std::chrono_literals;

namespace {

struct TestLinkState {
    bool linked = false;
    std::optional<QString> accountId;
    std::optional<UtcTime> linkedAt;
};

class TestPlatformError : public LumoraException {
public:
    using LumoraException::LumoraException;
};

using RecordingBrowser = RecordingSystemBrowser;

// Statuses are answered from a script; once it is used up, the last one repeats.
struct ScriptedPlatform {
    std::deque<TestLinkState> statuses;
    int beginCalls = 0;
    int statusCalls = 0;

    QCoro::Task<QUrl> begin()
    {
        ++beginCalls;
        co_return QUrl(QStringLiteral("https://auth.example/start"));
    }
    QCoro::Task<TestLinkState> status()
    {
        ++statusCalls;
        TestLinkState state = statuses.front();
        if (statuses.size() > 1)
            statuses.pop_front();
        co_return state;
    }

    OAuthLinkPlatform<TestLinkState> platform()
    {
        OAuthLinkPlatform<TestLinkState> p;
        p.beginLink = [this] { return begin(); };
        p.status = [this] { return status(); };
        p.isLinked = [](const TestLinkState &s) { return s.linked; };
        p.accountId = [](const TestLinkState &s) { return s.accountId; };
        p.linkedAt = [](const TestLinkState &s) { return s.linkedAt; };
        p.error = [](const QString &message) { return std::make_exception_ptr(TestPlatformError(message)); };
        p.browserFailedMessage = QStringLiteral("Could not open the browser for Test authorization.");
        p.timedOutMessage = QStringLiteral("Test authorization was not completed in time.");
        return p;
    }
};

TestLinkState unlinked() { return TestLinkState{}; }
TestLinkState linkedAs(const QString &account, std::optional<UtcTime> at)
{
    TestLinkState state;
    state.linked = true;
    state.accountId = account;
    state.linkedAt = at;
    return state;
}

const UtcTime earlier = UtcTime::fromMicros(1'000'000);
const UtcTime later = UtcTime::fromMicros(2'000'000);

struct Fixture {
    VirtualClock clock;
    RecordingBrowser browser;
    ScriptedPlatform script;
    std::unique_ptr<OAuthLinkProcedure<TestLinkState>> procedure;

    void make() { procedure = std::make_unique<OAuthLinkProcedure<TestLinkState>>(script.platform(), clock, browser); }

    // Runs the procedure to its end, advancing the clock one poll at a time.
    OAuthLinkOutcome<TestLinkState> runToEnd(TestLinkState current, int maxPolls = 1000)
    {
        auto outcome = std::make_shared<std::optional<OAuthLinkOutcome<TestLinkState>>>();
        auto error = std::make_shared<std::exception_ptr>();
        auto task = [](QCoro::Task<OAuthLinkOutcome<TestLinkState>> running, decltype(outcome) into,
                       decltype(error) failed) -> QCoro::Task<void> {
            try {
                into->emplace(co_await std::move(running));
            } catch (...) {
                *failed = std::current_exception();
            }
        }(procedure->run(current), outcome, error);
        for (int poll = 0; poll < maxPolls && !*outcome && !*error; ++poll) {
            clock.advance(500ms);
            QCoreApplication::processEvents();
        }
        if (*error)
            std::rethrow_exception(*error);
        return outcome->value();
    }
};

} // namespace

struct LinkCase {
    const char *name;
    TestLinkState current;
    std::vector<TestLinkState> statuses;
    int expectedStatusCalls;
};

class OAuthLinkCompletion : public ::testing::TestWithParam<LinkCase> {};

TEST_P(OAuthLinkCompletion, CompletesOnTheFirstStatusThatShowsANewLink)
{
    Fixture f;
    f.script.statuses.assign(GetParam().statuses.begin(), GetParam().statuses.end());
    f.make();
    const auto outcome = f.runToEnd(GetParam().current);
    EXPECT_TRUE(outcome.completed);
    EXPECT_TRUE(outcome.state.linked);
    EXPECT_EQ(f.script.statusCalls, GetParam().expectedStatusCalls);
    EXPECT_EQ(f.browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://auth.example/start"))});
    EXPECT_FALSE(f.procedure->isRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OAuthLinkCompletion,
    ::testing::Values(
        LinkCase{"firstLink", unlinked(), {unlinked(), linkedAs(QStringLiteral("a"), earlier)}, 2},
        LinkCase{"relinkSameAccountWaitsForLaterLinkedAt",
                 linkedAs(QStringLiteral("a"), earlier),
                 {linkedAs(QStringLiteral("a"), earlier), linkedAs(QStringLiteral("a"), std::nullopt),
                  linkedAs(QStringLiteral("a"), later)},
                 3},
        LinkCase{"otherAccountCompletesEvenWithOlderLinkedAt",
                 linkedAs(QStringLiteral("a"), later),
                 {linkedAs(QStringLiteral("b"), earlier)},
                 1}),
    [](const ::testing::TestParamInfo<LinkCase> &row) { return std::string(row.param.name); });

TEST(OAuthLinkProcedure, CancelReturnsTheGivenStateAndASecondRunWhileRunningMakesNoRequest)
{
    Fixture f;
    f.script.statuses = {unlinked()};
    f.make();
    const TestLinkState current = linkedAs(QStringLiteral("a"), earlier);

    bool firstDone = false;
    OAuthLinkOutcome<TestLinkState> first;
    auto running = [](QCoro::Task<OAuthLinkOutcome<TestLinkState>> task, bool *done,
                      OAuthLinkOutcome<TestLinkState> *into) -> QCoro::Task<void> {
        *into = co_await std::move(task);
        *done = true;
    }(f.procedure->run(current), &firstDone, &first);
    f.clock.advance(500ms);
    EXPECT_TRUE(f.procedure->isRunning());

    const auto second = awaitTask(f.procedure->run(TestLinkState{}));
    EXPECT_FALSE(second.completed);
    EXPECT_EQ(f.script.beginCalls, 1);

    f.procedure->cancel();
    f.clock.advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_FALSE(first.completed);
    EXPECT_EQ(first.state.accountId, QStringLiteral("a"));
    EXPECT_FALSE(f.procedure->isRunning());
}

TEST(OAuthLinkProcedure, FailsWithThePlatformsTextsForABrowserThatWontOpenAndForTheDeadline)
{
    Fixture f;
    f.script.statuses = {unlinked()};
    f.make();
    f.browser.opens = false;
    try {
        f.runToEnd(unlinked());
        FAIL();
    } catch (const TestPlatformError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Could not open the browser for Test authorization."));
    }
    EXPECT_EQ(f.script.statusCalls, 0);
    EXPECT_FALSE(f.procedure->isRunning());

    f.browser.opens = true;
    try {
        f.runToEnd(unlinked());
        FAIL();
    } catch (const TestPlatformError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Test authorization was not completed in time."));
    }
    EXPECT_EQ(f.script.statusCalls, 600);
    EXPECT_FALSE(f.procedure->isRunning());
}
