/*
 * Checks two controllers that keep per-message state in memory and persist it, one for moderation
 * dispositions and one for importance marks. Each fixture seeds events, builds a controller over
 * them, and records `changed` signals and reported write errors in lists. The repositories belong
 * to the fixtures and outlive any one controller, so disposing the controller and calling start()
 * again plays an application restart. Moderation tests read stored rows, write counts and write
 * errors only after awaiting dispose(), so their checks do not depend on when a write ends.
 * Transient events are registered straight with a controller and never seeded.
 */
#include "core/live/application/message_importance_controller.h"
#include "core/live/application/message_moderation_controller.h"

#include "../events/in_memory_event_repository.h"
#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/live/data/in_memory_message_state_repositories.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

namespace {

// Only the id, sequence and type vary; sender, platform and timestamps are fixed. Every type other
// than chatMessage gets the follow payload, so the subscription event seeded further down carries
// one too.
UnifiedEvent event(const QString &id, qint64 sequence, UnifiedEventType type = UnifiedEventType::chatMessage)
{
    // Both branches are converted to EventPayloadPtr because a conditional expression needs one
    // common type, which shared pointers to two different payload classes do not offer.
    EventPayloadPtr payload = type == UnifiedEventType::chatMessage
                                  ? EventPayloadPtr(std::make_shared<ChatMessagePayload>(QStringLiteral("hi")))
                                  : EventPayloadPtr(FollowPayload::instance());
    return UnifiedEvent(id, 1, type, StreamPlatform::twitch, std::nullopt, std::nullopt, std::nullopt,
                        UtcTime::fromMicros(1), UtcTime::fromMicros(2), sequence,
                        PlatformUser(StreamPlatform::twitch, QStringLiteral("u1"), QStringLiteral("Viewer")), payload,
                        EventPolicyDecision());
}

// Takes a callable instead of a finished task, so an exception is caught whether it comes from the
// call itself or from awaiting the result. Exceptions that are not a LumoraException pass through
// and fail the test.
template <typename Call>
QString refusal(Call call)
{
    try {
        awaitTask(call());
    } catch (const LumoraException &error) {
        return error.toString();
    }
    return QStringLiteral("accepted");
}

// Moderation writes that fail while `failing` is set.
class FlakyModerationRepository final : public MessageModerationRepository {
public:
    QCoro::Task<QList<MessageModerationState>> all() override { return _inner.all(); }
    QCoro::Task<> upsert(MessageModerationState state) override
    {
        // Counted ahead of the failure check, so a refused write still shows up in `writes`.
        ++writes;
        if (failing)
            throw StateError(QStringLiteral("disk full"));
        co_await _inner.upsert(state);
    }
    QCoro::Task<> remove(QString eventId) override
    {
        // Deletions share the counter with upserts, so a check on `writes` covers both kinds of
        // access.
        ++writes;
        co_await _inner.remove(eventId);
    }

    bool failing = false;
    int writes = 0;

private:
    InMemoryMessageModerationRepository _inner;
};

class MessageModerationControllerTest : public ::testing::Test {
protected:
    MessageModerationControllerTest()
    {
        // One event that may be moderated and one whose id is known but whose type must be
        // refused.
        events.seed(event(QStringLiteral("chat-1"), 1));
        events.seed(event(QStringLiteral("follow-1"), 2, UnifiedEventType::follow));
        start();
    }
    // A test that calls this again must dispose the running controller first, because the
    // assignment destroys it. The repository stays the same, so the new controller loads what the
    // old one stored.
    void start()
    {
        controller = std::make_unique<MessageModerationController>(
            clock, events, [this](const std::exception_ptr &error) { writeErrors.append(error); }, repository);
        // Connected before initialize(), so a signal sent while loading would be recorded as well.
        QObject::connect(controller.get(), &MessageModerationController::changed,
                         [this](const MessageModerationChange &change) { changes.append(change.disposition); });
        awaitTask(controller->initialize());
    }
    // `controller` is declared before `writeErrors` and `changes` and is therefore destroyed after
    // them. Disposing it here happens while the lists its callbacks append to still exist. Some
    // tests have disposed it already, so a second dispose() has to be harmless.
    void TearDown() override { awaitTask(controller->dispose()); }
    UnifiedEvent set(const QString &id, MessageModerationDisposition disposition)
    {
        return awaitTask(controller->setDisposition(id, disposition));
    }
    QList<MessageModerationState> stored() { return awaitTask(repository.all()); }

