/*
 * Drives SummaryController with hand-fed signals and a virtual clock, and checks when requests go
 * out, which messages they carry and what the snapshots show. make() wires the streams, generator,
 * viewer sets and settings writer into a controller and starts it, so it comes before the first
 * event. Generations resume on the event loop: a test sends messages, waits for the call, answers
 * or fails it, and waits for the resulting state. The parameterized suites replay long outages,
 * and SummaryRecovery puts the real API client and a fake HTTP service in place of the manual
 * generator.
 */
#include "features/ai_summary/application/summary_controller.h"

#include "core/common/completion.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"

#include "features/ai_summary/data/api_summary_generator.h"
#include "features/ai_summary/data/summary_api.h"

#include "support/await_task.h"
#include "support/counting_token_provider.h"
#include "support/fake_summary_service.h"
#include "support/virtual_clock.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The controller's input streams, driven by the test.
class TestStreams : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void event(const UnifiedEvent &event);
    void moderation(const MessageModerationChange &change);
    void overrideChanged(const UserOverrideChange &change);
    void session(const std::optional<QString> &sessionId);
};

// A generator whose answers the test gives by hand.
class ManualGenerator final : public SummaryGenerator {
public:
    // Shared by the suspended generation and the `calls` list, so what a test writes into the
    // record is what the generation reads when it resumes.
    struct Pending {
        SummaryGenerationRequest request;
        std::optional<QString> text;
        // Null means success. Either this or `text` must be set before `settled` completes,
        // because the generation dereferences `text` when there is no error.
        std::exception_ptr error;
        // Settled by answer() or fail(); the generation resumes on a later
        // turn of the event loop.
        Completion settled;
    };

    QCoro::Task<SummaryGenerationResult> generate(SummaryGenerationRequest request) override
    {
        auto pending = std::make_shared<Pending>();
        pending->request = std::move(request);
        // Recorded before the refusal below, so that refused requests count as calls too.
        calls.append(pending);
        if (refusing)
            throw SummaryGenerationException(QStringLiteral("HTTP_404"), QStringLiteral("Not found"));
        co_await pending->settled.wait();
        if (pending->error)
            std::rethrow_exception(pending->error);
        co_return SummaryGenerationResult{pending->request.requestId, QStringLiteral("openai"), std::nullopt,
                                          *pending->text, UtcTime::fromMicros(1), std::nullopt};
    }
    void dispose() override { disposed = true; }

    // A negative index picks the newest call. A call must exist, so tests wait for it first.
    void answer(const QString &text, int index = -1)
    {
        auto &pending = calls[index < 0 ? calls.size() - 1 : index];
        // The text is stored before the completion, since the generation reads it once it resumes.
        pending->text = text;
        pending->settled.complete();
    }
    void fail(std::exception_ptr error, int index = -1)
    {
        auto &pending = calls[index < 0 ? calls.size() - 1 : index];
        pending->error = std::move(error);
        pending->settled.complete();
    }

    QList<std::shared_ptr<Pending>> calls;
    // Refuses every request at once, as a service without summaries does.
    bool refusing = false;
    bool disposed = false;
};

// The sequence fixes the ids and the time: 7 gives "event-7" and "p-7" at 7 microseconds. Building
// the same sequence twice therefore stands for one message delivered twice. The time does not
// follow the virtual clock.
UnifiedEvent chat(qint64 sequence, const QString &text, const QString &userId = QStringLiteral("u1"),
                  std::optional<QString> sessionId = QStringLiteral("s1"), EventPolicyDecision policy = {})
{
    return UnifiedEvent(QStringLiteral("event-%1").arg(sequence), 1, UnifiedEventType::chatMessage,
                        StreamPlatform::twitch, QStringLiteral("p-%1").arg(sequence), std::nullopt, std::move(sessionId),
                        UtcTime::fromMicros(sequence), UtcTime::fromMicros(sequence), sequence,
                        PlatformUser(StreamPlatform::twitch, userId, QStringLiteral("Viewer ") + userId),
                        std::make_shared<ChatMessagePayload>(text), policy);
}

// Keeps the order of the request, so a comparison checks the order of the messages as well as the
// choice.
QStringList eventIds(const SummaryGenerationRequest &request)
{
    QStringList ids;
    for (const SummaryMessage &message : request.messages)
        ids.append(message.eventId);
    return ids;
}

// Both ends are included: 3 and 5 give event-3, event-4 and event-5.
QStringList idsFor(qint64 from, qint64 to)
{
    QStringList ids;
    for (qint64 i = from; i <= to; ++i)
        ids.append(QStringLiteral("event-%1").arg(i));
    return ids;
}

