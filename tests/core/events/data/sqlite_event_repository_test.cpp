/*
 * Runs the SQLite event repository on a real database file and checks what it stores, refuses,
 * finds and counts. The fixture opens the database in a scratch folder, builds the repository on
 * it and closes it after the test; tests append events, read them back and mostly compare sequence
 * numbers. A statement log attached when the database is opened counts the queries on
 * unified_events, which shows that some calls are answered without one. Where a test needs damaged
 * or unknown data, it changes rows with raw SQL, past the repository. The parameterized tests
 * derive from the same fixture, so every case has its own database.
 */
#include "core/events/data/sqlite_event_repository.h"

#include "core/events/domain/chat/chat_message_fragment.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/storage/serialization/event_payload_codec.h"
#include "core/storage/serialization/platform_user_badge_codec.h"

#include "../../storage/storage_test_support.h"
#include "../../storage/stored_events.h"

#include <gtest/gtest.h>

namespace {

class SqliteEventRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The observer has to be passed when the database is opened; the log then sees the
        // statements of the whole test, including those of the setup steps.
        database = openLumora(folder.file(), statementLog.observing());
        repository = std::make_unique<SqliteEventRepository>(*database);
    }
    void TearDown() override { awaitTask(database->close()); }

    // Waits for the write to finish. A failed write is thrown from here, which the constraint test
    // relies on.
    void append(const UnifiedEvent &event) { awaitTask(repository->append(event)); }
    // Both ends are included. The event with sequence n gets the id "event-n", which tests use to
    // look it up.
    void appendSequences(int first, int last, const QString &sessionId = QStringLiteral("session-a"))
    {
        for (int sequence = first; sequence <= last; ++sequence)
            append(storedEvent({.sequence = sequence, .sessionId = sessionId}));
    }
    // Statements that read unified_events since the last call.
    int eventQueriesSinceLastCheck()
    {
        // Taking the count also resets it, so a test calls this once before the step it measures
        // and once after. The match is on the start of the text: a read that began with WITH would
        // not be counted and a check for zero would pass unnoticed.
        return statementLog.takeCount([](const QString &sql) {
            return sql.startsWith(QLatin1String("SELECT")) && sql.contains(QLatin1String("FROM unified_events"));
        });
    }
    // Sequence numbers identify the events and show their order, which makes a failed comparison
    // readable.
    static QList<qint64> sequences(const QList<UnifiedEvent> &events)
    {
        QList<qint64> result;
        for (const UnifiedEvent &event : events)
            result.append(event.sequence());
        return result;
    }
    // Both ends are included: range(51, 150) has 100 values. A first above last gives an empty
    // list.
    static QList<qint64> range(qint64 first, qint64 last)
    {
        QList<qint64> result;
        for (qint64 value = first; value <= last; ++value)
            result.append(value);
        return result;
    }

    ScratchFolder folder;
    // Declared before the repository, which is built on it, so that it is destroyed after it.
    std::unique_ptr<LumoraDatabase> database;
    std::unique_ptr<SqliteEventRepository> repository;

private:
    // Declared last and so destroyed first, before the database that reports to it. TearDown has
    // closed the database by then.
    StatementLog statementLog;
};

