/*
 * Drives OAuthLinkProcedure against a scripted platform, a recording browser and a virtual clock,
 * so minutes of polling need no real waiting. A run asks the platform for a start address, opens
 * it in the browser and then reads the link status until a new link shows, the run is cancelled or
 * the deadline passes. A test fills the script first, make() then builds the procedure from it,
 * and runToEnd() moves time forward until there is an outcome or an exception.
 */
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

// A type of its own, so the catch clauses below prove that a failure was built by the platform's
// error callback.
class TestPlatformError : public LumoraException {
public:
    using LumoraException::LumoraException;
};

using RecordingBrowser = RecordingSystemBrowser;

// Statuses are answered from a script; once it is used up, the last one repeats.
struct ScriptedPlatform {
    std::deque<TestLinkState> statuses;
    QUrl startAddress = QUrl(QStringLiteral("https://auth.example/start"));
    BrowserAddressPolicy addressPolicy = BrowserAddressPolicy::production;
    int beginCalls = 0;
    int statusCalls = 0;

    QCoro::Task<QUrl> begin()
    {
        ++beginCalls;
        co_return QUrl(startAddress);
    }
    QCoro::Task<TestLinkState> status()
    {
        ++statusCalls;
        // Copied before the pop, which destroys the front element. The last entry is never popped,
        // but a test must supply at least one, because front() on an empty deque is undefined.
        TestLinkState state = statuses.front();
        if (statuses.size() > 1)
            statuses.pop_front();
        co_return state;
    }