// The controller is declared last and so destroyed first, while the clock, streams and sets that
// its callbacks refer to still exist.
class SummaryControllerTest : public ::testing::Test {
protected:
    VirtualClock clock;
    TestStreams streams;
    std::shared_ptr<ManualGenerator> generator = std::make_shared<ManualGenerator>();
    // Holds user keys. The callbacks look into the set whenever the controller asks, but changing
    // it does not notify the controller; a test emits overrideChanged for that.
    QSet<QString> mutedViewers;
    QSet<QString> widgetOffViewers;
    QList<SummarySettings> written;
    bool failWrites = false;
    // Collected from before the start on, so a test can look for a peak or count announcements,
    // not just read the latest state.
    QList<SummarySnapshot> snapshots;
    std::unique_ptr<SummaryController> controller;

    // With `other` the controller uses that generator, and the fixture's own one gets no calls, so
    // waitForCalls() is of no use then.
    void make(const SummarySettings &settings, std::shared_ptr<SummaryGenerator> other = nullptr)
    {
        SummaryControllerInputs inputs;
        inputs.fallbackStreamerName = QStringLiteral("Kai");
        // Qt drops the connection when `context` is destroyed, and the returned handle lets the
        // controller end it earlier. The other three streams work the same way.
        inputs.events = [this](QObject *context, std::function<void(const UnifiedEvent &)> listener) {
            return QObject::connect(&streams, &TestStreams::event, context, std::move(listener));
        };
        inputs.moderationChanges = [this](QObject *context, std::function<void(const MessageModerationChange &)> listener) {
            return QObject::connect(&streams, &TestStreams::moderation, context, std::move(listener));
        };
        inputs.overrideChanges = [this](QObject *context, std::function<void(const UserOverrideChange &)> listener) {
            return QObject::connect(&streams, &TestStreams::overrideChanged, context, std::move(listener));
        };
        inputs.activeSessionIds = [this](QObject *context, std::function<void(const std::optional<QString> &)> listener) {
            return QObject::connect(&streams, &TestStreams::session, context, std::move(listener));
        };
        inputs.generator = other ? std::move(other) : generator;
        inputs.initialSettings = settings;
        // Spaces and capitals are deliberate: the code has to be normalised before it can give
        // "German" in the requests.
        inputs.localeCode = QStringLiteral(" DE ");
        inputs.speechAllowed = [this](const PlatformUser &user) { return !mutedViewers.contains(user.key()); };
        inputs.widgetAllowed = [this](const PlatformUser &user) { return !widgetOffViewers.contains(user.key()); };
        inputs.writeSettings = [this](SummarySettings next) { return write(std::move(next)); };
        // Upper case shows that a name went through this callback: "Viewer u1" has to arrive as
        // "VIEWER U1".
        inputs.displayName = [](const PlatformUser &user) { return user.displayName().toUpper(); };
        // Fixed bytes make the request id predictable. With all bits set, just the version and
        // variant digits of the UUID differ: ffffffff-ffff-4fff-bfff-ffffffffffff.
        inputs.randomBytes = [](int count) { return QByteArray(count, '\xff'); };
        controller = std::make_unique<SummaryController>(std::move(inputs), clock);
        // Connected before start(), so that snapshots sent during the start are recorded too.
        QObject::connect(controller.get(), &SummaryController::snapshotChanged, controller.get(),
                         [this](const SummarySnapshot &snapshot) { snapshots.append(snapshot); });
        controller->start();
    }

    // A failing write throws inside the task, so the controller meets the error when it awaits the
    // write, and `written` stays as it was.
    QCoro::Task<void> write(SummarySettings next)
    {
        if (failWrites)
            throw StateError(QStringLiteral("disk full"));
        written.append(next);
        co_return;
    }

    // Both ends are included, and a range that ends before it starts sends nothing. The listeners
    // run during the emit, so pendingCount can be checked straight after.
    void send(qint64 from, qint64 to, const QString &userId = QStringLiteral("u1"),
              std::optional<QString> sessionId = QStringLiteral("s1"))
    {
        for (qint64 i = from; i <= to; ++i)
            Q_EMIT streams.event(chat(i, QStringLiteral("message %1").arg(i), userId, sessionId));
    }

    // Waits for at least `count` calls, so a surplus request does not fail here; tests that need
    // an exact number compare the size themselves.
    bool waitForCalls(qsizetype count)
    {
        return waitUntil([&] { return generator->calls.size() >= count; });
    }
    bool waitForState(SummaryGenerationState state)
    {
        return waitUntil([&] { return controller->snapshot().state == state; });
    }

public:
    // Public and static because the parameter tables below call it outside the fixture.
    static SummarySettings countMode(int threshold)
    {
        return SummarySettings().copyWith({.enabled = true, .messageThreshold = threshold});
    }
    static SummarySettings intervalMode(int minutes)
    {
        return SummarySettings().copyWith(
            {.enabled = true, .triggerMode = SummaryTriggerMode::interval, .intervalMinutes = minutes});
    }
};

} // namespace