TEST_F(SqliteEventRepositoryTest, StoredEventReadsBackFieldByField)
{
    // Every field is filled with something to compare, so a column that is dropped or mixed up on
    // the way shows as a single failed line below.
    const UnifiedEvent original = richChatEvent(42);
    append(original);
    const std::optional<UnifiedEvent> read = awaitTask(repository->findById(QStringLiteral("event-42")));
    // ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->eventId(), original.eventId());
    EXPECT_EQ(read->schemaVersion(), 1);
    EXPECT_EQ(read->type(), UnifiedEventType::chatMessage);
    EXPECT_EQ(read->platform(), StreamPlatform::twitch);
    EXPECT_EQ(read->platformEventId(), original.platformEventId());
    EXPECT_EQ(read->platformLiveSessionId(), original.platformLiveSessionId());
    EXPECT_EQ(read->sessionId(), original.sessionId());
    EXPECT_EQ(read->occurredAt(), original.occurredAt());
    EXPECT_EQ(read->receivedAt(), original.receivedAt());
    EXPECT_EQ(read->sequence(), 42);
    EXPECT_EQ(read->user().platformUserId(), original.user().platformUserId());
    EXPECT_EQ(read->user().displayName(), original.user().displayName());
    EXPECT_EQ(read->user().avatarUrl(), original.user().avatarUrl());
    EXPECT_EQ(read->user().roles(), original.user().roles());
    // Badges are compared in their encoded form, so a mismatch prints as readable text. A
    // difference that the codec itself drops would not show here.
    EXPECT_EQ(encodePlatformUserBadges(read->user().badges()), encodePlatformUserBadges(original.user().badges()));
    // The payload is held by pointer and the read builds a new object, so the contents are
    // compared, not the pointers.
    EXPECT_EQ(encodeEventPayload(*read->payload()), encodeEventPayload(*original.payload()));
    EXPECT_EQ(read->metadata(), original.metadata());
    ASSERT_TRUE(read->rawData().has_value());
    EXPECT_EQ(read->rawData()->get(), original.rawData()->get());
}

TEST_F(SqliteEventRepositoryTest, TextsWithLoneSurrogatesAreStoredRepaired)
{
    // 0xDC00 is the second half of a surrogate pair with no first half before it. Such text is not
    // valid UTF-16 and has no UTF-8 form.
    const QString broken = QStringLiteral("Ann") + QChar(0xDC00);
    // The user's id and display name both get the broken text. The optional ids, the payload and
    // the raw data are left out, so the test also covers how absent fields read back.
    const UnifiedEvent event(QStringLiteral("event-1"), 1, UnifiedEventType::follow, StreamPlatform::kick,
                             std::nullopt, std::nullopt, std::nullopt, UtcTime::fromMicros(1), UtcTime::fromMicros(2),
                             1, PlatformUser(StreamPlatform::kick, broken, broken), nullptr, EventPolicyDecision{});
    append(event);
    const UnifiedEvent read = *awaitTask(repository->findById(QStringLiteral("event-1")));
    // The lone half becomes U+FFFD and the letters before it stay. The id is changed too, so it no
    // longer equals the one that was passed in.
    EXPECT_EQ(read.user().platformUserId(), QStringLiteral("Ann") + QChar(0xFFFD));
    EXPECT_EQ(read.user().displayName(), QStringLiteral("Ann") + QChar(0xFFFD));
    EXPECT_FALSE(read.user().avatarUrl().has_value());
    // The user was built without roles and reads back as a viewer, not with an empty list.
    EXPECT_EQ(read.user().roles(), QList<PlatformUserRole>{PlatformUserRole::viewer});
    EXPECT_FALSE(read.rawData().has_value());
}

TEST_F(SqliteEventRepositoryTest, RepeatedIdOrSequenceFailsWithTheConstraint)
{
    append(storedEvent({.sequence = 1}));
    UnifiedEvent sameSequence = storedEvent({.sequence = 1});
    // The same event under another id, so that the sequence is the one thing that can collide.
    sameSequence = UnifiedEvent(QStringLiteral("event-other"), 1, sameSequence.type(), sameSequence.platform(),
                                std::nullopt, std::nullopt, std::nullopt, sameSequence.occurredAt(),
                                sameSequence.receivedAt(), 1, sameSequence.user(), sameSequence.payload(),
                                sameSequence.policy());
    try {
        append(sameSequence);
        FAIL() << "a second event with sequence 1 was stored";
    } catch (const SqliteException &error) {
        // This is SQLite's own wording, with table and column, passed on unchanged.
        EXPECT_EQ(error.message(), QStringLiteral("UNIQUE constraint failed: unified_events.sequence"));
    }
    // Here the id and the sequence both repeat. Which constraint SQLite reports first is left
    // open, so the message is not checked.
    EXPECT_THROW(append(storedEvent({.sequence = 1})), SqliteException);
    EXPECT_EQ(awaitTask(repository->maxSequence()), 1);
}

