/*
 * Checks which chat messages and stream events a moderator's live view holds, how it announces
 * changes and what entries it builds. Messages enter in two ways: rows stored before start() and
 * read in by initialize(), or events published on the bus afterwards. The projection answers with
 * changed signals, each an upsert carrying one message or a snapshot, which the fixture records in
 * order; tests compare that list with snapshot() and heldMessageCount(). A parameterised suite
 * replays scripts of arrivals and marks to pin down the trimming. The last test hands the
 * projection to a relay controller and runs it on virtual time against a fake server.
 */
#include "features/moderation/application/moderator_live_projection.h"

#include "features/moderation/application/moderation_relay_controller.h"
#include "features/moderation/data/moderation_relay_api.h"
#include "support/counting_token_provider.h"
#include "support/fake_moderation_relay.h"

#include "support/await_task.h"
#include "support/in_memory_user_override_repository.h"
#include "support/virtual_clock.h"

#include "core/events/application/unified_event_bus.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/events/domain/chat/chat_message_fragment.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/live/application/message_importance_controller.h"
#include "core/live/application/message_moderation_controller.h"
#include "core/live/data/in_memory_message_state_repositories.h"
#include "core/policy/application/identity_resolver.h"
#include "core/storage/database/lumora_database.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// One number drives everything: sequence 7 gives the id "event-7", both timestamps at 7
// microseconds and the sequence 7, so a higher number is newer by each measure. The display name
// is "Viewer " plus the user id, which the rename test expects back as the original name.
UnifiedEvent projectionTestEvent(qint64 sequence, UnifiedEventType type, EventPayloadPtr payload,
                                 std::optional<QString> sessionId, const QString &userId = QStringLiteral("u1"),
                                 Json metadata = Json::object())
{
    return UnifiedEvent(QStringLiteral("event-%1").arg(sequence), 1, type, StreamPlatform::twitch, std::nullopt,
                        std::nullopt, std::move(sessionId), UtcTime::fromMicros(sequence), UtcTime::fromMicros(sequence),
                        sequence, PlatformUser(StreamPlatform::twitch, userId, QStringLiteral("Viewer ") + userId),
                        std::move(payload), EventPolicyDecision(), SharedJson(std::move(metadata)));
}

// The default session equals the fixture's activeSessionId, so a plain call makes a message the
// projection accepts. The fragment list is empty unless given, which leaves the text "message N"
// as the sole content.
UnifiedEvent projectionTestChat(qint64 sequence, std::optional<QString> sessionId = QStringLiteral("session-1"),
                                const QString &userId = QStringLiteral("u1"), ChatFragmentList fragments = {},
                                Json metadata = Json::object())
{
    return projectionTestEvent(sequence, UnifiedEventType::chatMessage,
                               std::make_shared<ChatMessagePayload>(QStringLiteral("message %1").arg(sequence),
                                                                    std::move(fragments)),
                               std::move(sessionId), userId, std::move(metadata));
}

// Wires the projection to real controllers over a temporary database. A test prepares stored rows,
// marks, overrides or the panel first and then calls start(), because the projection does not
// exist before that.
class ModeratorLiveProjectionTest : public ::testing::Test {
protected:
    // The database has to be open before the repository is built on it, and the repository before
    // the two controllers that take it by reference.
    ModeratorLiveProjectionTest()
    {
        database = awaitTask(LumoraDatabase::openAt(directory.filePath(QStringLiteral("lumora.sqlite"))));
        events = std::make_unique<SqliteEventRepository>(*database);
        moderation = std::make_unique<MessageModerationController>(clock, *events, nullptr, moderationStates);
        importance = std::make_unique<MessageImportanceController>(clock, *events, nullptr, importanceMarks);
        awaitTask(identities.initialize());
        awaitTask(moderation->initialize());
        awaitTask(importance->initialize());
    }
    // Takes things down in the reverse order of use: the projection refers to both controllers,
    // and they refer to the repository on the database, which closes last.
    ~ModeratorLiveProjectionTest() override
    {
        // The pointer is null when a test never called start() or has moved the projection into a
        // relay controller, which then has to end it.
        if (projection)
            awaitTask(projection->dispose());
        projection.reset();
        awaitTask(importance->dispose());
        awaitTask(moderation->dispose());
        awaitTask(database->close());
    }