    // The callbacks point back at this script, so it must stay alive and in place while a
    // procedure uses them. Statuses and startAddress are read when a callback runs, but
    // addressPolicy is copied here and has to be set before make().
    OAuthLinkPlatform<TestLinkState> platform()
    {
        OAuthLinkPlatform<TestLinkState> p;
        p.beginLink = [this] { return begin(); };
        p.status = [this] { return status(); };
        p.isLinked = [](const TestLinkState &s) { return s.linked; };
        p.accountId = [](const TestLinkState &s) { return s.accountId; };
        p.linkedAt = [](const TestLinkState &s) { return s.linkedAt; };
        p.error = [](const QString &message) { return std::make_exception_ptr(TestPlatformError(message)); };
        p.addressPolicy = addressPolicy;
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
    // Declared last and so destroyed first, while the script its callbacks point into still
    // exists.
    std::unique_ptr<OAuthLinkProcedure<TestLinkState>> procedure;

    void make() { procedure = std::make_unique<OAuthLinkProcedure<TestLinkState>>(script.platform(), clock, browser); }

    // Runs the procedure to its end, advancing the clock one poll at a time.
    OAuthLinkOutcome<TestLinkState> runToEnd(TestLinkState current, int maxPolls = 1000)
    {
        // The coroutine shares ownership of both slots, so it can still write to them if this
        // function is left first, as happens when maxPolls runs out.
        auto outcome = std::make_shared<std::optional<OAuthLinkOutcome<TestLinkState>>>();
        auto error = std::make_shared<std::exception_ptr>();
        // The lambda captures nothing: parameters are kept in the coroutine frame, while captures
        // would die with the temporary lambda at the end of this statement and dangle after the
        // first suspension.
        auto task = [](QCoro::Task<OAuthLinkOutcome<TestLinkState>> running, decltype(outcome) into,
                       decltype(error) failed) -> QCoro::Task<void> {
            try {
                into->emplace(co_await std::move(running));
            } catch (...) {
                *failed = std::current_exception();
            }
        }(procedure->run(current), outcome, error);
        // The deadline test takes 600 polls, so the default limit of 1000 steps leaves room for it
        // and still ends a run that hangs.
        for (int poll = 0; poll < maxPolls && !*outcome && !*error; ++poll) {
            clock.advance(500ms);
            QCoreApplication::processEvents();
        }
        if (*error)
            std::rethrow_exception(*error);
        // If the steps ran out with neither result nor exception, value() throws
        // std::bad_optional_access and the test fails.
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
    // The exact count catches a run that accepts an old link too early as well as one that polls
    // on after the new link.
    EXPECT_EQ(f.script.statusCalls, GetParam().expectedStatusCalls);
    EXPECT_EQ(f.browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://auth.example/start"))});
    EXPECT_FALSE(f.procedure->isRunning());
}

// What counts as new depends on the state before the run. With account a linked at 1 s, an answer
// showing a at 1 s or without a time is still the old link, and a at 2 s completes on the third
// call. Another account is new by itself: b at 1 s completes at once although a was linked at 2 s.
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
    // The flag and the outcome are locals written through plain pointers, so this run has to
    // finish before the test returns.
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
    // The scripted status carries no account, so this one can only come from the state passed to
    // run().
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

    // Running the same procedure again shows that a failure does not leave it marked as running;
    // otherwise this call would give an uncompleted outcome instead of an exception.
    f.browser.opens = true;
    try {
        f.runToEnd(unlinked());
        FAIL();
    } catch (const TestPlatformError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Test authorization was not completed in time."));
    }
    // 600 polls at 500 ms each make 300 seconds, five minutes of virtual time. The first run read
    // no status, so the whole count belongs to this one.
    EXPECT_EQ(f.script.statusCalls, 600);
    EXPECT_FALSE(f.procedure->isRunning());
}

struct LinkAddressCase {
    const char *name;
    const char *address;
    BrowserAddressPolicy policy;
    bool opened;
};

// googletest would otherwise print the row as raw bytes, pointers included. It finds this overload
// through the namespace of LinkAddressCase, so the two must stay together.
void PrintTo(const LinkAddressCase &row, std::ostream *out) { *out << row.name; }

class OAuthLinkAddress : public ::testing::TestWithParam<LinkAddressCase> {};

// The authorization address comes from a service's answer and goes to the
// desktop's default handler, which would open a file or start the program
// of a custom scheme just as well.
TEST_P(OAuthLinkAddress, OpensOnlyHttpsWithAHostAndLoopbackHttpWhileDeveloping)
{
    const LinkAddressCase &row = GetParam();
    Fixture f;
    f.script.statuses = {unlinked(), linkedAs(QStringLiteral("a"), later)};
    f.script.startAddress = QUrl(QString::fromUtf8(row.address));
    f.script.addressPolicy = row.policy;
    f.make();
    if (row.opened) {
        EXPECT_TRUE(f.runToEnd(unlinked()).completed);
        EXPECT_EQ(f.browser.opened, QList<QUrl>{f.script.startAddress});
        return;
    }
    try {
        f.runToEnd(unlinked());
        ADD_FAILURE() << "the address was accepted";
    } catch (const TestPlatformError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Could not open the browser for Test authorization."));
    }
    EXPECT_TRUE(f.browser.opened.isEmpty());
    EXPECT_EQ(f.script.statusCalls, 0);
    EXPECT_FALSE(f.procedure->isRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, OAuthLinkAddress,
    ::testing::Values(
        LinkAddressCase{"https", "https://id.example/oauth?state=1", BrowserAddressPolicy::production, true},
        LinkAddressCase{"httpsUpperCaseScheme", "HTTPS://id.example/oauth", BrowserAddressPolicy::production, true},
        LinkAddressCase{"file", "file:///etc/passwd", BrowserAddressPolicy::production, false},
        LinkAddressCase{"fileWhileDeveloping", "file:///etc/passwd", BrowserAddressPolicy::development, false},
        LinkAddressCase{"fileWithAHost", "file://server/share/x.exe", BrowserAddressPolicy::development, false},
        LinkAddressCase{"javascript", "javascript:alert(1)", BrowserAddressPolicy::production, false},
        LinkAddressCase{"customScheme", "steam://run/1", BrowserAddressPolicy::production, false},
        LinkAddressCase{"customSchemeWhileDeveloping", "lumora-helper://open", BrowserAddressPolicy::development,
                        false},
        LinkAddressCase{"httpsWithoutAHost", "https:/oauth/start", BrowserAddressPolicy::production, false},
        LinkAddressCase{"relative", "/oauth/start", BrowserAddressPolicy::production, false},
        LinkAddressCase{"empty", "", BrowserAddressPolicy::production, false},
        LinkAddressCase{"plainHttp", "http://id.example/oauth", BrowserAddressPolicy::production, false},
        LinkAddressCase{"plainHttpWhileDeveloping", "http://id.example/oauth", BrowserAddressPolicy::development,
                        false},
        LinkAddressCase{"loopbackHttp", "http://127.0.0.1:3000/oauth", BrowserAddressPolicy::production, false},
        LinkAddressCase{"loopbackHttpWhileDeveloping", "http://127.0.0.1:3000/oauth",
                        BrowserAddressPolicy::development, true},
        LinkAddressCase{"localhostWhileDeveloping", "http://LOCALHOST:3000/oauth", BrowserAddressPolicy::development,
                        true},
        LinkAddressCase{"ipv6LoopbackWhileDeveloping", "http://[::1]:3000/oauth", BrowserAddressPolicy::development,
                        true},
        LinkAddressCase{"localhostLookalikeWhileDeveloping", "http://localhost.example/oauth",
                        BrowserAddressPolicy::development, false}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(BrowserAddressPolicy, IsDevelopmentOnlyForAProductApiOnLoopbackHttp)
{
    EXPECT_EQ(browserAddressPolicyFor(QUrl(QStringLiteral("http://127.0.0.1:3000/api/v1"))),
              BrowserAddressPolicy::development);
    EXPECT_EQ(browserAddressPolicyFor(QUrl(QStringLiteral("http://localhost:3000/api/v1"))),
              BrowserAddressPolicy::development);
    EXPECT_EQ(browserAddressPolicyFor(QUrl(QStringLiteral("https://127.0.0.1/api/v1"))),
              BrowserAddressPolicy::production);
    EXPECT_EQ(browserAddressPolicyFor(QUrl(QStringLiteral("http://api.example/api/v1"))),
              BrowserAddressPolicy::production);
    EXPECT_EQ(browserAddressPolicyFor(QUrl(QStringLiteral("https://api.example/api/v1"))),
              BrowserAddressPolicy::production);
}