TEST_F(SqliteEventRepositoryTest, MaxSequenceOfAnEmptyStoreIsZero)
{
    EXPECT_EQ(awaitTask(repository->maxSequence()), 0);
    // Starting at 3 tells the highest sequence from the number of rows: three rows, but the answer
    // is 5.
    appendSequences(3, 5);
    EXPECT_EQ(awaitTask(repository->maxSequence()), 5);
}

// One stored event and one later delivery with the same platform event id. The fields say where
// the two differ and whether the repository should still take them for the same event.
struct DeliveryCase {
    // Also used as the test's name, so it may hold letters, digits and underscores but no spaces,
    // and must be unique in the list.
    const char *name;
    StreamPlatform platform;
    UnifiedEventType type;
    std::optional<QString> storedLiveId;
    std::optional<QString> deliveredLiveId;
    // False gives the delivery "attempt": 2 in its raw data where the stored event has 1.
    bool sameRawData;
    bool found;
};

// Takes the database from the fixture and the case from gtest; SetUp runs anew for every case.
class DeliveryMatchTest : public SqliteEventRepositoryTest, public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(DeliveryMatchTest, FindsOnlyTheStoredEventThisDeliveryRepeats)
{
    const DeliveryCase &c = GetParam();
    append(storedEvent({.sequence = 7, .type = c.type, .platform = c.platform,
                        .platformEventId = QStringLiteral("msg-1"), .liveSessionId = c.storedLiveId,
                        .rawData = Json{{"id", "msg-1"}, {"attempt", 1}}}));
    // Built with sequence 8 but not stored, so the one possible match is the event with sequence
    // 7.
    const UnifiedEvent delivered =
        storedEvent({.sequence = 8, .type = c.type, .platform = c.platform, .platformEventId = QStringLiteral("msg-1"),
                     .liveSessionId = c.deliveredLiveId,
                     .rawData = Json{{"id", "msg-1"}, {"attempt", c.sameRawData ? 1 : 2}}});
    const std::optional<UnifiedEvent> match = awaitTask(repository->findMatchingPlatformDelivery(deliveryOf(delivered)));
    EXPECT_EQ(match.has_value(), c.found);
    if (match) {
        EXPECT_EQ(match->sequence(), 7);
    }
}

// The rule the cases spell out: the live session ids must be equal, where two absent ones count as
// equal and one absent one does not. The raw data must be equal too, except for TikTok chat and
// for streams going online or offline, where the ids are enough. TikTok gifts do not share the
// exception, so the first and fourth cases differ in the event type alone.
INSTANTIATE_TEST_SUITE_P(
    Deliveries, DeliveryMatchTest,
    ::testing::Values(
        DeliveryCase{"TikTokChatWithOtherRawData", StreamPlatform::tiktok, UnifiedEventType::chatMessage,
                     QStringLiteral("live"), QStringLiteral("live"), false, true},
        DeliveryCase{"TwitchChatWithOtherRawData", StreamPlatform::twitch, UnifiedEventType::chatMessage,
                     QStringLiteral("live"), QStringLiteral("live"), false, false},
        DeliveryCase{"TwitchChatWithSameRawData", StreamPlatform::twitch, UnifiedEventType::chatMessage,
                     QStringLiteral("live"), QStringLiteral("live"), true, true},
        DeliveryCase{"TikTokGiftWithOtherRawData", StreamPlatform::tiktok, UnifiedEventType::gift,
                     QStringLiteral("live"), QStringLiteral("live"), false, false},
        DeliveryCase{"BothWithoutLiveSession", StreamPlatform::youtube, UnifiedEventType::chatMessage, std::nullopt,
                     std::nullopt, true, true},
        DeliveryCase{"StoredWithLiveSessionDeliveredWithout", StreamPlatform::youtube, UnifiedEventType::chatMessage,
                     QStringLiteral("live"), std::nullopt, true, false},
        DeliveryCase{"OtherLiveSession", StreamPlatform::kick, UnifiedEventType::chatMessage, QStringLiteral("a"),
                     QStringLiteral("b"), true, false},
        DeliveryCase{"StreamOnlineWithOtherRawData", StreamPlatform::kick, UnifiedEventType::streamOnline,
                     QStringLiteral("live"), QStringLiteral("live"), false, true},
        DeliveryCase{"StreamOfflineWithOtherRawData", StreamPlatform::twitch, UnifiedEventType::streamOffline,
                     QStringLiteral("live"), QStringLiteral("live"), false, true},
        DeliveryCase{"StreamOnlineOfAnotherLiveSession", StreamPlatform::youtube, UnifiedEventType::streamOnline,
                     QStringLiteral("a"), QStringLiteral("b"), true, false}),
    [](const auto &row) { return std::string(row.param.name); });