    void start()
    {
        // The lambdas read activeSessionId and panel at the time of the call, so a test may change
        // either field after start() and the projection sees the new value.
        projection = std::make_unique<ModeratorLiveProjection>(
            [this] { return activeSessionId; },
            [this](const UnifiedEvent &event) { return event.sessionId() == activeSessionId; }, bus,
            [this] { return panel; }, *events, identities, [] { return QList<UnifiedEvent>(); }, *importance,
            *moderation, nullptr, clock);
        // Connected before initialize() so that the snapshot announced during loading is recorded
        // too; the first test counts it. The projection is also the context object, so the
        // connection ends with it.
        QObject::connect(projection.get(), &ModeratorLiveProjection::changed, projection.get(),
                         [this](const ModeratorLiveProjectionChange &change) { changes.append(change); });
        awaitTask(projection->initialize());
    }
    // Ids of single-message changes in the order they were announced. The message is dereferenced
    // only after snapshots have been ruled out.
    QStringList upsertedIds() const
    {
        QStringList ids;
        for (const ModeratorLiveProjectionChange &change : changes) {
            if (!change.isSnapshot())
                ids.append(change.message->eventId());
        }
        return ids;
    }
    qsizetype snapshotChanges() const
    {
        return std::count_if(changes.begin(), changes.end(), [](const auto &change) { return change.isSnapshot(); });
    }

    // Declared first and so destroyed last: the folder must outlive the database file inside it.
    QTemporaryDir directory;
    VirtualClock clock;
    std::unique_ptr<LumoraDatabase> database;
    std::unique_ptr<SqliteEventRepository> events;
    UnifiedEventBus bus;
    InMemoryUserOverrideRepository overrideRows;
    // Bound to overrideRows when the fixture is constructed, so it has to stay declared below it.
    IdentityResolver identities{nullptr, overrideRows};
    InMemoryMessageModerationRepository moderationStates;
    InMemoryMessageImportanceRepository importanceMarks;
    std::unique_ptr<MessageModerationController> moderation;
    std::unique_ptr<MessageImportanceController> importance;
    std::optional<QString> activeSessionId = QStringLiteral("session-1");
    ModeratorEventsPanel panel;
    std::unique_ptr<ModeratorLiveProjection> projection;
    // Keeps the snapshot that start() causes. Tests that count later changes clear the list first.
    QList<ModeratorLiveProjectionChange> changes;
};

// The limit of 500 counts ordinary messages; Important ones are held on top of it. Here events 6
// to 505 fill the limit and event-2 makes 501.
TEST_F(ModeratorLiveProjectionTest, HoldsTheNewest500AndEveryImportantMessage)
{
    for (qint64 sequence = 1; sequence <= 505; ++sequence)
        awaitTask(events->append(projectionTestChat(sequence)));
    // Marked before the projection exists, so loading has to fetch event-2 although it lies
    // outside the newest 500.
    awaitTask(importance->setImportant(QStringLiteral("event-2"), true));

    start();
    EXPECT_EQ(projection->heldMessageCount(), 501) << "500 newest plus the older Important one";
    EXPECT_EQ(snapshotChanges(), 1);
    QList<ModeratorLiveEntry> entries = projection->snapshot();
    EXPECT_EQ(entries.first().eventId, u"event-2");
    EXPECT_EQ(dumpJson(entries.first().moderation), R"({"disposition":"visible","important":true,"importantOrder":1})");
    // Events 1, 3, 4 and 5 fall out: 505 - 500 + 1 = 6 is the oldest ordinary message left.
    EXPECT_EQ(entries[1].eventId, u"event-6");

    // A new message pushes the oldest ordinary one out; the Important one stays.
    bus.publish(projectionTestChat(506));
    // An ordinary arrival is announced as one upsert even though it also pushes event-6 out.
    EXPECT_EQ(upsertedIds(), QStringList{QStringLiteral("event-506")});
    EXPECT_EQ(projection->heldMessageCount(), 501);
    entries = projection->snapshot();
    EXPECT_EQ(entries.first().eventId, u"event-2");
    EXPECT_EQ(entries[1].eventId, u"event-7");

    // A late message older than every one held is the one that goes.
    bus.publish(projectionTestChat(4));
    // Sequence 4 is newer than event-2, but that one is Important and takes no part in the
    // comparison. The oldest ordinary message is event-7, so the newcomer itself goes and the
    // count stays at 501.
    EXPECT_EQ(projection->heldMessageCount(), 501);
    entries = projection->snapshot();
    EXPECT_EQ(entries[1].eventId, u"event-7");
    EXPECT_EQ(entries.last().eventId, u"event-506");
}