TEST_F(SummaryControllerTest, TheThresholdMessageStartsOneGenerationWithTheOldestAndTheBacklogFollowsAtOnce)
{
    make(countMode(20));
    send(1, 19);
    // Gives a generation that was started too early the chance to show itself before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(generator->calls.isEmpty());
    send(20, 20);
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(eventIds(generator->calls[0]->request), idsFor(1, 20));
    EXPECT_EQ(controller->snapshot().state, SummaryGenerationState::generating);

    send(21, 45); // arrive while the request runs
    // 21 to 45 are 25 messages; the 20 in the running request do not count as pending.
    EXPECT_EQ(controller->snapshot().pendingCount, 25);
    generator->answer(QStringLiteral(" First summary "));
    // No new message arrives here: the 25 waiting ones already reach the threshold. The second
    // request takes the oldest 20 and leaves five behind.
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(eventIds(generator->calls[1]->request), idsFor(21, 40));
    // The text is trimmed for use as context, while the snapshot keeps it as the generator gave
    // it.
    EXPECT_EQ(generator->calls[1]->request.previousSummaries, QStringList{QStringLiteral("First summary")});
    EXPECT_EQ(controller->snapshot().lastResult->text, QStringLiteral(" First summary "));
}

TEST_F(SummaryControllerTest, RequestsCarryContextIdsAndAtMostTwoPreviousSummaries)
{
    // A blank streamer name has to fall back to "Kai", and "auto" to the interface language.
    make(countMode(2).copyWith({.streamerName = QStringLiteral("  "), .languageCode = QStringLiteral("auto")}));
    // Three rounds with the messages 1-2, 3-4 and 5-6 give the summaries A, B and C. The fourth
    // request may carry just the last two, oldest first.
    for (int round = 0; round < 3; ++round) {
        send(round * 2 + 1, round * 2 + 2);
        ASSERT_TRUE(waitForCalls(round + 1));
        generator->answer(QStringLiteral("summary %1").arg(QChar(u'A' + round)));
        ASSERT_TRUE(waitForState(SummaryGenerationState::idle));
    }
    send(7, 8);
    ASSERT_TRUE(waitForCalls(4));
    const SummaryGenerationRequest &request = generator->calls[3]->request;
    EXPECT_EQ(request.previousSummaries, (QStringList{QStringLiteral("summary B"), QStringLiteral("summary C")}));
    EXPECT_EQ(request.requestId, QStringLiteral("ffffffff-ffff-4fff-bfff-ffffffffffff"));
    EXPECT_EQ(request.sessionId, QStringLiteral("s1"));
    EXPECT_EQ(request.context.streamerName, QStringLiteral("Kai"));
    EXPECT_EQ(request.context.language, QStringLiteral("German"));
    EXPECT_EQ(request.messages[0].userName, QStringLiteral("VIEWER U1"));
}

// The interface language changed while the program runs: "auto" summaries
// speak the new one from the next request on, and the change is announced.
TEST_F(SummaryControllerTest, AnAutoSummaryFollowsAChangeOfTheInterfaceLanguage)
{
    make(countMode(2).copyWith({.languageCode = QStringLiteral("auto")}));
    send(1, 2);
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(generator->calls[0]->request.context.language, QStringLiteral("German"));
    generator->answer(QStringLiteral("summary A"));
    ASSERT_TRUE(waitForState(SummaryGenerationState::idle));

    // Counted before the change, so that the check sees a snapshot caused by the change itself.
    const qsizetype announced = snapshots.size();
    controller->setInterfaceLanguageCode(QStringLiteral("ja"));
    EXPECT_EQ(controller->interfaceLanguageCode(), QStringLiteral("ja"));
    EXPECT_GT(snapshots.size(), announced) << "listeners hear of the change";
    send(3, 4);
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(generator->calls[1]->request.context.language, QStringLiteral("Japanese"));
}

TEST_F(SummaryControllerTest, OnlyEligibleChatEntersAndRepeatedDeliveriesChangeNothing)
{
    // The high threshold keeps a request from starting, so pendingCount shows exactly what was let
    // in.
    make(countMode(20));
    EventPolicyDecision noSummary;
    noSummary.summaryAllowed = false;
    Q_EMIT streams.event(chat(1, QStringLiteral("hidden by policy"), QStringLiteral("u1"), QStringLiteral("s1"), noSummary));
    // Text made of spaces is as good as none and must stay out.
    Q_EMIT streams.event(chat(2, QStringLiteral("   ")));
    Q_EMIT streams.event(UnifiedEvent(QStringLiteral("event-3"), 1, UnifiedEventType::follow, StreamPlatform::kick,
                                      std::nullopt, std::nullopt, QStringLiteral("s1"), UtcTime::fromMicros(3),
                                      UtcTime::fromMicros(3), 3, PlatformUser(), std::make_shared<FollowPayload>(),
                                      EventPolicyDecision{}));
    send(4, 4);
    // The same event id again, as in a repeated delivery; it must not be counted twice.
    send(4, 4);
    EXPECT_EQ(controller->snapshot().pendingCount, 1);
}