// A YouTube broadcast's going online carries no raw data and an id made of
// the broadcast; the program announces it again at every start while the
// broadcast runs. Only the first announcement is stored.
TEST_F(SqliteEventRepositoryTest, AStreamOnlineAnnouncedAgainForTheSameBroadcastIsStoredOnce)
{
    // Event id and live session id both come from the broadcast, so two announcements of "b1"
    // agree in both even though the sequence differs.
    const auto online = [](qint64 sequence, const QString &broadcast) {
        return storedEvent({.sequence = sequence, .type = UnifiedEventType::streamOnline,
                            .platform = StreamPlatform::youtube,
                            .platformEventId = QStringLiteral("youtube-lifecycle:streamOnline:") + broadcast,
                            .liveSessionId = broadcast});
    };
    // Stores a batch of one and returns its outcome. lastSequence is the highest sequence stored
    // before the call, as at a fresh start of the program.
    const auto store = [&](const UnifiedEvent &event, qint64 lastSequence) {
        const QList<EventWriteOutcome> outcomes =
            awaitTask(repository->storeDeliveries({EventWrite{deliveryOf(event), event}}, lastSequence));
        return outcomes.value(0);
    };
    EXPECT_FALSE(store(online(1, QStringLiteral("b1")), 0).repeatOf.has_value());
    // The next start of the program, and the same broadcast still live.
    const EventWriteOutcome again = store(online(2, QStringLiteral("b1")), 1);
    ASSERT_TRUE(again.repeatOf.has_value());
    // The outcome carries the event stored first, with its sequence 1, not the one just offered
    // with 2.
    EXPECT_EQ(again.repeatOf->sequence(), 1);
    // A new broadcast is news.
    EXPECT_FALSE(store(online(2, QStringLiteral("b2")), 1).repeatOf.has_value());
    // Sequence 2 was offered twice. The repeat did not use it up, or storing "b2" under the same
    // number would have failed on the unique sequence.
    EXPECT_EQ(awaitTask(repository->maxSequence()), 2);
}

TEST_F(SqliteEventRepositoryTest, DeliveriesThatCannotRepeatAreNeverLookedUp)
{
    append(storedEvent({.sequence = 1, .platformEventId = QStringLiteral("m")}));
    // Discards what the setup has counted, so that the check at the end covers the two lookups
    // alone.
    eventQueriesSinceLastCheck();
    // No raw data and not TikTok chat.
    EXPECT_FALSE(awaitTask(repository->findMatchingPlatformDelivery(
        deliveryOf(storedEvent({.sequence = 2, .platformEventId = QStringLiteral("m")})))));
    // No platform event id.
    EXPECT_FALSE(awaitTask(repository->findMatchingPlatformDelivery(deliveryOf(
        storedEvent({.sequence = 3, .platform = StreamPlatform::tiktok, .rawData = Json{{"a", 1}}})))));
    // Both answers were reached from the delivery alone, without reading the table.
    EXPECT_EQ(eventQueriesSinceLastCheck(), 0);
}