// One step of a trim case: chat messages arrive, or marks change.
struct TrimStep {
    enum class Kind { chats, chat, mark, unmark, clearMarks };
    Kind kind;
    const char *id = nullptr; // chat, mark, unmark
    qint64 sequence = 0;      // chat; chats: the first of "event-<sequence>"…
    qint64 last = 0;          // chats: …to "event-<last>"
};

// These helpers fill TrimStep by position, so the order of its fields matters: kind, id, sequence,
// last. Fields left out keep their defaults, such as a null id for a range of chats.
TrimStep trimChats(qint64 first, qint64 last) { return {TrimStep::Kind::chats, nullptr, first, last}; }
TrimStep trimChat(const char *id, qint64 sequence) { return {TrimStep::Kind::chat, id, sequence}; }
TrimStep trimMark(const char *id) { return {TrimStep::Kind::mark, id}; }
TrimStep trimUnmark(const char *id) { return {TrimStep::Kind::unmark, id}; }
TrimStep trimClearMarks() { return {TrimStep::Kind::clearMarks}; }

struct TrimCase {
    // Also becomes the suffix of the generated test's name, so GoogleTest needs it unique and made
    // of letters, digits or underscores.
    const char *name;
    std::vector<TrimStep> steps;
    // Listed in order of first arrival, since the test compares whole lists and not sets.
    QStringList dropped; // every other message that arrived is held
};

// GoogleTest finds this overload by argument lookup and prints the case name on failure instead of
// the raw bytes of the struct.
void PrintTo(const TrimCase &row, std::ostream *out) { *out << row.name; }

// Adds messages with free ids to the fixture, so that a case can give two messages the same
// sequence or send one id twice.
class ModeratorLiveProjectionTrimTest : public ModeratorLiveProjectionTest,
                                        public ::testing::WithParamInterface<TrimCase> {
protected:
    // Arrives on the bus, known to the importance marks as an unstored message.
    void arrive(const QString &id, qint64 sequence)
    {
        // The helper derives the id from the sequence, so its event serves as a template and is
        // rebuilt under the id wanted here.
        const UnifiedEvent chat = projectionTestChat(sequence);
        const UnifiedEvent event(id, 1, chat.type(), chat.platform(), std::nullopt, std::nullopt, chat.sessionId(),
                                 chat.receivedAt(), chat.receivedAt(), sequence, chat.user(), chat.payload(),
                                 EventPolicyDecision(), SharedJson(Json::object()));
        // Registered before it is published: these messages are never written to the event store,
        // and a later step may mark them by id.
        importance->registerTransientEvent(event);
        bus.publish(event);
        // An id that arrives again counts once, or the expected number of held messages would be
        // too high.
        if (!arrived.contains(id))
            arrived.append(id);
    }

    QStringList arrived;
};