TEST_F(SummaryControllerTest, IntervalTicksSendTheWholeWindowAndAnEmptyWindowSendsNothing)
{
    make(intervalMode(5));
    // The first tick finds an empty window and must not cause a request. The second, ten minutes
    // after the start, takes the three messages that have arrived since.
    clock.advance(5min);
    QCoreApplication::processEvents();
    EXPECT_TRUE(generator->calls.isEmpty());
    send(1, 3);
    clock.advance(5min);
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(eventIds(generator->calls[0]->request), idsFor(1, 3));
    EXPECT_EQ(generator->calls[0]->request.triggerMode, SummaryTriggerMode::interval);
}

TEST_F(SummaryControllerTest, GenerateNowSendsAFewMessagesAndCompletesAtOnceOnAnEmptyWindow)
{
    make(countMode(20));
    // Returns although no answer is given, which proves that an empty window starts no generation
    // to wait for.
    awaitTask(controller->generateNow());
    EXPECT_TRUE(generator->calls.isEmpty());
    send(1, 3);
    bool done = false;
    // Awaits the task on the side, so the test can see that generateNow() stays open until the
    // generation has its answer. The values are parameters because the lambda object does not
    // outlive this statement.
    auto running = [](QCoro::Task<void> task, bool *finished) -> QCoro::Task<void> {
        co_await std::move(task);
        *finished = true;
    }(controller->generateNow(), &done);
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(eventIds(generator->calls[0]->request), idsFor(1, 3));
    EXPECT_FALSE(done);
    generator->answer(QStringLiteral("ok"));
    EXPECT_TRUE(waitUntil([&] { return done; }));
}

TEST_F(SummaryControllerTest, ParkedMessagesReturnInTheirPlaceOnlyWhenEveryReasonHasCleared)
{
    make(countMode(20));
    send(1, 3, QStringLiteral("ann"));
    send(4, 5, QStringLiteral("bo"));
    // Carries the same id as the second message sent, which is how the moderation change finds it.
    const UnifiedEvent second = chat(2, QStringLiteral("message 2"), QStringLiteral("ann"));

    // Message 2 now has two reasons to stay out: it is hidden itself and its viewer is muted.
    // Messages 1 and 3 have the second reason alone.
    Q_EMIT streams.moderation(MessageModerationChange{second, MessageModerationDisposition::hidden});
    mutedViewers.insert(second.user().key());
    Q_EMIT streams.overrideChanged(UserOverrideChange{second.user().key(), std::nullopt});
    EXPECT_EQ(controller->snapshot().pendingCount, 2); // only bo's messages

    // The mute ends for ann's three messages, but just 1 and 3 return, which makes four with bo's
    // two.
    mutedViewers.clear();
    Q_EMIT streams.overrideChanged(UserOverrideChange{second.user().key(), std::nullopt});
    EXPECT_EQ(controller->snapshot().pendingCount, 4) << "message 2 is still hidden";

    Q_EMIT streams.moderation(MessageModerationChange{second, MessageModerationDisposition::visible});
    EXPECT_EQ(controller->snapshot().pendingCount, 5);
    // Not awaited, since the generation gets no answer in this test; the request itself is what
    // counts.
    auto forced = controller->generateNow();
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(eventIds(generator->calls[0]->request), idsFor(1, 5)) << "back in sequence order";
}

TEST_F(SummaryControllerTest, AViewerWhoseWidgetMessagesAreOffIsLeftOutOnlyWhileThatExclusionIsOn)
{
    make(countMode(20));
    // The name is left empty on purpose: the key matches the messages of "Viewer ann", so it does
    // not depend on the name.
    widgetOffViewers.insert(PlatformUser(StreamPlatform::twitch, QStringLiteral("ann"), QString()).key());
    send(1, 2, QStringLiteral("ann"));
    EXPECT_EQ(controller->snapshot().pendingCount, 0);
    // The two messages sent while the exclusion was on were set aside, not thrown away, and come
    // back when it goes off. The change is also written once.
    awaitTask(controller->updateSettings(controller->settings().copyWith({.excludeWidgetDisabledUsers = false})));
    EXPECT_EQ(controller->snapshot().pendingCount, 2);
    EXPECT_EQ(written.size(), 1);
}