    VirtualClock clock;
    InMemoryEventRepository events;
    FlakyModerationRepository repository;
    std::unique_ptr<MessageModerationController> controller;
    QList<std::exception_ptr> writeErrors;
    QList<MessageModerationDisposition> changes;
};

TEST_F(MessageModerationControllerTest, RefusesUnknownMessagesAndOtherEvents)
{
    EXPECT_EQ(refusal([&] { return controller->setDisposition(QStringLiteral("nope"), MessageModerationDisposition::hidden); }),
              QStringLiteral("Bad state: Message nope does not exist."));
    // This id is found, so the refusal comes from the event's type and has a different text from
    // the unknown id above.
    EXPECT_EQ(refusal([&] {
                  return controller->setDisposition(QStringLiteral("follow-1"), MessageModerationDisposition::hidden);
              }),
              QStringLiteral("Bad state: Only chat messages can be hidden or marked as spoilers."));
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(MessageModerationControllerTest, ChangesMemoryFirstAndWritesOncePerChange)
{
    const QString id = QStringLiteral("chat-1");
    set(id, MessageModerationDisposition::spoiler);
    set(id, MessageModerationDisposition::spoiler);
    EXPECT_EQ(changes.size(), 1) << "the same disposition twice changes nothing";
    EXPECT_TRUE(controller->revealSpoilerForStreamer(id)) << "a new reveal is told";
    EXPECT_TRUE(controller->isSpoilerRevealedForStreamer(id));
    EXPECT_FALSE(controller->revealSpoilerForStreamer(id)) << "revealing again changes nothing";
    set(id, MessageModerationDisposition::spoiler);
    EXPECT_TRUE(controller->isSpoilerRevealedForStreamer(id)) << "no change keeps the reveal";

    set(id, MessageModerationDisposition::hidden);
    // The reveal belongs to the spoiler state: it survives setting spoiler again but not a move to
    // another disposition.
    EXPECT_FALSE(controller->isSpoilerRevealedForStreamer(id)) << "hiding covers a revealed spoiler";
    EXPECT_FALSE(controller->revealSpoilerForStreamer(id));
    EXPECT_FALSE(controller->isSpoilerRevealedForStreamer(id)) << "only spoilers can be revealed";
    EXPECT_TRUE(controller->isPubliclySuppressed(id));
    awaitTask(controller->dispose());
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored()[0].disposition(), MessageModerationDisposition::hidden);
    // Four set() calls have run: spoiler three times, then hidden. Only the first and the last
    // alter the disposition, and reveals are not stored, which leaves 2 writes.
    EXPECT_EQ(repository.writes, 2);

    start(); // a restart reads the stored state back
    EXPECT_EQ(controller->dispositionFor(id), MessageModerationDisposition::hidden);
    set(id, MessageModerationDisposition::visible);
    EXPECT_FALSE(controller->isPubliclySuppressed(id));
    awaitTask(controller->dispose());
    EXPECT_TRUE(stored().isEmpty()) << "visible is stored as no row";
}

TEST_F(MessageModerationControllerTest, AFailedWriteIsReportedAndMemoryKeepsTheChange)
{
    repository.failing = true;
    set(QStringLiteral("chat-1"), MessageModerationDisposition::hidden);
    // The set() above did not throw although the repository did. The StateError goes to the
    // callback given in start(), and awaiting dispose() makes sure it has arrived before the list
    // is checked.
    awaitTask(controller->dispose());
    EXPECT_EQ(writeErrors.size(), 1);
    EXPECT_EQ(controller->dispositionFor(QStringLiteral("chat-1")), MessageModerationDisposition::hidden);
}

TEST_F(MessageModerationControllerTest, TransientMessagesAreModeratedInMemoryAndForgottenOldestFirst)
{
    // Fills the transient list exactly to its limit, with t-1 as the oldest. The literal id
    // `t-251` used below relies on that limit being 250; with a higher one this loop would already
    // have registered it.
    for (int i = 1; i <= MessageModerationController::transientLimit; ++i)
        controller->registerTransientEvent(event(QStringLiteral("t-%1").arg(i), 1000 + i));
    // Arrives when the list is full. If it took a place, t-1 would be pushed out here and the next
    // set() would throw.
    controller->registerTransientEvent(event(QStringLiteral("t-follow"), 5000, UnifiedEventType::follow));
    set(QStringLiteral("t-1"), MessageModerationDisposition::spoiler);
    controller->revealSpoilerForStreamer(QStringLiteral("t-1"));
    set(QStringLiteral("t-2"), MessageModerationDisposition::hidden);

    // One message over the limit pushes out one entry: t-1 goes, while t-2 keeps its hidden state.
    controller->registerTransientEvent(event(QStringLiteral("t-251"), 1251));
    EXPECT_EQ(controller->dispositionFor(QStringLiteral("t-1")), MessageModerationDisposition::visible)
        << "the oldest transient message is forgotten with its state";
    EXPECT_FALSE(controller->isSpoilerRevealedForStreamer(QStringLiteral("t-1")));
    EXPECT_EQ(controller->dispositionFor(QStringLiteral("t-2")), MessageModerationDisposition::hidden);
    // No repository holds t-1, so once it is forgotten its id is as unknown as one that was never
    // registered.
    EXPECT_EQ(refusal([&] { return controller->setDisposition(QStringLiteral("t-1"), MessageModerationDisposition::hidden); }),
              QStringLiteral("Bad state: Message t-1 does not exist."));
    EXPECT_EQ(refusal([&] {
                  return controller->setDisposition(QStringLiteral("t-follow"), MessageModerationDisposition::hidden);
              }),
              QStringLiteral("Bad state: Message t-follow does not exist."))
        << "only chat events are kept";
    awaitTask(controller->dispose());
    // Two dispositions were set on transient messages in this test, and neither reached the
    // repository.
    EXPECT_EQ(repository.writes, 0) << "transient states are never written";
}

class MessageImportanceControllerTest : public ::testing::Test {
protected:
    MessageImportanceControllerTest()
    {
        for (int i = 1; i <= 3; ++i)
            events.seed(event(QStringLiteral("chat-%1").arg(i), i));
        // A known event of the wrong type, used for the refusal and as an id that has no mark.
        events.seed(event(QStringLiteral("sub-1"), 4, UnifiedEventType::subscription));
        start();
    }
    void start()
    {
        controller = std::make_unique<MessageImportanceController>(
            clock, events, [this](const std::exception_ptr &error) { writeErrors.append(error); }, repository);
        QObject::connect(controller.get(), &MessageImportanceController::changed,
                         [this](const UnifiedEvent &changed) { changes.append(changed.eventId()); });
        awaitTask(controller->initialize());
    }
    void TearDown() override { awaitTask(controller->dispose()); }
    void mark(const QString &id, bool important = true) { awaitTask(controller->setImportant(id, important)); }
    // Keeps the sequence importantEvents() returns, which is the latest mark first.
    QStringList order() const
    {
        QStringList ids;
        for (const auto &marked : controller->importantEvents())
            ids.append(marked.eventId());
        return ids;
    }