TEST_P(ModeratorLiveProjectionTrimTest, DropsTheOldestOrdinaryMessagesBeyondTheLimit)
{
    // Nothing is stored beforehand, so whatever the projection holds later came over the bus.
    start();
    for (const TrimStep &step : GetParam().steps) {
        switch (step.kind) {
        case TrimStep::Kind::chats:
            for (qint64 sequence = step.sequence; sequence <= step.last; ++sequence)
                arrive(QStringLiteral("event-%1").arg(sequence), sequence);
            break;
        case TrimStep::Kind::chat:
            arrive(QString::fromLatin1(step.id), step.sequence);
            break;
        case TrimStep::Kind::mark:
        case TrimStep::Kind::unmark:
            // One call serves both kinds: the flag is true for mark and false for unmark.
            awaitTask(importance->setImportant(QString::fromLatin1(step.id), step.kind == TrimStep::Kind::mark));
            break;
        case TrimStep::Kind::clearMarks:
            awaitTask(importance->clear());
            break;
        }
    }
    // Starts from everything that arrived and strikes out what the snapshot still lists. The rest
    // was dropped, and it keeps its arrival order.
    QStringList dropped = arrived;
    for (const ModeratorLiveEntry &entry : projection->snapshot())
        dropped.removeOne(entry.eventId);
    EXPECT_EQ(dropped, GetParam().dropped);
    // The list alone would not reveal a message held twice, because removing an id that is already
    // gone does nothing; the count would then be too high.
    EXPECT_EQ(projection->heldMessageCount(), arrived.size() - GetParam().dropped.size());
}

// Marks change who counts towards 500. With events 1 and 3 marked among 503, 501 ordinary ones
// remain and event-2 goes. With 5 and 7 marked among 502, exactly 500 are ordinary; clearing the
// marks makes 502, and the two oldest, 1 and 2, go rather than the two just unmarked. In the
// burst, 100 to 599 fill the limit, so both late messages go on arrival and the one at 700 pushes
// out event-100. When event-1 returns with sequence 1000 it becomes the newest, which leaves
// event-2 as the oldest once event-501 arrives.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModeratorLiveProjectionTrimTest,
    ::testing::Values(
        TrimCase{"theNewestPushesOutTheOldest", {trimChats(1, 501)}, {QStringLiteral("event-1")}},
        TrimCase{"aLateMessageOlderThanAllGoesAtOnce",
                 {trimChats(1, 500), trimChat("late", 0)},
                 {QStringLiteral("late")}},
        TrimCase{"aBurstOfLateAndNewMessages",
                 {trimChats(100, 599), trimChat("late-1", 5), trimChat("late-2", 3), trimChat("new", 700)},
                 {QStringLiteral("event-100"), QStringLiteral("late-1"), QStringLiteral("late-2")}},
        // Ids that sort the other way round: arrival decides, not the id.
        TrimCase{"aTieGoesToTheEarlierArrival",
                 {trimChat("b", 1), trimChat("a", 1), trimChats(2, 500)},
                 {QStringLiteral("b")}},
        TrimCase{"aTieWithTheOldestHeldGoesToTheOldestHeld",
                 {trimChats(1, 500), trimChat("a-tie", 1)},
                 {QStringLiteral("event-1")}},
        TrimCase{"importantMessagesAmongTheOldestStay",
                 {trimChat("event-1", 1), trimMark("event-1"), trimChats(2, 3), trimMark("event-3"),
                  trimChats(4, 503)},
                 {QStringLiteral("event-2")}},
        TrimCase{"anUnmarkedOldMessageGoesAtOnce",
                 {trimChat("event-1", 1), trimMark("event-1"), trimChats(2, 501), trimUnmark("event-1")},
                 {QStringLiteral("event-1")}},
        TrimCase{"clearedMarksDropSeveralAtOnce",
                 {trimChats(1, 10), trimMark("event-5"), trimMark("event-7"), trimChats(11, 502), trimClearMarks()},
                 {QStringLiteral("event-1"), QStringLiteral("event-2")}},
        TrimCase{"aMessageArrivingAgainKeepsItsPlace",
                 {trimChats(1, 500), trimChat("event-1", 1), trimChats(501, 501)},
                 {QStringLiteral("event-1")}},
        TrimCase{"aMessageArrivingAgainWithANewSequenceIsAgedByIt",
                 {trimChats(1, 500), trimChat("event-1", 1000), trimChats(501, 501)},
                 {QStringLiteral("event-2")}}),
    [](const ::testing::TestParamInfo<TrimCase> &row) { return std::string(row.param.name); });