TEST_F(SummaryControllerTest, AResultFromAnEarlierSessionIsDroppedAndTheWindowStartsAnew)
{
    make(countMode(2));
    send(1, 2);
    ASSERT_TRUE(waitForCalls(1));
    send(3, 3, QStringLiteral("u1"), QStringLiteral("s2")); // a new session resets the window first
    EXPECT_EQ(controller->snapshot().pendingCount, 1);
    // Answers the request of session s1 after s2 has begun; the text must not appear as a result.
    generator->answer(QStringLiteral("stale"));
    ASSERT_TRUE(waitForState(SummaryGenerationState::idle));
    EXPECT_FALSE(controller->snapshot().lastResult);

    // A change of session that comes without a message empties the window too, so message 3 is
    // gone.
    Q_EMIT streams.session(QStringLiteral("s3"));
    EXPECT_EQ(controller->snapshot().pendingCount, 0);
}

TEST_F(SummaryControllerTest, AFailurePutsTheMessagesBackAndTheErrorStaysWhileMessagesArrive)
{
    make(countMode(3));
    send(1, 3);
    ASSERT_TRUE(waitForCalls(1));
    // The three messages of the failed request go back into the window, which brings it to the
    // threshold again. That alone must not start another attempt.
    generator->fail(std::make_exception_ptr(
        SummaryGenerationException(QStringLiteral("AI_SUMMARY_TIMEOUT"), QStringLiteral("AI Summary took too long to respond."))));
    ASSERT_TRUE(waitForState(SummaryGenerationState::error));
    const QString error = QStringLiteral("SummaryGenerationException(AI_SUMMARY_TIMEOUT): AI Summary took too long to respond.");
    EXPECT_EQ(controller->snapshot().lastError, error);
    EXPECT_EQ(controller->snapshot().pendingCount, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(generator->calls.size(), 1) << "no retry at once";

    // The window already held as many messages as the threshold asks for, but after a failure the
    // count starts again and the pause has not passed.
    send(4, 4);
    EXPECT_EQ(controller->snapshot().lastError, error) << "a new message does not hide that summaries fail";
    EXPECT_EQ(controller->snapshot().state, SummaryGenerationState::error);
    QCoreApplication::processEvents();
    EXPECT_EQ(generator->calls.size(), 1) << "the next message does not retry before the schedule";
}

namespace {

// One trigger mode in the outage test. `name` becomes part of the test's name, so it may hold just
// letters, digits and underscores.
struct OutageCase {
    const char *name;
    SummarySettings settings;
    // The most messages the window holds at any time.
    int cap;
    // Messages that arrive once the service answers again.
    int laterMessages;
    // The first and last message of the one request after the recovery.
    qint64 first;
    qint64 last;
};

// GoogleTest finds this overload through the type's namespace and prints the name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const OutageCase &c, std::ostream *out) { *out << c.name; }

// The fixture is a plain test class, so the parameter support comes in as a second base.
class SummaryOutage : public SummaryControllerTest, public testing::WithParamInterface<OutageCase> {};

} // namespace

// A service that refuses every summary over 2,000 messages at 10 a second:
// the window keeps only what the next request can carry, the state stays
// failing with the service's words, and once the service answers again one
// request summarises the newest messages instead of a backlog.
TEST_P(SummaryOutage, TheWindowStaysBoundedFailingShowsAndRecoveryMakesOneRequest)
{
    const OutageCase &c = GetParam();
    generator->refusing = true;
    make(c.settings);
    // 2,000 steps of 100 ms make 200 seconds. The event loop turns in each step, so that a refusal
    // has taken effect before the next message.
    for (int i = 1; i <= 2000; ++i) {
        clock.advance(100ms);
        send(i, i);
        QCoreApplication::processEvents();
    }
    // Makes sure the outage covered more than one attempt; otherwise the checks below would prove
    // little.
    ASSERT_GE(generator->calls.size(), 2);
    int most = 0;
    // Looks through the recorded snapshots, because the last one alone would hide a window that
    // had grown and shrunk again.
    for (const SummarySnapshot &snapshot : std::as_const(snapshots))
        most = std::max(most, snapshot.pendingCount);
    EXPECT_EQ(most, c.cap);
    EXPECT_EQ(controller->snapshot().state, SummaryGenerationState::error);
    EXPECT_EQ(controller->snapshot().lastError, QStringLiteral("SummaryGenerationException(HTTP_404): Not found"));

    generator->refusing = false;
    // Also the index of the first request after the recovery, since the calls are numbered from
    // zero.
    const qsizetype before = generator->calls.size();
    clock.advance(SummaryController::retryPause);
    QCoreApplication::processEvents();
    // In the interval case `laterMessages` is 0, so the range 2001 to 2000 sends nothing and the
    // tick alone brings the request.
    send(2001, 2000 + c.laterMessages);
    ASSERT_TRUE(waitForCalls(before + 1));
    EXPECT_EQ(eventIds(generator->calls[before]->request), idsFor(c.first, c.last));
    generator->answer(QStringLiteral("back"));
    ASSERT_TRUE(waitForState(SummaryGenerationState::idle));
    EXPECT_FALSE(controller->snapshot().lastError);
    // One more turn of the loop, in which a leftover backlog would start its next request.
    QCoreApplication::processEvents();
    EXPECT_EQ(generator->calls.size(), before + 1) << "no backlog of older requests";
    EXPECT_EQ(controller->snapshot().pendingCount, 0);
}

// The cap equals what a request can carry: the threshold of 20 in count mode and 300 in interval
// mode. That is why the interval case expects 1701 to 2000 after 2,000 messages.
INSTANTIATE_TEST_SUITE_P(
    Modes, SummaryOutage,
    testing::Values(
        // The threshold counted again after the pause: the 20 newest.
        OutageCase{"message_count", SummaryControllerTest::countMode(20), 20, 20, 2001, 2020},
        // The first tick after the pause: the newest 300 of the outage.
        OutageCase{"interval", SummaryControllerTest::intervalMode(1), SummaryController::maxMessagesPerRequest, 0, 1701,
                   2000}),
    [](const testing::TestParamInfo<OutageCase> &testCase) { return std::string(testCase.param.name); });

namespace {

struct RefusedStormCase {
    const char *name;
    int messagesPerSecond;
    // When the refusing generator was asked, in ms from the first message.
    QList<qint64> attemptsAtMs;
};

void PrintTo(const RefusedStormCase &c, std::ostream *out) { *out << c.name; }

class SummaryRefusedStorm : public SummaryControllerTest, public testing::WithParamInterface<RefusedStormCase> {};

} // namespace

// A service that refuses every summary, 1,000 messages and a threshold of
// 20: after each failure the next attempt waits for 20 more messages and a
// minute since the failed attempt, never one request per message.
TEST_P(SummaryRefusedStorm, ARefusingServiceGetsOnlyTheScheduledAttempts)
{
    const RefusedStormCase &c = GetParam();
    generator->refusing = true;
    make(countMode(20));
    const auto started = clock.monotonicNow();
    // At 200 a second a step is 5,000 microseconds. The rate should divide a million evenly, or
    // the integer division shifts the expected times.
    const auto step = std::chrono::microseconds(1'000'000 / c.messagesPerSecond);
    QList<qint64> attemptsAtMs;
    for (int i = 1; i <= 1000; ++i) {
        // The first message arrives at time zero, so number 20 comes after 19 steps: 19 times 5 ms
        // is the 95 ms of the first case.
        if (i > 1)
            clock.advance(step);
        const qsizetype before = generator->calls.size();
        send(i, i);
        QCoreApplication::processEvents();
        // The clock stands still while the loop runs, so calls that appeared in this step get the
        // time of its message.
        for (qsizetype call = before; call < generator->calls.size(); ++call)
            attemptsAtMs.append(std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonicNow() - started).count());
    }
    EXPECT_EQ(attemptsAtMs, c.attemptsAtMs);
    EXPECT_EQ(controller->snapshot().pendingCount, 20) << "the newest messages the next request can carry";
}

