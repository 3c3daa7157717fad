/*
 * Drives the event processor against an in-memory store, a real event bus and a clock the tests
 * set by hand. The fixture submits deliveries without waiting, records each outcome under its call
 * index, and collects what the bus publishes; drain() then waits until the processor is idle
 * before anything is checked. The tests cover numbering, grouped writes, repeated deliveries,
 * refused writes, mismatched viewers and exclusive sections. The last test works on the bus alone
 * and checks failing listeners and disposal.
 */
#include "core/events/application/event_processor.h"

#include "core/common/id_generator.h"
#include "core/common/lumora_exception.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "in_memory_event_repository.h"
#include "support/await_task.h"
#include "support/test_events.h"
#include "support/virtual_clock.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The callbacks given to the processor and the bus listener capture the fixture and write into its
// members, so the fixture has to outlive whatever it submits.
class EventProcessorTest : public ::testing::Test {
protected:
    // This body runs after all member initializers, so the bus listener is already connected.
    // Starting from 0 makes the first event number 1.
    EventProcessorTest() { create(0); }

    // Builds a new processor in place of the current one, on the same store and bus. Call it
    // before submitting, since tasks already started belong to the processor it replaces.
    void create(qint64 lastSequence)
    {
        processor = std::make_unique<EventProcessor>(
            clock, store, bus,
            [](const PlatformUser &user) {
                // The resolved name "Custom" differs from the delivered "Viewer", so a test can
                // tell which of the two a later step was given.
                return ResolvedPlatformUser(user.platform(), user.platformUserId(), user.displayName(),
                                            QStringLiteral("Custom"));
            },
            [this](const NormalizedPlatformEvent &, const ResolvedPlatformUser &viewer) {
                judgedViewers.append(viewer.displayName());
                EventPolicyDecision decision;
                // Set explicitly so that a test can see this decision arrive in the finished
                // event.
                decision.ttsAllowed = false;
                return decision;
            },
            ids, [this] { return activeSession; },
            [this](const NormalizedPlatformEvent &event) -> std::optional<QString> {
                // Only this live session maps to a stored one. For others, such as "live-1", the
                // empty answer leaves the choice to the active session.
                if (event.platformLiveSessionId() == QStringLiteral("old-live"))
                    return QStringLiteral("session-old");
                return std::nullopt;
            },
            lastSequence);
    }

    // Starts processing; the result lands in `results` (or `failures`) by call order.
    void submit(const NormalizedPlatformEvent &event, bool ephemeral = false)
    {
        // The index is taken before the task starts, so it follows the order of submit() calls
        // even if tasks finish in another order.
        const int index = submitted++;
        auto task = ephemeral ? processor->processEphemeral(event) : processor->process(event);
        running.push_back(recordInto(std::move(task), index));
    }
    // Both parameters are taken by value because submit() returns while this coroutine may still
    // be suspended. A failure is caught and kept as text, so one rejected event does not disturb
    // the others.
    QCoro::Task<void> recordInto(QCoro::Task<UnifiedEvent> task, int index)
    {
        try {
            UnifiedEvent event = co_await std::move(task);
            results.insert(index, event);
        } catch (const std::exception &error) {
            const QString text = exceptionText(error);
            failures.insert(index, text);
        }
    }
    void drain() { awaitTask(processor->idle()); }

    // Members are initialized in the order they are declared: ids is built from clock, and
    // listening needs both bus and published to exist before it.
    VirtualClock clock;
    MonotonicIdGenerator ids{clock};
    InMemoryEventRepository store;
    UnifiedEventBus bus;
    // The processor asks for this through a callback, so a test can change it halfway and later
    // events see the new value.
    std::optional<QString> activeSession = QStringLiteral("session-live");
    std::unique_ptr<EventProcessor> processor;
    QList<QString> judgedViewers;
    int submitted = 0;
    std::vector<QCoro::Task<void>> running;
    // Reading a missing index with [] on these maps inserts a default value, so absence has to be
    // checked with contains().
    QMap<int, UnifiedEvent> results;
    QMap<int, QString> failures;
    QList<UnifiedEvent> published;
    QMetaObject::Connection listening = QObject::connect(&bus, &UnifiedEventBus::eventPublished,
                                                         [this](const UnifiedEvent &event) { published.append(event); });
};