TEST_F(ModeratorLiveProjectionTest, TakesOnlyWhatBelongsToTheWorkspace)
{
    start();
    // Drops the snapshot from start(), so that an empty list below means the two publishes caused
    // nothing.
    changes.clear();

    bus.publish(projectionTestEvent(10, UnifiedEventType::likeBatch, std::make_shared<LikeBatchPayload>(5),
                                    QStringLiteral("session-1")));
    bus.publish(projectionTestChat(11, QStringLiteral("session-old")));
    EXPECT_TRUE(changes.isEmpty()) << "like batches and other sessions change nothing";

    // Same foreign session as the message before; the metadata flag alone makes the difference.
    bus.publish(projectionTestChat(12, QStringLiteral("session-old"), QStringLiteral("u1"), {},
                                   Json{{"lumoraDebug", true}}));
    EXPECT_EQ(upsertedIds(), QStringList{QStringLiteral("event-12")}) << "developer test events always count";

    const UnifiedEvent follow = projectionTestEvent(13, UnifiedEventType::follow, std::make_shared<FollowPayload>(),
                                                    QStringLiteral("session-1"), QStringLiteral("u2"));
    // Events that are not chat are taken from the panel, so the follow has to be in it when the
    // snapshot is built.
    panel.events = {follow};
    bus.publish(follow);
    // A follow is announced by a whole snapshot, not by an upsert as chat is.
    EXPECT_EQ(snapshotChanges(), 1);
    const QList<ModeratorLiveEntry> entries = projection->snapshot();
    // Left are event-12 and the follow; the like batch and the foreign message at 10 and 11 must
    // not turn up later either.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].kind, u"event");
    EXPECT_EQ(entries[1].event["label"], "Follow");
    // A user without roles is sent with an empty array, not with null or a missing key.
    EXPECT_EQ(entries[1].toJson()["user"]["roles"], Json::array());
}

TEST_F(ModeratorLiveProjectionTest, ARenamedViewerIsRepublishedThenASnapshotFollows)
{
    awaitTask(events->append(projectionTestChat(1)));
    awaitTask(events->append(projectionTestChat(2, QStringLiteral("session-1"), QStringLiteral("u2"))));
    awaitTask(events->append(projectionTestChat(3)));
    start();
    changes.clear();

    // No wait follows: the renaming has to be announced before this call returns.
    identities.upsertOverride(UserOverride(StreamPlatform::twitch, QStringLiteral("u1"), QStringLiteral("Nick")));

    // Both held messages of u1 are announced, oldest first, while event-2 belongs to u2 and is
    // left alone.
    EXPECT_EQ(upsertedIds(), (QStringList{QStringLiteral("event-1"), QStringLiteral("event-3")}));
    EXPECT_TRUE(changes.last().isSnapshot());
    // The event still carries the platform's name; the custom one is put in when the entry is
    // built, with the platform's kept beside it.
    const Json user = projection->messageEntry(*changes.first().message).toJson()["user"];
    EXPECT_EQ(user["displayName"], "Nick");
    EXPECT_EQ(user["originalDisplayName"], "Viewer u1");
}