// The pause is 60,000 ms from the failed attempt: 1,900 leads to 61,900, and the next, at 121,900,
// would come after the last message at 99,900. At two a second the last message comes at 499,500,
// which leaves room for nine attempts.
INSTANTIATE_TEST_SUITE_P(
    Rates, SummaryRefusedStorm,
    testing::Values(
        // 1,000 messages in 5 s: the pause outlasts them.
        RefusedStormCase{"at_200_a_second", 200, {95}},
        // In 100 s: once at the 20th message, once after the first minute.
        RefusedStormCase{"at_10_a_second", 10, {1'900, 61'900}},
        // In 500 s: once a minute, the pause does not grow.
        RefusedStormCase{"at_2_a_second", 2,
                         {9'500, 69'500, 129'500, 189'500, 249'500, 309'500, 369'500, 429'500, 489'500}}),
    [](const testing::TestParamInfo<RefusedStormCase> &testCase) { return std::string(testCase.param.name); });

// After a failure in message-count mode, the threshold counts again from the
// failure, on top of the pause; the streamer's retry does not wait.
TEST_F(SummaryControllerTest, AfterAFailureTheThresholdCountsAgainAndGenerateNowDoesNotWait)
{
    make(countMode(20));
    send(1, 20);
    ASSERT_TRUE(waitForCalls(1));
    // A StateError is not one of the generator's own exceptions, yet it has to count as a failed
    // generation just the same.
    generator->fail(std::make_exception_ptr(StateError(QStringLiteral("offline"))));
    ASSERT_TRUE(waitForState(SummaryGenerationState::error));

    // Goes well past the pause, so that the message count alone can hold the next request back.
    clock.advance(5min);
    send(21, 39);
    QCoreApplication::processEvents();
    EXPECT_EQ(generator->calls.size(), 1) << "19 messages since the failure";
    send(40, 40);
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(eventIds(generator->calls[1]->request), idsFor(21, 40)) << "the newest messages, not the refused ones";
    generator->fail(std::make_exception_ptr(StateError(QStringLiteral("offline"))));
    ASSERT_TRUE(waitForState(SummaryGenerationState::error));

    // The clock has not moved since the second failure and no message has come, so neither the
    // pause nor the count would allow this request. It carries the messages that the failure put
    // back.
    auto forced = controller->generateNow();
    ASSERT_TRUE(waitForCalls(3));
    EXPECT_EQ(eventIds(generator->calls[2]->request), idsFor(21, 40));
    generator->answer(QStringLiteral("back"));
    ASSERT_TRUE(waitForState(SummaryGenerationState::idle));
    // Still no time has passed since that failure; the request can start because the success in
    // between lifted the pause.
    send(41, 60);
    ASSERT_TRUE(waitForCalls(4)) << "a success ends the pause";
}

// Interval mode: every tick tries again, also after failures in a row; the
// first tick after the service answers again sends.
TEST_F(SummaryControllerTest, IntervalFailuresTryAgainAtEveryTickAndTheFirstAfterARecoverySends)
{
    generator->refusing = true;
    make(intervalMode(1));
    const auto started = clock.monotonicNow();
    QList<int> attemptsAtMinute;
    std::optional<int> firstSummaryAtMinute;
    for (int minute = 1; minute <= 24; ++minute) {
        // The minutes 1 to 19 are refused, and from minute 20 on the calls wait for an answer.
        if (minute == 20)
            generator->refusing = false;
        // One message before each tick, since a tick with an empty window would send nothing.
        send(minute, minute);
        const qsizetype before = generator->calls.size();
        clock.advance(1min);
        QCoreApplication::processEvents();
        if (generator->calls.size() > before) {
            const int at = int(std::chrono::duration_cast<std::chrono::minutes>(clock.monotonicNow() - started).count());
            attemptsAtMinute.append(at);
            // A refused call has already ended with its exception; the others need an answer
            // before the next tick can send again.
            if (!generator->refusing) {
                generator->answer(QStringLiteral("summary"));
                ASSERT_TRUE(waitForState(SummaryGenerationState::idle));
                if (!firstSummaryAtMinute)
                    firstSummaryAtMinute = at;
            }
        }
    }
    QList<int> everyMinute;
    for (int minute = 1; minute <= 24; ++minute)
        everyMinute.append(minute);
    EXPECT_EQ(attemptsAtMinute, everyMinute);
    EXPECT_EQ(firstSummaryAtMinute, 20);
}

namespace {

// One trigger mode in the recovery test; the virtual time limit is chosen so that the sixth
// request just fits.
struct RecoveryCase {
    const char *name;
    SummarySettings settings;
    // Time between two chat messages.
    std::chrono::seconds messageEvery;
    // By then the service, refusing its first five requests, has had the
    // sixth, which it answered.
    std::chrono::seconds summarisedBy;
};

void PrintTo(const RecoveryCase &c, std::ostream *out) { *out << c.name; }

class SummaryRecovery : public SummaryControllerTest, public testing::WithParamInterface<RecoveryCase> {};

} // namespace

// The product service refuses five summaries in a row, then accepts again:
// the next summary that is due goes out at its trigger, not after a pause
// that the refusals made longer and longer.
TEST_P(SummaryRecovery, OnceTheServiceAcceptsAgainTheNextDueSummaryGoesOutAtItsTrigger)
{
    const RecoveryCase &c = GetParam();
    FakeSummaryService service(&clock);
    // Five refusals are queued, and the sixth request gets the service's normal answer. The client
    // does not repeat a 503 by itself, so the number of requests equals the number of attempts.
    for (int i = 0; i < 5; ++i)
        service.failNextWith(503, Json::object());
    CountingTokens tokens;
    make(c.settings, std::make_shared<ApiSummaryGenerator>(
                         std::make_unique<SummaryApi>(tokens.provider(), service.baseUrl(), clock, nullptr)));
    const auto started = clock.monotonicNow();
    std::optional<SummaryGenerationResult> summary;
    // Ends at the first summary. The time limit stops the loop if the controller waits longer than
    // its trigger asks for.
    for (qint64 i = 1; !summary && clock.monotonicNow() - started <= c.summarisedBy; ++i) {
        send(i, i);
        clock.advance(c.messageEvery);
        QCoreApplication::processEvents();
        // The exchange with the fake service needs real turns of the event loop while the virtual
        // clock stands still, so a request takes no virtual time.
        ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state != SummaryGenerationState::generating; }));
        summary = controller->snapshot().lastResult;
        // After the fifth refusal the service's failure has to be visible, in the wording of the
        // client.
        if (!summary && service.requests().size() == 5) {
            EXPECT_EQ(controller->snapshot().lastError, QStringLiteral("SummaryGenerationException(AI_SUMMARY_REQUEST_"
                                                                       "FAILED): Lumora AI Summary request failed."));
        }
    }
    EXPECT_TRUE(summary.has_value()) << "requests by then: " << service.requests().size();
    EXPECT_EQ(service.requests().size(), 6);
    EXPECT_EQ(controller->snapshot().state, SummaryGenerationState::idle);
    EXPECT_FALSE(controller->snapshot().lastError);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SummaryRecovery,
    testing::Values(
        // A tick every five minutes: five refused (5 to 25), the sixth at 30.
        RecoveryCase{"interval", SummaryControllerTest::intervalMode(5), 60s, 30min},
        // A message a second, threshold 20: the first attempt at 20 s, then
        // each a minute after the one before; the sixth at 320 s.
        RecoveryCase{"message_count", SummaryControllerTest::countMode(20), 1s, 320s}),
    [](const testing::TestParamInfo<RecoveryCase> &testCase) { return std::string(testCase.param.name); });