TEST_F(EventProcessorTest, BuildsNumbersStoresAndPublishesInArrivalOrder)
{
    // Pretends that 41 is the highest stored number, so the three events below get 42, 43 and 44.
    // The ephemeral one uses 43 although it is not stored, which leaves a gap in the store.
    create(41);
    const auto first = test_events::chat(StreamPlatform::twitch, QStringLiteral("m1"), QStringLiteral("hi"),
                                         QStringLiteral("live-1"));
    submit(first);
    submit(test_events::follow(StreamPlatform::kick), true);
    submit(test_events::chat(StreamPlatform::youtube, QStringLiteral("m2"), QStringLiteral("yo"),
                             QStringLiteral("old-live")));
    drain();

    ASSERT_EQ(published.size(), 3);
    EXPECT_EQ(published[0].sequence(), 42) << "numbering continues after the stored maximum";
    EXPECT_EQ(published[1].sequence(), 43);
    EXPECT_EQ(published[2].sequence(), 44);
    EXPECT_EQ(store.events().size(), 2) << "the ephemeral event is not stored";

    const UnifiedEvent &event = published[0];
    EXPECT_TRUE(event.eventId().startsWith(QStringLiteral("event-")));
    EXPECT_EQ(event.schemaVersion(), 1);
    EXPECT_EQ(event.type(), UnifiedEventType::chatMessage);
    EXPECT_EQ(event.platformEventId(), QStringLiteral("m1"));
    EXPECT_EQ(event.platformLiveSessionId(), QStringLiteral("live-1"));
    EXPECT_EQ(event.sessionId(), QStringLiteral("session-live")) << "no delivery session: the active one";
    // Nothing moves the virtual clock in this test, so the time of arrival still equals now().
    EXPECT_EQ(event.receivedAt(), clock.now());
    EXPECT_EQ(event.user().displayName(), QStringLiteral("Viewer")) << "the delivered viewer, not the resolved one";
    EXPECT_EQ(judgedViewers.first(), QStringLiteral("Custom")) << "the policy judges the resolved viewer";
    EXPECT_FALSE(event.policy().ttsAllowed);
    EXPECT_EQ(payloadAs<ChatMessagePayload>(event.payload())->plainText(), QStringLiteral("hi"));
    EXPECT_FALSE(published[1].sessionId()) << "an ephemeral event has no session";
    EXPECT_EQ(published[2].sessionId(), QStringLiteral("session-old")) << "the delivery's own session wins";
    EXPECT_EQ(results[0].eventId(), published[0].eventId());
}