// The moderators read a moderation's target as the streamer's own feed
// names it: the streamer's name for the viewer, the platform's beside it;
// the summary stays the payload's English wording otherwise.
TEST_F(ModeratorLiveProjectionTest, AModerationNamesItsTargetAsTheStreamerRenamedIt)
{
    const PlatformUser troll(StreamPlatform::twitch, QStringLiteral("troll-id"), QStringLiteral("Troll"));
    const PlatformUser ada(StreamPlatform::twitch, QStringLiteral("ada-id"), QStringLiteral("Ada"));
    // Set before start(), so the names must be right in the first snapshot without a rename being
    // announced.
    identities.upsertOverride(UserOverride(StreamPlatform::twitch, QStringLiteral("troll-id"), QStringLiteral("Nick")));
    // A custom name equal to the platform's adds nothing beside it.
    identities.upsertOverride(UserOverride(StreamPlatform::twitch, QStringLiteral("ada-id"), QStringLiteral("Ada")));
    struct Row {
        const char *name;
        EventPayloadPtr payload;
        UnifiedEventType type;
        const char *summary;
    };
    // Covers each part a summary may have. The second row joins its parts in order: "Timed out",
    // then "Nick (Troll)", then the 600 seconds and the reason, parted by middle dots.
    const Row rows[] = {
        {"renamed target, ban", std::make_shared<ModerationPayload>(QStringLiteral("Banned"), troll), UnifiedEventType::userBan,
         "Banned Nick (Troll)"},
        {"renamed target, time-out with a reason",
         std::make_shared<ModerationPayload>(QStringLiteral("Timed out"), troll, 600, false, QStringLiteral("spam")),
         UnifiedEventType::userTimeout, "Timed out Nick (Troll) \u00B7 600 seconds \u00B7 spam"},
        {"renamed target, permanent", std::make_shared<ModerationPayload>(QStringLiteral("Banned"), troll, std::nullopt, true),
         UnifiedEventType::userBan, "Banned Nick (Troll) permanently"},
        {"target named as on the platform", std::make_shared<ModerationPayload>(QStringLiteral("Unbanned"), ada),
         UnifiedEventType::moderatorAction, "Unbanned Ada"},
        {"no target", std::make_shared<ModerationPayload>(QStringLiteral("Chat cleared")), UnifiedEventType::moderatorAction,
         "Chat cleared"},
        {"not a moderation", std::make_shared<FollowPayload>(), UnifiedEventType::follow, "started following"},
    };
    QList<UnifiedEvent> shown;
    // Sequences rise with the table, so entry i belongs to row i; the loop below relies on that.
    qint64 sequence = 20;
    for (const Row &row : rows)
        shown.append(projectionTestEvent(sequence++, row.type, row.payload, QStringLiteral("session-1")));
    panel.events = shown;
    start();

    const QList<ModeratorLiveEntry> entries = projection->snapshot();
    ASSERT_EQ(entries.size(), std::size(rows));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        // Checked on the entry and again in its JSON, because the JSON form is what goes out to
        // moderators.
        EXPECT_EQ(entries[i].event["summary"], std::string(rows[i].summary));
        EXPECT_EQ(entries[i].toJson()["event"]["summary"], std::string(rows[i].summary));
    }
    // Rows and events share the payload object, so a summary rewritten in place would show here.
    EXPECT_EQ(rows[0].payload->summary(), u"Banned Troll") << "the stored payload keeps the platform's name";
}