    VirtualClock clock;
    InMemoryEventRepository events;
    InMemoryMessageImportanceRepository repository;
    std::unique_ptr<MessageImportanceController> controller;
    QList<std::exception_ptr> writeErrors;
    QStringList changes;
};

TEST_F(MessageImportanceControllerTest, KeepsTheMarkingOrderAcrossUnmarkingAndRestarts)
{
    mark(QStringLiteral("chat-1"));
    mark(QStringLiteral("chat-2"));
    mark(QStringLiteral("chat-3"));
    mark(QStringLiteral("chat-3"));
    EXPECT_EQ(changes.size(), 3) << "marking a marked message changes nothing";
    // Leaves a gap: chat-1 and chat-3 hold numbers 1 and 3, and number 2 is not handed out again.
    mark(QStringLiteral("chat-2"), false);
    EXPECT_EQ(order(), (QStringList{QStringLiteral("chat-3"), QStringLiteral("chat-1")}));
    mark(QStringLiteral("chat-2"));
    EXPECT_EQ(order().first(), QStringLiteral("chat-2"));
    // The next number follows the highest one given so far, so the second marking of chat-2 gets 4
    // and puts it in front.
    EXPECT_EQ(controller->importantOrder(QStringLiteral("chat-2")), 4);
    EXPECT_FALSE(controller->importantOrder(QStringLiteral("sub-1")));
    EXPECT_EQ(refusal([&] { return controller->setImportant(QStringLiteral("sub-1"), true); }),
              QStringLiteral("Bad state: Only chat messages can be marked Important."));

    awaitTask(controller->dispose());
    start();
    EXPECT_EQ(order(), (QStringList{QStringLiteral("chat-2"), QStringLiteral("chat-3"), QStringLiteral("chat-1")}));
    // Before the restart chat-1, chat-3 and chat-2 held 1, 3 and 4. Loading numbers them 1, 2 and
    // 3, which keeps their order and closes the gap.
    EXPECT_EQ(controller->importantOrder(QStringLiteral("chat-1")), 1) << "numbers are dense after a restart";
    EXPECT_EQ(controller->importantOrder(QStringLiteral("chat-2")), 3);
}

TEST_F(MessageImportanceControllerTest, TransientMarksLiveInMemoryAndSurviveTrimming)
{
    controller->registerTransientEvent(event(QStringLiteral("t-0"), 100));
    mark(QStringLiteral("t-0"));
    // Adds a full limit of messages after t-0, so t-0 would be the one pushed out if its mark did
    // not protect it.
    for (int i = 1; i <= MessageImportanceController::transientLimit; ++i)
        controller->registerTransientEvent(event(QStringLiteral("t-%1").arg(i), 100 + i));
    mark(QStringLiteral("t-0"), false);
    mark(QStringLiteral("t-0")); // still known: a marked transient message is never trimmed
    EXPECT_TRUE(awaitTask(repository.allEventIds()).isEmpty()) << "transient marks are never written";

    mark(QStringLiteral("chat-1"));
    // Drops the signals of the marking above, so that only those sent by clear() are compared.
    changes.clear();
    awaitTask(controller->clear());
    // One signal is sent for each removed mark, oldest mark first, which is the reverse of
    // importantEvents(). Transient and stored marks go through the same sequence.
    EXPECT_EQ(changes, (QStringList{QStringLiteral("t-0"), QStringLiteral("chat-1")}));
    EXPECT_TRUE(controller->importantEvents().isEmpty());
    EXPECT_TRUE(awaitTask(repository.allEventIds()).isEmpty());

    changes.clear();
    awaitTask(controller->clear());
    EXPECT_TRUE(changes.isEmpty()) << "clearing nothing emits nothing";
}

} // namespace