// A connector hands over a page of chat in one go: the page is one write
// (one commit of the database), and what comes while it is written the next.
TEST_F(EventProcessorTest, EventsHandedOverTogetherGoToTheStoreInOneWrite)
{
    // The loop never returns to the event loop, so all five are handed over before any wait.
    for (int i = 0; i < 5; ++i)
        submit(test_events::chat(StreamPlatform::youtube, QStringLiteral("page-%1").arg(i), QStringLiteral("hi"),
                                 QStringLiteral("live-1")));
    // Handed over while the page is written: the next write.
    QObject::connect(&bus, &UnifiedEventBus::eventPublished, processor.get(), [this](const UnifiedEvent &event) {
        // Reacting to one event only keeps this listener from submitting again for each event
        // published, including its own.
        if (event.platformEventId() == QStringLiteral("page-0"))
            for (int i = 0; i < 3; ++i)
                submit(test_events::chat(StreamPlatform::youtube, QStringLiteral("next-%1").arg(i),
                                         QStringLiteral("hi"), QStringLiteral("live-1")));
    });
    // The listener submits three more events while the first wait runs; the second wait covers
    // those.
    drain();
    drain();

    // One entry per group write, holding its size: the five of the page, then the three that came
    // meanwhile.
    EXPECT_EQ(store.groupWrites(), (QList<qsizetype>{5, 3}));
    ASSERT_EQ(published.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(published[i].sequence(), i + 1) << "arrival order holds";
    EXPECT_EQ(published[5].platformEventId(), QStringLiteral("next-0"));
}

TEST_F(EventProcessorTest, ARepeatedDeliveryGivesTheStoredEventOnce)
{
    const auto message = test_events::chat(StreamPlatform::twitch, QStringLiteral("m1"), QStringLiteral("hi"),
                                           QStringLiteral("live-1"));
    submit(message);
    // The second caller is answered with the event already stored, carrying the same id and number
    // 1. Nothing is published for it, and m2 gets number 2.
    submit(message);
    submit(test_events::chat(StreamPlatform::twitch, QStringLiteral("m2"), QStringLiteral("next")));
    drain();
    ASSERT_EQ(published.size(), 2);
    EXPECT_EQ(results[1].eventId(), results[0].eventId());
    EXPECT_EQ(results[1].sequence(), 1);
    EXPECT_EQ(results[2].sequence(), 2) << "a repeat uses no number";
    EXPECT_EQ(store.events().size(), 2);
}

TEST_F(EventProcessorTest, AnEventTheStoreRefusesIsStillShownAndFailsItsCaller)
{
    // A full disk refuses the write: the message still reaches the screens.
    store.refuseWhen([](const UnifiedEvent &event) { return event.platformEventId() == QStringLiteral("bad"); });
    submit(test_events::chat(StreamPlatform::kick, QStringLiteral("ok-1"), QStringLiteral("a")));
    submit(test_events::chat(StreamPlatform::kick, QStringLiteral("bad"), QStringLiteral("b")));
    submit(test_events::chat(StreamPlatform::kick, QStringLiteral("ok-2"), QStringLiteral("c")));
    drain();
    EXPECT_TRUE(failures[1].contains(QStringLiteral("the store refused")));
    // The failed call must leave no result either, so its caller sees the error and not an event.
    EXPECT_FALSE(results.contains(1));
    ASSERT_EQ(published.size(), 3) << "the refused event is published all the same";
    EXPECT_EQ(published[1].platformEventId(), QStringLiteral("bad"));
    EXPECT_EQ(payloadAs<ChatMessagePayload>(published[1].payload())->plainText(), QStringLiteral("b"));
    EXPECT_EQ(published[0].sequence(), 1);
    EXPECT_EQ(published[1].sequence(), 2) << "it keeps the number it used";
    EXPECT_EQ(published[2].sequence(), 3);
    // The store holds numbers 1 and 3: a refusal in the middle doesn't keep the event after it
    // from being stored.
    EXPECT_EQ(store.events().size(), 2);
}

TEST_F(EventProcessorTest, RejectsAViewerOfAnotherPlatform)
{
    const auto good = test_events::chat(StreamPlatform::twitch, QStringLiteral("m1"), QStringLiteral("hi"));
    // The event stays a Twitch one while its viewer is now from Kick, the mismatch the processor
    // must refuse.
    const NormalizedPlatformEvent mixed = good.copyWith(test_events::viewer(StreamPlatform::kick));
    submit(mixed);
    submit(good);
    drain();
    EXPECT_EQ(failures[0], QStringLiteral("Bad state: Connector emitted twitch event with kick user identity."));
    EXPECT_EQ(results[1].sequence(), 1) << "the rejected event used no number";
    // The store counts a query only for an event with a platform event id and, outside TikTok
    // chat, raw data. One therefore stands for the good event alone.
    EXPECT_EQ(store.deliveryQueries(), 1) << "nor a delivery query";
}

TEST_F(EventProcessorTest, AnExclusiveSectionHoldsLaterEventsUntilItEnds)
{
    submit(test_events::chat(StreamPlatform::twitch, QStringLiteral("before"), QStringLiteral("a")));
    QList<QString> seenInSection;
    auto section = processor->runExclusive([&]() -> QCoro::Task<> {
        // Everything handed over before the section is done before the action runs.
        for (const auto &event : std::as_const(published))
            seenInSection.append(*event.platformEventId());
        clock.advance(0s);
        // Suspending here keeps the section open across turns of the event loop, so the event
        // submitted below has to wait for it.
        co_await QCoro::sleepFor(1ms);
        // Changed only after the pause, so an event that had picked its session too early would
        // carry "session-live".
        activeSession = QStringLiteral("session-after");
    });
    const UtcTime handedOver = clock.now();
    submit(test_events::chat(StreamPlatform::twitch, QStringLiteral("during"), QStringLiteral("b")));
    // Moves time on while the event is held. Stamping it when processed would give handedOver plus
    // 5 seconds, which the check below tells apart.
    clock.setNow(handedOver + 5s);
    awaitTask(std::move(section));
    drain();

    EXPECT_EQ(seenInSection, QList<QString>{QStringLiteral("before")});
    ASSERT_EQ(published.size(), 2);
    EXPECT_EQ(published[1].platformEventId(), QStringLiteral("during"));
    EXPECT_EQ(published[1].receivedAt(), handedOver) << "received when handed over, not when processed";
    EXPECT_EQ(published[1].sessionId(), QStringLiteral("session-after")) << "its session is decided after the section";
}

TEST_F(EventProcessorTest, AFailingExclusiveActionStillClosesTheSection)
{
    auto failing = processor->runExclusive([]() -> QCoro::Task<> {
        co_await QCoro::sleepFor(1ms);
        throw StateError(QStringLiteral("merge failed"));
    });
    submit(test_events::chat(StreamPlatform::twitch, QStringLiteral("held"), QStringLiteral("a")));
    // Awaiting the task rethrows the action's error to whoever asked for the section.
    EXPECT_THROW(awaitTask(std::move(failing)), StateError);
    // A second section can finish only if the failed one was closed. It also shows that the
    // action's value is passed through to the caller.
    const int result = awaitTask(processor->runExclusive<int>([]() -> QCoro::Task<int> { co_return 7; }));
    EXPECT_EQ(result, 7);
    drain();
    // The event held behind the failed section is still published.
    ASSERT_EQ(published.size(), 1);
}

TEST_F(EventProcessorTest, ExclusiveSectionsNeverOverlap)
{
    int inside = 0;
    int most = 0;
    // Counts how many actions are inside at once. The sleep is what gives another section the
    // chance to enter: two overlapping ones would raise most to 2.
    auto section = [&]() -> QCoro::Task<> {
        most = std::max(most, ++inside);
        co_await QCoro::sleepFor(2ms);
        --inside;
    };
    // All three are requested before any is awaited, so they compete for the section. They must
    // all be awaited before the test ends, as the action refers to its local counters.
    auto a = processor->runExclusive(section);
    auto b = processor->runExclusive(section);
    auto c = processor->runExclusive(section);
    awaitTask(std::move(a));
    awaitTask(std::move(b));
    awaitTask(std::move(c));
    EXPECT_EQ(most, 1);
}

TEST(UnifiedEventBus, AFailingListenerKeepsNoEventFromTheOthersAndDisposeEndsPublishing)
{
    UnifiedEventBus bus;
    QObject context;
    QList<QString> calls;
    bus.subscribe(&context, [&](const UnifiedEvent &) {
        calls.append(QStringLiteral("first"));
        // Thrown from the listener that is called first, so "second" in the list proves that the
        // bus carried on past the error.
        throw StateError(QStringLiteral("listener bug"));
    });
    bus.subscribe(&context, [&](const UnifiedEvent &) { calls.append(QStringLiteral("second")); });
    bool closed = false;
    QObject::connect(&bus, &UnifiedEventBus::closed, [&] { closed = true; });

    bus.publish(UnifiedEvent());
    EXPECT_EQ(calls, (QList<QString>{QStringLiteral("first"), QStringLiteral("second")}));
    awaitTask(bus.dispose());
    EXPECT_TRUE(closed);
    // After disposal publishing has no effect, so the list stays at two calls.
    bus.publish(UnifiedEvent());
    EXPECT_EQ(calls.size(), 2);
}

} // namespace