TEST_F(SummaryControllerTest, SwitchingOffWhileARequestRunsDropsItsResultAndShowsIdleAtOnce)
{
    make(countMode(2));
    send(1, 2);
    ASSERT_TRUE(waitForCalls(1));
    // Returns while the request is still unanswered, so the change of settings does not wait for
    // the running generation.
    awaitTask(controller->updateSettings(controller->settings().copyWith({.enabled = false})));
    EXPECT_EQ(controller->snapshot().state, SummaryGenerationState::idle);
    // The generator cannot be stopped and still answers; the controller has to drop that result.
    generator->answer(QStringLiteral("too late"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return !snapshots.isEmpty() && !snapshots.last().lastResult; }));
    EXPECT_FALSE(controller->snapshot().lastResult);
}

TEST_F(SummaryControllerTest, AFailedSettingsWriteBecomesTheLastErrorAndTheSettingsStayInForce)
{
    make(countMode(20));
    failWrites = true;
    // The failed write does not throw out of updateSettings(); it shows up in the snapshot
    // instead.
    awaitTask(controller->updateSettings(controller->settings().copyWith({.messageThreshold = 2})));
    EXPECT_EQ(controller->snapshot().state, SummaryGenerationState::error);
    EXPECT_EQ(controller->snapshot().lastError, QStringLiteral("Could not save AI Summary settings: Bad state: disk full"));
    // The new threshold applies at once although it could not be saved.
    EXPECT_EQ(controller->settings().messageThreshold(), 2);
}