// A refused address becomes null while the link keeps its text, and an accepted one loses the
// spaces around it. A message without fragments gets a single text fragment made from its message.
TEST_F(ModeratorLiveProjectionTest, MessageEntriesFilterAddressesAndFillMissingFragments)
{
    start();
    bus.publish(projectionTestChat(
        1, QStringLiteral("session-1"), QStringLiteral("u1"),
        {std::make_shared<ChatLinkFragment>(QStringLiteral("click"), QStringLiteral("javascript:alert(1)")),
         std::make_shared<ChatLinkFragment>(QStringLiteral("site"), QStringLiteral(" https://example.com/a "))}));
    bus.publish(projectionTestChat(2));

    const QList<ModeratorLiveEntry> entries = projection->snapshot();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(dumpJson(entries[0].message["fragments"]),
              R"([{"kind":"link","text":"click","url":null},{"kind":"link","text":"site","url":"https://example.com/a"}])");
    EXPECT_EQ(dumpJson(entries[1].message["fragments"]), R"([{"kind":"text","text":"message 2"}])");
    EXPECT_FALSE(entries[1].toJson().contains("event")) << "message entries carry no event object";
    // messageEntry() takes chat messages only; another event type throws instead of giving a
    // half-filled entry.
    EXPECT_THROW(projection->messageEntry(projectionTestEvent(3, UnifiedEventType::follow,
                                                              std::make_shared<FollowPayload>(), std::nullopt)),
                 StateError);
}

TEST_F(ModeratorLiveProjectionTest, AvatarsAndBadgesPassTheAddressFilter)
{
    start();
    const struct {
        const char *given;
        const char *sent; // nullptr: null
    } rows[] = {
        {"javascript:alert(1)", nullptr},
        {"data:image/png;base64,AAAA", nullptr},
        {"file:///etc/passwd", nullptr},
        {" https://cdn.example/a.png ", "https://cdn.example/a.png"},
    };
    // Avatar and badge get the same address, so both fields must give the same result. The entry
    // is built directly from the event, which therefore need not be published or held.
    for (const auto &row : rows) {
        const QString address = QString::fromUtf8(row.given);
        UnifiedEvent event = projectionTestChat(1);
        event = UnifiedEvent(event.eventId(), 1, event.type(), event.platform(), std::nullopt, std::nullopt,
                             event.sessionId(), event.receivedAt(), event.receivedAt(), 1,
                             PlatformUser(StreamPlatform::twitch, QStringLiteral("u9"), QStringLiteral("Nine"), address,
                                          {}, {PlatformUserBadge(QStringLiteral("vip"), std::nullopt, address)}),
                             event.payload(), EventPolicyDecision(), SharedJson(Json::object()));
        const Json user = projection->messageEntry(event).user;
        // A null char pointer must not reach the Json constructor, which would read it as a
        // string, so JSON null is made explicitly.
        const Json expected = row.sent ? Json(row.sent) : Json(nullptr);
        EXPECT_EQ(user["avatarUrl"], expected) << row.given;
        EXPECT_EQ(user["badges"][0]["imageUrl"], expected) << row.given;
    }
}

// The relay, fed by the real projection: chat goes up only while a moderator
// is online, and whole snapshots keep their spacing under busy chat.
TEST_F(ModeratorLiveProjectionTest, ChatReachesTheRelayOnlyWhileAModeratorWatches)
{
    FakeModerationRelay relayServer(&clock);
    CountingTokens tokens;
    // Must come before the relay controller is built, since that takes over the projection. From
    // then on the fixture's pointer is null.
    start();
    ModerationRelayController relay(
        std::make_unique<ModerationRelayApi>(relayServer.apiBaseUrl(), tokens.provider(), clock),
        [](ModerationRelayCommand) -> QCoro::Task<ModerationRelayCommandResult> {
            co_return ModerationRelayCommandResult{};
        },
        [] { return ModeratorRuntimeState(); }, std::move(projection), clock, [](const QString &key) { return key; });
    const auto count = [&](const char *path) { return relayServer.requestsTo(QString::fromLatin1(path)).size(); };
    // Moves virtual time in steps of 50 ms and gives real replies a short wait after each, so that
    // work started by one step can finish before the next. A condition that stays false simply
    // lets the whole limit pass: 5s is 100 steps.
    const auto advanceUntil = [&](const std::function<bool()> &done, Clock::Duration limit) {
        for (Clock::Duration advanced{0}; !done() && advanced < limit; advanced += 50ms) {
            clock.advance(50ms);
            waitUntil(done, 20);
        }
        return done();
    };
    // Runs on through the whole test, so the bursts of 50, 20 and 3 become events 1 to 50, 51 to
    // 70 and 71 to 73.
    qint64 sequence = 0;
    const auto chat = [&](int messages) {
        for (int i = 0; i < messages; ++i)
            bus.publish(projectionTestChat(++sequence));
    };

    relay.start();
    // A second presence read starts only after the first answer arrived.
    ASSERT_TRUE(advanceUntil([&] { return count("moderators") >= 2; }, 10s));
    // Requests may have gone out during start-up, so later checks compare with these counts and
    // not with zero.
    const qsizetype snapshots = count("live-state/snapshot");
    const qsizetype runtimes = count("live-state/runtime");
    chat(50);
    advanceUntil([] { return false; }, 5s);
    EXPECT_EQ(count("live-state/snapshot"), snapshots) << "nobody online: no chat goes up";
    EXPECT_EQ(count("live-state/upsert"), 0);
    EXPECT_EQ(count("live-state/runtime"), runtimes);

    relayServer.setModerators(Json::array({Json{{"id", "m1"}, {"name", "Ann"}}}));
    // The clock stands still from the moderator's arrival until the runtime
    // state after the snapshot is in: moved while those answers are slow, it
    // would eat into the spacing the burst below must wait for.
    ASSERT_TRUE(advanceUntil([&] { return !relay.onlineModerators().isEmpty(); }, 10s));
    ASSERT_TRUE(waitUntil([&] { return count("live-state/snapshot") > snapshots; }));
    EXPECT_EQ(relayServer.requestsTo(QStringLiteral("live-state/snapshot")).last().json()["entries"].size(), 50u)
        << "the moderator gets everything said meanwhile at once";
    EXPECT_TRUE(waitUntil([&] { return count("live-state/runtime") > runtimes; }));

    // A burst worth a snapshot right after one: it waits for the spacing.
    chat(20);
    // The burst may not go up within 1.5 seconds but must within the 2 seconds after that, which
    // bounds the spacing from both sides.
    advanceUntil([] { return false; }, 1500ms);
    EXPECT_EQ(count("live-state/snapshot"), snapshots + 1);
    ASSERT_TRUE(advanceUntil([&] { return count("live-state/snapshot") > snapshots + 1; }, 2s));
    // A snapshot carries everything held, 50 + 20 = 70, and not just the new burst.
    EXPECT_EQ(relayServer.requestsTo(QStringLiteral("live-state/snapshot")).last().json()["entries"].size(), 70u);

    // A few messages go up one by one, as they stand when they go out: the
    // second one hidden meanwhile.
    for (qint64 i = 0; i < 3; ++i)
        awaitTask(events->append(projectionTestChat(sequence + 1 + i)));
    // The counter stands at 70, so events 71 to 73 were stored just before and are now published.
    // The earlier chat went over the bus alone; these need a stored row because one of them is
    // about to be moderated.
    chat(3);
    // Set after the publish but before the clock moves, so an entry built at publish time would
    // still say visible.
    awaitTask(moderation->setDisposition(QStringLiteral("event-72"), MessageModerationDisposition::hidden));
    ASSERT_TRUE(advanceUntil([&] { return count("live-state/upsert") >= 3; }, 3s));
    // Three messages are too few for a snapshot, so the count stays where the burst left it.
    EXPECT_EQ(count("live-state/snapshot"), snapshots + 2);
    QStringList upserted;
    for (const auto &request : relayServer.requestsTo(QStringLiteral("live-state/upsert"))) {
        const Json entry = request.json()["entry"];
        upserted.append(QString::fromStdString(entry["eventId"].get<std::string>()));
        // This check is passed over if event-72 never went up; the list comparison after the loop
        // catches that.
        if (entry["eventId"] == "event-72") {
            EXPECT_EQ(entry["moderation"]["disposition"], "hidden") << entry.dump();
        }
    }
    // A hidden message still goes up, in its place, so that moderators can see its state.
    EXPECT_EQ(upserted, (QStringList{QStringLiteral("event-71"), QStringLiteral("event-72"), QStringLiteral("event-73")}));
    // Ends the relay while the fake server, the token provider and the fixture's controllers are
    // still alive.
    awaitTask(relay.shutdown());
}

} // namespace