TEST_F(SqliteEventRepositoryTest, FindByIdsKeepsTheGivenOrderInChunksOf400)
{
    // One event more than is asked for below: event-402 must not turn up in the result.
    appendSequences(1, 402);
    eventQueriesSinceLastCheck();
    QStringList ids;
    for (int sequence = 401; sequence >= 1; --sequence)
        ids.append(QStringLiteral("event-%1").arg(sequence));
    // An unknown id near the front. It takes a place in the first chunk but leaves no gap in the
    // result.
    ids.insert(1, QStringLiteral("event-missing"));
    // The first mention is in the first chunk and this one in the second, so the repeat has to be
    // answered across the chunk border.
    ids.append(QStringLiteral("event-401")); // asked twice
    const QList<UnifiedEvent> events = awaitTask(repository->findByIds(ids));
    EXPECT_EQ(eventQueriesSinceLastCheck(), 2); // 403 ids: 400 + 3
    // Newest first as asked, 401 down to 1, then 401 once more: 402 events for 403 ids.
    QList<qint64> expected = range(1, 401);
    std::reverse(expected.begin(), expected.end());
    expected.append(401);
    EXPECT_EQ(sequences(events), expected);

    EXPECT_TRUE(awaitTask(repository->findByIds({})).isEmpty());
    // An empty list is answered without a query.
    EXPECT_EQ(eventQueriesSinceLastCheck(), 0);
}

TEST_F(SqliteEventRepositoryTest, LatestGivesTheNewestHundredOldestFirst)
{
    appendSequences(1, 150);
    // Of 150 events the newest hundred are 51 to 150. They are picked from the end but returned in
    // ascending order.
    EXPECT_EQ(sequences(awaitTask(repository->latest())), range(51, 150));
}

TEST_F(SqliteEventRepositoryTest, PagesOfASessionGoBackwardsOldestFirst)
{
    appendSequences(1, 60);
    appendSequences(61, 70, QStringLiteral("session-b"));
    // The bound is exclusive: the 20 newest events below 50 are 30 to 49.
    const QList<UnifiedEvent> page = awaitTask(repository->pageForSession(QStringLiteral("session-a"), 20, 50));
    EXPECT_EQ(sequences(page), range(30, 49));
    // The first sequence of one page is the bound for the page before it. With 30 that gives 10 to
    // 29, with no overlap and no gap.
    const QList<UnifiedEvent> previous =
        awaitTask(repository->pageForSession(QStringLiteral("session-a"), 20, page.first().sequence()));
    EXPECT_EQ(sequences(previous), range(10, 29));
    // Asking for more than there is returns all 60, and the events of session-b stay out although
    // their sequences are higher.
    EXPECT_EQ(sequences(awaitTask(repository->pageForSession(QStringLiteral("session-a"), 100))), range(1, 60));
    // Without a bound the page starts at the session's newest event.
    EXPECT_EQ(sequences(awaitTask(repository->pageForSession(QStringLiteral("session-b"), 3))), range(68, 70));
}