TEST_F(SummaryControllerTest, AHugeIntervalWindowSendsOnlyTheNewestMessagesAndAFailureKeepsOnlyThose)
{
    make(intervalMode(1));
    send(1, 10'000);
    clock.advance(1min);
    ASSERT_TRUE(waitForCalls(1));
    // The reference stays valid if the list grows, because the list holds pointers to the records.
    const SummaryGenerationRequest &request = generator->calls[0]->request;
    ASSERT_EQ(request.messages.size(), SummaryController::maxMessagesPerRequest);
    // The newest 300 of 10,000 begin at 10,000 - 300 + 1 = 9701.
    EXPECT_EQ(request.messages.first().eventId, QStringLiteral("event-9701"));
    EXPECT_EQ(request.messages.last().eventId, QStringLiteral("event-10000"));

    generator->fail(std::make_exception_ptr(StateError(QStringLiteral("offline"))));
    ASSERT_TRUE(waitForState(SummaryGenerationState::error));
    // Just the 300 messages of the request come back; the older 9,700 were given up when it was
    // made.
    EXPECT_EQ(controller->snapshot().pendingCount, SummaryController::maxMessagesPerRequest);
}

TEST_F(SummaryControllerTest, DisposeWaitsForTheRunningGenerationThenDisposesTheGeneratorAndStopsEmitting)
{
    make(countMode(2));
    send(1, 2);
    ASSERT_TRUE(waitForCalls(1));
    bool disposed = false;
    // Awaits dispose() on the side, because the test itself still has to answer the generation
    // that dispose() waits for.
    auto running = [](QCoro::Task<void> task, bool *finished) -> QCoro::Task<void> {
        co_await std::move(task);
        *finished = true;
    }(controller->dispose(), &disposed);
    QCoreApplication::processEvents();
    EXPECT_FALSE(disposed);
    generator->answer(QStringLiteral("last"));
    ASSERT_TRUE(waitUntil([&] { return disposed; }));
    EXPECT_TRUE(generator->disposed);
    // Taken after dispose() has finished, so snapshots sent while it ran do not count against the
    // controller.
    const qsizetype emitted = snapshots.size();
    send(3, 10);
    EXPECT_EQ(snapshots.size(), emitted);
}

#include "summary_controller_test.moc"