TEST_F(SqliteEventRepositoryTest, PagesFilterByEventType)
{
    append(storedEvent({.sequence = 1}));
    append(storedEvent({.sequence = 2, .type = UnifiedEventType::follow}));
    append(storedEvent({.sequence = 3, .type = UnifiedEventType::gift,
                        .payload = std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Rose"), 1)}));
    append(storedEvent({.sequence = 4}));
    // Passes no bound, so that the type filter alone decides which of the four events come back.
    const auto page = [&](QList<UnifiedEventType> types) {
        return sequences(awaitTask(repository->pageForSession(QStringLiteral("session-a"), 10, std::nullopt, types)));
    };
    EXPECT_EQ(page({UnifiedEventType::follow, UnifiedEventType::gift}), (QList<qint64>{2, 3}));
    EXPECT_EQ(page({UnifiedEventType::chatMessage}), (QList<qint64>{1, 4}));
    eventQueriesSinceLastCheck();
    // An empty list of types means none, not all, and is answered without a query.
    EXPECT_TRUE(page({}).isEmpty());
    EXPECT_EQ(eventQueriesSinceLastCheck(), 0);
}

TEST_F(SqliteEventRepositoryTest, RowsOfUnknownPlatformsAreSkippedAndUnknownTypesReadAsUnknown)
{
    appendSequences(1, 2);
    // Written straight into the file, because the enums offer no such values to build an event
    // from.
    rawExecute(folder.file(),
               QStringLiteral("UPDATE unified_events SET platform = 'facebook' WHERE sequence = 1;"
                              "UPDATE unified_events SET event_type = 'teleport' WHERE sequence = 2;"));
    // The row is still in the table, yet it is treated as absent by the lookup by id, by the
    // lookup of several ids and by the newest events.
    EXPECT_FALSE(awaitTask(repository->findById(QStringLiteral("event-1"))).has_value());
    EXPECT_EQ(sequences(awaitTask(repository->findByIds({QStringLiteral("event-1"), QStringLiteral("event-2")}))),
              QList<qint64>{2});
    EXPECT_EQ(sequences(awaitTask(repository->latest())), QList<qint64>{2});
    // An unknown type does not hide the event; it keeps its place and reads as "unknown".
    EXPECT_EQ(awaitTask(repository->findById(QStringLiteral("event-2")))->type(), UnifiedEventType::unknown);
}

// The error of an unreadable JSON column names the event and the column.
struct UnreadableColumn {
    // Used three times: in the UPDATE, in the expected message and as the test's name.
    const char *column;
    // Goes between single quotes in the SQL text, so it must not contain one.
    const char *value;
};

class UnreadableColumnTest : public SqliteEventRepositoryTest,
                             public ::testing::WithParamInterface<UnreadableColumn> {};

TEST_P(UnreadableColumnTest, FailsTheReadNamingEventAndColumn)
{
    appendSequences(1, 2);
    // Only the second row is damaged, which leaves the first as proof that the rest of the table
    // can still be read.
    rawExecute(folder.file(), QStringLiteral("UPDATE unified_events SET %1 = '%2' WHERE sequence = 2")
                                  .arg(QLatin1String(GetParam().column), QLatin1String(GetParam().value)));
    try {
        // A damaged row fails the whole read; it is not skipped like a row of an unknown platform.
        awaitTask(repository->latest());
        FAIL() << "the read succeeded";
    } catch (const FormatException &error) {
        // Only the start is compared, because what follows the colon is the parser's own wording.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("The stored event event-2 has an unreadable %1: ")
                                                   .arg(QLatin1String(GetParam().column))))
            << error.message().toStdString();
    }
    EXPECT_TRUE(awaitTask(repository->findById(QStringLiteral("event-1"))).has_value());
}

// One broken text for each JSON column, none of which parses.
INSTANTIATE_TEST_SUITE_P(Columns, UnreadableColumnTest,
                         ::testing::Values(UnreadableColumn{"payload_json", "{not json"},
                                           UnreadableColumn{"metadata_json", "[[["},
                                           UnreadableColumn{"raw_data_json", "{\"a\":"},
                                           UnreadableColumn{"user_roles_json", "nope"},
                                           UnreadableColumn{"policy_json", "{"}),
                         [](const auto &row) { return std::string(row.param.column); });

TEST_F(SqliteEventRepositoryTest, MalformedRowFailsTheRead)
{
    appendSequences(1, 2);
    rawExecute(folder.file(), QStringLiteral("UPDATE unified_events SET payload_json = '{not json' WHERE sequence = 2"));
    EXPECT_THROW(awaitTask(repository->latest()), FormatException);
    // This text is well-formed JSON, but the count is a word where a number belongs. The failure
    // now comes from decoding the fields, not from parsing, and must be the same exception type.
    rawExecute(folder.file(), QStringLiteral("UPDATE unified_events SET payload_json = "
                                             "'{\"kind\":\"likeBatch\",\"count\":\"many\"}' WHERE sequence = 2"));
    EXPECT_THROW(awaitTask(repository->findById(QStringLiteral("event-2"))), FormatException);
    EXPECT_TRUE(awaitTask(repository->findById(QStringLiteral("event-1"))).has_value());
}

TEST_F(SqliteEventRepositoryTest, SessionStatisticsCountEachKindOnce)
{
    // Raised before each append, so after the last one it equals both the newest sequence and the
    // number of events stored.
    qint64 sequence = 0;
    // The user id and the platform together make a chatter, which is why both can be set here.
    const auto add = [&](UnifiedEventType type, const QString &user, EventPayloadPtr payload = nullptr,
                         StreamPlatform platform = StreamPlatform::twitch) {
        append(storedEvent(
            {.sequence = ++sequence, .type = type, .platform = platform, .userId = user, .payload = payload}));
    };
    // The last two arguments are the ones that matter: whether the gift belongs to a combo and
    // whether this event ends it.
    const auto gift = [](bool isCombo, bool comboEnded) {
        return std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Rose"), 1, 1, 1, std::nullopt, isCombo,
                                             comboEnded);
    };
    add(UnifiedEventType::chatMessage, QStringLiteral("ann"));
    add(UnifiedEventType::chatMessage, QStringLiteral("ann"));
    add(UnifiedEventType::chatMessage, QStringLiteral("ann"), nullptr, StreamPlatform::kick); // another viewer
    add(UnifiedEventType::chatMessage, QStringLiteral("bob"));
    add(UnifiedEventType::follow, QStringLiteral("bob"));
    add(UnifiedEventType::subscription, QStringLiteral("a"));
    add(UnifiedEventType::giftSubscription, QStringLiteral("b"));
    add(UnifiedEventType::membership, QStringLiteral("c"));
    add(UnifiedEventType::gift, QStringLiteral("d"), gift(true, false)); // one combo...
    add(UnifiedEventType::gift, QStringLiteral("d"), gift(true, false));
    add(UnifiedEventType::gift, QStringLiteral("d"), gift(true, true)); // ...counted when it ends
    add(UnifiedEventType::superChat, QStringLiteral("e"));
    add(UnifiedEventType::cheer, QStringLiteral("f"));
    add(UnifiedEventType::likeBatch, QStringLiteral("g"), std::make_shared<LikeBatchPayload>(15));
    add(UnifiedEventType::likeBatch, QStringLiteral("h"), std::make_shared<LikeBatchPayload>(5));
    add(UnifiedEventType::userBan, QStringLiteral("i"));
    add(UnifiedEventType::userTimeout, QStringLiteral("j"));
    // A stored gift written without "comboEnded" counts as one.
    add(UnifiedEventType::gift, QStringLiteral("k"), gift(false, true));
    // Nothing is added after the gift above, so the counter still points at its row. Removing the
    // key leaves a payload that does not say whether the combo ended.
    rawExecute(folder.file(), QStringLiteral("UPDATE unified_events SET payload_json = "
                                             "json_remove(payload_json, '$.comboEnded') WHERE sequence = %1")
                                  .arg(sequence));

    const SessionEventStatistics statistics =
        awaitTask(repository->statisticsForSession(QStringLiteral("session-a")));
    EXPECT_EQ(statistics.totalEvents, sequence);
    EXPECT_EQ(statistics.messages, 4);
    // Ann on Twitch, Ann on Kick and Bob: the same user id on two platforms is two people, and
    // Ann's second Twitch message adds nobody.
    EXPECT_EQ(statistics.uniqueChatters, 3);
    EXPECT_EQ(statistics.follows, 1);
    // Subscription, gift subscription and membership count together.
    EXPECT_EQ(statistics.subscriptions, 3);
    EXPECT_EQ(statistics.gifts, 4); // combo, super chat, cheer, old gift
    // The sizes of the batches are added, 15 + 5, not the number of like events, which is 2.
    EXPECT_EQ(statistics.likes, 20);
    EXPECT_EQ(statistics.moderationActions, 2);

    // A session without events gives zeros, not an error. SQL's SUM over no rows is NULL, so this
    // does not follow by itself.
    const SessionEventStatistics empty = awaitTask(repository->statisticsForSession(QStringLiteral("nothing")));
    EXPECT_EQ(empty.totalEvents, 0);
    EXPECT_EQ(empty.messages, 0);
    EXPECT_EQ(empty.gifts, 0);
    EXPECT_EQ(empty.likes, 0);
    EXPECT_EQ(empty.moderationActions, 0);
}

} // namespace
