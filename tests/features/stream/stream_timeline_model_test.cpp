/*
 * Drives StreamTimelineModel with made-up events whose sequence numbers show where each row came
 * from. The caller owns the live list and hands it in on each step, while the model holds the
 * older pages and the rows that left the live list while scrolled up. The model tests begin with
 * setSession, and those that need kept rows or older pages then stop following the live edge.
 * Older pages come from FakeStore through a coroutine that awaitTask runs to its end.
 * Parameterised suites cover visibility by type, patched rows against a full projection, and which
 * end gives way when the retention limit is passed.
 */
#include "features/stream/domain/stream_timeline_model.h"

#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"

#include "support/await_task.h"

#include <gtest/gtest.h>

namespace {

// The sequence supplies the id and both times, so two calls with one sequence give events with the
// same id but separately made payloads. The replaceNewest step further down depends on that.
UnifiedEvent chat(qint64 sequence, UnifiedEventType type = UnifiedEventType::chatMessage)
{
    // Every type other than likeBatch gets a chat payload, bans and follows included, so the
    // visibility checks on those rest on the type alone. The first branch is converted to
    // EventPayloadPtr because the two shared_ptr types have no common type of their own.
    EventPayloadPtr payload = type == UnifiedEventType::likeBatch ? EventPayloadPtr(std::make_shared<LikeBatchPayload>(1))
                                                                   : std::make_shared<ChatMessagePayload>(QStringLiteral("m"));
    return UnifiedEvent(QStringLiteral("event-%1").arg(sequence), 1, type, StreamPlatform::youtube, std::nullopt,
                        std::nullopt, QStringLiteral("s1"), UtcTime::fromMicros(sequence), UtcTime::fromMicros(sequence),
                        sequence, PlatformUser(), std::move(payload), EventPolicyDecision{});
}

// Both ends are included: range(1, 3) gives 1, 2, 3. With `from` above `to` the list is empty.
QList<UnifiedEvent> range(qint64 from, qint64 to, UnifiedEventType type = UnifiedEventType::chatMessage)
{
    QList<UnifiedEvent> events;
    for (qint64 i = from; i <= to; ++i)
        events.append(chat(i, type));
    return events;
}

QList<qint64> sequences(const QList<UnifiedEvent> &events)
{
    QList<qint64> list;
    for (const UnifiedEvent &e : events)
        list.append(e.sequence());
    return list;
}

const StreamTimelineVisibilityPolicy withModeration(true);
const StreamTimelineVisibilityPolicy withoutModeration(false);

// A store of events 1..total serving older pages, recording each cursor.
struct FakeStore {
    explicit FakeStore(qint64 events, UnifiedEventType kind = UnifiedEventType::chatMessage) : total(events), type(kind) {}

    qint64 total = 0;
    UnifiedEventType type = UnifiedEventType::chatMessage;
    // The `before` value of each request in the order asked, so a test can check both how many
    // pages were fetched and where each began.
    QList<qint64> cursors;
    bool fail = false;

    // The returned function holds a pointer to this store, so the store must outlive each load
    // that uses it.
    StreamTimelineModel::FetchOlder fetcher()
    {
        return [this](qint64 before) { return page(before); };
    }
    QCoro::Task<QList<UnifiedEvent>> page(qint64 before)
    {
        // Recorded before the failure check, so a failed request is listed too.
        cursors.append(before);
        if (fail)
            throw StateError(QStringLiteral("database closed"));
        // The page ends just below the cursor and is cut off at event 1. With pages of 120, cursor
        // 1001 gives 881..1000, while cursor 51 in a store of 50 gives 1..50, a short page.
        const qint64 to = std::min(before - 1, total);
        co_return range(std::max<qint64>(1, to - StreamTimelineModel::pageSize + 1), to, type);
    }
};

} // namespace

struct VisibilityCase {
    UnifiedEventType type;
    bool withModeration;
    bool allowed;
};

class TimelineVisibility : public ::testing::TestWithParam<VisibilityCase> {};

TEST_P(TimelineVisibility, ShowsChatAndSupportEventsAndModerationOnlyWhenAsked)
{
    const StreamTimelineVisibilityPolicy policy(GetParam().withModeration);
    EXPECT_EQ(policy.allows(chat(1, GetParam().type)), GetParam().allowed) << toName(GetParam().type).toStdString();
}

// Like batches, raids and cheers are tried with moderation on, to show that the switch does not
// let them in. The ban appears with both settings because there the switch alone decides.
INSTANTIATE_TEST_SUITE_P(
    Types, TimelineVisibility,
    ::testing::Values(VisibilityCase{UnifiedEventType::chatMessage, false, true},
                      VisibilityCase{UnifiedEventType::follow, false, true},
                      VisibilityCase{UnifiedEventType::membership, false, true},
                      VisibilityCase{UnifiedEventType::likeBatch, true, false},
                      VisibilityCase{UnifiedEventType::raid, true, false},
                      VisibilityCase{UnifiedEventType::cheer, true, false},
                      VisibilityCase{UnifiedEventType::userBan, false, false},
                      VisibilityCase{UnifiedEventType::userBan, true, true},
                      VisibilityCase{UnifiedEventType::moderatorAction, true, true}));

TEST(StreamTimelineModel, MergesRowsOnceAndPlacesSummariesAfterTheirAnchor)
{
    StreamTimelineModel model;
    model.setSession(QStringLiteral("s1"), false, range(1, 3));
    // Handed over out of order on purpose. The last two numbers are the sequence a summary is
    // anchored to and its rank among summaries with the same anchor.
    const QList<SummaryChatEntry> summaries{
        SummaryChatEntry{QStringLiteral("r2"), QStringLiteral("Lumora"), QStringLiteral("second"), UtcTime(), 2, 2},
        SummaryChatEntry{QStringLiteral("r1"), QStringLiteral("Lumora"), QStringLiteral("first"), UtcTime(), 2, 1},
        SummaryChatEntry{QStringLiteral("r0"), QStringLiteral("Lumora"), QStringLiteral("early"), UtcTime(), 0, 3}};
    QStringList keys;
    for (const StreamTimelineRow &row : model.projectedRows(range(1, 3), summaries, withoutModeration, {}))
        keys.append(row.key);
    // The anchor counts before the rank: r0 has the highest rank, 3, but its anchor 0 lies before
    // event 1, so it leads. r1 and r2 share anchor 2 and follow event 2 by rank, 1 before 2.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("summary:r0"), QStringLiteral("event:event-1"), QStringLiteral("event:event-2"),
                                 QStringLiteral("summary:r1"), QStringLiteral("summary:r2"), QStringLiteral("event:event-3")}));
    const auto hideTwo = [](const UnifiedEvent &e) { return e.sequence() != 2; };
    EXPECT_EQ(sequences(model.projectedEvents(range(1, 3), withoutModeration, hideTwo)), (QList<qint64>{1, 3}));
}

TEST(StreamTimelineModel, KeepsRowsThatLeaveTheLiveListOnlyWhileScrolledUpAndDropsThemAtTheLiveEnd)
{
    StreamTimelineModel model;
    model.setSession(QStringLiteral("s1"), false, range(1, 5));
    model.liveEventsChanged(range(3, 7)); // following: nothing kept
    EXPECT_EQ(sequences(model.projectedEvents(range(3, 7), withoutModeration, {})), (QList<qint64>{3, 4, 5, 6, 7}));

    // From here on, rows that leave are kept: when the live list goes from 3..7 to 6..9, the rows
    // 3, 4 and 5 stay in the projection.
    model.setFollowingLiveEdge(false, range(3, 7));
    model.liveEventsChanged(range(6, 9));
    EXPECT_EQ(sequences(model.projectedEvents(range(6, 9), withoutModeration, {})), (QList<qint64>{3, 4, 5, 6, 7, 8, 9}));

    // Following again drops the kept 3..5 at once, without waiting for the next change of the live
    // list.
    model.setFollowingLiveEdge(true, range(6, 9));
    EXPECT_EQ(sequences(model.projectedEvents(range(6, 9), withoutModeration, {})), (QList<qint64>{6, 7, 8, 9}));
}

TEST(StreamTimelineModel, PagesOlderEventsInNearTheTopAndStopsOnAShortPage)
{
    StreamTimelineModel model;
    FakeStore store{1000};
    model.setSession(QStringLiteral("s1"), false, range(1001, 1010));
    EXPECT_FALSE(model.shouldLoadOlder(0, 0)) << "not while following";
    model.setFollowingLiveEdge(false, range(1001, 1010));
    // The limit is inclusive: 140 still asks for an older page and 141 does not.
    EXPECT_TRUE(model.shouldLoadOlder(140, 0));
    EXPECT_FALSE(model.shouldLoadOlder(141, 0));

    awaitTask(model.loadOlder(store.fetcher(), range(1001, 1010), withoutModeration, {}));
    // The first cursor is the oldest live sequence. The page holds 881..1000, so the next cursor
    // is 881, and as it is full at 120 events, more are assumed to exist.
    EXPECT_EQ(store.cursors, QList<qint64>{1001});
    EXPECT_EQ(model.olderCursor(), 881);
    EXPECT_TRUE(model.hasMoreOlder());
    EXPECT_EQ(model.projectedEvents(range(1001, 1010), withoutModeration, {}).first().sequence(), 881);

    // Here the store has 50 events below the live list, fewer than one page, so a single request
    // settles that nothing older is left. Even a distance of 0 then asks for nothing.
    StreamTimelineModel nearStart;
    FakeStore small{50};
    nearStart.setSession(QStringLiteral("s1"), false, range(51, 60));
    nearStart.setFollowingLiveEdge(false, range(51, 60));
    awaitTask(nearStart.loadOlder(small.fetcher(), range(51, 60), withoutModeration, {}));
    EXPECT_FALSE(nearStart.hasMoreOlder());
    EXPECT_FALSE(nearStart.shouldLoadOlder(0, 0));
}

// Like batches are hidden, so a page of them adds no row and the run goes on by itself from the
// page's oldest sequence. Each cursor is 120 below the last, and the run ends after four pages
// although the store still has events below 1521.
TEST(StreamTimelineModel, AFullPageOfHiddenEventsLeadsToTheNextPageAtMostFourPerRun)
{
    StreamTimelineModel model;
    FakeStore store{2000, UnifiedEventType::likeBatch};
    model.setSession(QStringLiteral("s1"), false, range(2001, 2005));
    model.setFollowingLiveEdge(false, range(2001, 2005));
    awaitTask(model.loadOlder(store.fetcher(), range(2001, 2005), withoutModeration, {}));
    EXPECT_EQ(store.cursors, (QList<qint64>{2001, 1881, 1761, 1641}));
}

// The StateError thrown by the store must not come out of loadOlder. It ends paging instead, and
// the loading flag has to be cleared as well, or the model would look busy for good.
TEST(StreamTimelineModel, AFailedPageStopsPagingUntilTheNextReset)
{
    StreamTimelineModel model;
    FakeStore store{1000};
    store.fail = true;
    model.setSession(QStringLiteral("s1"), false, range(1001, 1002));
    model.setFollowingLiveEdge(false, range(1001, 1002));
    awaitTask(model.loadOlder(store.fetcher(), range(1001, 1002), withoutModeration, {}));
    EXPECT_FALSE(model.hasMoreOlder());
    EXPECT_FALSE(model.isLoadingOlder());
    // Returning to the live end is the reset that allows paging again after a failure.
    model.setFollowingLiveEdge(true, range(1001, 1002));
    EXPECT_TRUE(model.hasMoreOlder());
}

TEST(StreamTimelineModel, KeptRowsStayBoundedAndReleasedOldRowsComeBackFromTheStore)
{
    StreamTimelineModel model(1000);
    model.setSession(QStringLiteral("s1"), false, range(1, 300));
    model.setFollowingLiveEdge(false, range(1, 300));
    model.setReadingPosition(200);
    // Chat pours in for a long time while the streamer reads near the live end.
    qint64 newest = 300;
    // Each tick pushes 50 events out of a live window of 300. After 100 ticks the window is
    // 5001..5300 and 5000 events have left it, five times the limit, with the reading position 21
    // below the oldest live event.
    for (int tick = 0; tick < 100; ++tick) {
        newest += 50;
        model.liveEventsChanged(range(newest - 299, newest));
        model.setReadingPosition(newest - 320);
    }
    EXPECT_LE(model.keptRowCount(), 1000);
    EXPECT_FALSE(model.newerRowsReleased());
    ASSERT_TRUE(model.olderCursor());
    EXPECT_TRUE(model.hasMoreOlder()) << "released rows are loaded again when scrolled to";

    // Reading at the very top instead: the newest kept rows go.
    model.setReadingPosition(*model.olderCursor());
    // Another 1500 events leave while the reading position stays at the oldest kept row. Releasing
    // from the old end would take away the rows being read, so the newest kept rows go and leave a
    // gap before the live list.
    for (int tick = 0; tick < 30; ++tick) {
        newest += 50;
        model.liveEventsChanged(range(newest - 299, newest));
    }
    EXPECT_LE(model.keptRowCount(), 1000);
    EXPECT_TRUE(model.newerRowsReleased());
}

TEST(StreamTimelineModel, ASessionChangeResetsAndAPageOfTheOldSessionAddsNothing)
{
    StreamTimelineModel model;
    model.setSession(QStringLiteral("s1"), false, range(1001, 1002));
    model.setFollowingLiveEdge(false, range(1001, 1002));
    FakeStore store{1000};
    // The result tells whether the session changed: true for s2 the first time, false when it is
    // set again. The change also puts the model back to following.
    EXPECT_TRUE(model.setSession(QStringLiteral("s2"), false, {}));
    EXPECT_FALSE(model.setSession(QStringLiteral("s2"), false, {}));
    EXPECT_TRUE(model.followingLiveEdge());
    StreamTimelineModel demo;
    // A demo session has no session id. Even when scrolled up, its loadOlder returns without
    // calling the fetcher, which the empty cursor list shows.
    demo.setSession(std::nullopt, true, range(1, 2));
    demo.setFollowingLiveEdge(false, range(1, 2));
    awaitTask(demo.loadOlder(store.fetcher(), range(1, 2), withoutModeration, {}));
    EXPECT_TRUE(store.cursors.isEmpty()) << "no older pages for demo data";
}

// The patched rows of a busy chat against a full projection, step by step.
namespace {

struct TimelineRowsStep {
    enum Kind {
        arrive,           // `count` new events (some refused, some moderation) at the newest end
        scrollUp,         // stops following
        backToLiveEnd,    // follows again
        readAt,           // the reading position moves to sequence `count`
        loadOlderPage,    // one run of older pages
        toggleModeration, // moderation events switched
        addSummary,       // a summary posted at the newest event
        replaceNewest,    // the newest live event replaced by a new copy
        insertLate,       // an event inserted between two live ones
        hideFromWorkspace // the workspace filter changes (with its revision)
    };
    Kind kind;
    // A number of events for arrive and a sequence for readAt; the other kinds ignore it.
    qint64 count = 0;
    bool patched = false; // whether rows() may patch after this step
};

struct TimelineRowsCase {
    const char *name;
    qsizetype retentionLimit;
    QList<TimelineRowsStep> steps;
};

class TimelineRowsPatch : public ::testing::TestWithParam<TimelineRowsCase> {};

// Sequences here run in tens, so a multiple of 50 is every fifth event and a multiple of 70 every
// seventh. Where both hold, the like batch wins: 1050 is a like batch, 1120 a ban.
UnifiedEvent timelineRowsEvent(qint64 sequence)
{
    // Every fifth a like batch (never shown), every seventh a ban (shown with moderation events).
    const UnifiedEventType type = sequence % 50 == 0   ? UnifiedEventType::likeBatch
                                  : sequence % 70 == 0 ? UnifiedEventType::userBan
                                                       : UnifiedEventType::chatMessage;
    return chat(sequence, type);
}

// Each step changes the model or its inputs, then asks for the rows twice, once through rows(),
// which may patch its last result, and once through a full projection. Both must agree after every
// step, since a patching mistake can show up several steps later.
TEST_P(TimelineRowsPatch, GivesTheRowsOfAFullProjection)
{
    using Step = TimelineRowsStep;
    constexpr qsizetype liveLimit = 12;
    StreamTimelineModel model(GetParam().retentionLimit);
    FakeStore store{1000};
    // Starts above the store's 1000 events, so older pages and live events do not overlap. The
    // loop fills the live list with 1010..1120.
    qint64 next = 1010;
    QList<UnifiedEvent> live;
    for (; live.size() < liveLimit; next += 10)
        live.append(timelineRowsEvent(next));
    QList<SummaryChatEntry> summaries;
    bool moderation = false;
    quint64 filterRevision = 0;
    QSet<QString> hidden;
    // Reads `hidden` by reference, so the same function starts to answer differently once an id is
    // added. That is why rows() also takes a revision number.
    const StreamTimelineModel::WorkspaceFilter inWorkspace = [&hidden](const UnifiedEvent &event) {
        return !hidden.contains(event.eventId());
    };
    model.setSession(QStringLiteral("s1"), false, live);
    // Gives rows() a first result to patch. Without this call the first step of a case could not
    // expect a patch.
    model.rows(live, summaries, StreamTimelineVisibilityPolicy(moderation), inWorkspace, filterRevision);

    int index = 0;
    for (const Step &step : GetParam().steps) {
        switch (step.kind) {
        case Step::arrive:
            // The model hears of the whole batch once, after the loop. With 20 arrivals and a live
            // limit of 12, the list is replaced entirely and eight events come and go without the
            // model being told of them.
            for (qint64 i = 0; i < step.count; ++i, next += 10) {
                live.append(timelineRowsEvent(next));
                if (live.size() > liveLimit)
                    live.removeFirst();
            }
            model.liveEventsChanged(live);
            break;
        case Step::scrollUp:
        case Step::backToLiveEnd:
            model.setFollowingLiveEdge(step.kind == Step::backToLiveEnd, live);
            break;
        case Step::readAt:
            model.setReadingPosition(step.count);
            break;
        case Step::loadOlderPage:
            awaitTask(model.loadOlder(store.fetcher(), live, StreamTimelineVisibilityPolicy(moderation), inWorkspace));
            break;
        case Step::toggleModeration:
            moderation = !moderation;
            break;
        case Step::addSummary:
            summaries.append(SummaryChatEntry{QStringLiteral("r%1").arg(index), QStringLiteral("Lumora"),
                                              QStringLiteral("so far"), UtcTime(), live.last().sequence(), index});
            break;
        case Step::replaceNewest:
            // In the case that begins with this step the newest event is 1120, a ban that is
            // hidden. Its replacement is a chat message, so a row appears under an id the model
            // already knows.
            live.last() = chat(live.last().sequence()); // same id, a new payload
            model.liveEventsChanged(live);
            break;
        case Step::insertLate:
            // The gap of ten between sequences leaves room for this one: between 1020 and 1030 it
            // inserts 1025. The live list is then one longer than its limit and stays so, as
            // arrivals remove one event for each they add.
            live.insert(1, chat(live[1].sequence() - 5));
            model.liveEventsChanged(live);
            break;
        case Step::hideFromWorkspace:
            // The hidden event must be one that is shown, or nothing would change. In the case
            // that uses this step it is 1070, a chat message.
            hidden.insert(live[2].eventId());
            ++filterRevision;
            break;
        }
        const StreamTimelineVisibilityPolicy policy(moderation);
        const QList<StreamTimelineRow> patched = model.rows(live, summaries, policy, inWorkspace, filterRevision);
        const QList<StreamTimelineRow> full = model.projectedRows(live, summaries, policy, inWorkspace);
        // Equal rows alone would also pass if rows() projected anew each time, so the way it took
        // is checked too. The full projection above must leave this flag as rows() set it.
        EXPECT_EQ(model.lastRowsPatched(), step.patched) << "step " << index;
        // Ends the test on a mismatch, because the loop below indexes both lists by the size of
        // one.
        ASSERT_EQ(patched.size(), full.size()) << "step " << index;
        for (qsizetype i = 0; i < full.size(); ++i) {
            EXPECT_EQ(patched[i].key, full[i].key) << "step " << index << " row " << i;
            EXPECT_EQ(patched[i].sequence, full[i].sequence) << "step " << index << " row " << i;
            // A replaced event keeps its key and sequence, so the payload is what tells a stale
            // row from a current one. A row without an event has none to compare.
            if (full[i].event && patched[i].event) {
                EXPECT_EQ(patched[i].event->payload(), full[i].event->payload()) << "step " << index << " row " << i;
            }
        }
        ++index;
    }
}

using RowsStep = TimelineRowsStep;
// Arrivals, departures, scrolling up and moving the reading position are expected to be patched,
// releases at the limit included. Going back to the live end, older pages, a new summary, a
// replaced or late event and a change of either filter need a full projection, and the arrivals
// after them check that patching resumes from it. Case names become test names, so they hold
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Changes, TimelineRowsPatch,
    ::testing::Values(
        TimelineRowsCase{"following_arrivals_and_departures",
                         3000,
                         {{RowsStep::arrive, 3, true}, {RowsStep::arrive, 1, true}, {RowsStep::arrive, 5, true},
                          {RowsStep::arrive, 20, true}}},
        TimelineRowsCase{"scrolled_up_keeps_what_leaves",
                         3000,
                         {{RowsStep::scrollUp, 0, true}, {RowsStep::arrive, 4, true}, {RowsStep::arrive, 9, true},
                          {RowsStep::arrive, 30, true}, {RowsStep::backToLiveEnd, 0, false}, {RowsStep::arrive, 2, true}}},
        TimelineRowsCase{"the_limit_releases_the_oldest_kept",
                         10,
                         {{RowsStep::readAt, 1'000'000, true}, {RowsStep::scrollUp, 0, true}, {RowsStep::arrive, 6, true},
                          {RowsStep::arrive, 6, true}, {RowsStep::arrive, 12, true}}},
        TimelineRowsCase{"reading_at_the_top_releases_the_newest_kept",
                         10,
                         {{RowsStep::scrollUp, 0, true}, {RowsStep::readAt, 0, true}, {RowsStep::arrive, 8, true},
                          {RowsStep::arrive, 8, true}, {RowsStep::arrive, 8, true}}},
        TimelineRowsCase{"moderation_switch_projects_again",
                         3000,
                         {{RowsStep::arrive, 9, true}, {RowsStep::toggleModeration, 0, false}, {RowsStep::arrive, 9, true}}},
        TimelineRowsCase{"a_new_summary_projects_again_and_stays_in_place",
                         3000,
                         {{RowsStep::arrive, 2, true}, {RowsStep::addSummary, 0, false}, {RowsStep::arrive, 3, true},
                          {RowsStep::scrollUp, 0, true}, {RowsStep::arrive, 3, true}}},
        TimelineRowsCase{"a_replaced_or_late_event_projects_again",
                         3000,
                         {{RowsStep::replaceNewest, 0, false}, {RowsStep::arrive, 1, true}, {RowsStep::insertLate, 0, false},
                          {RowsStep::arrive, 1, true}}},
        TimelineRowsCase{"older_pages_and_the_workspace_filter_project_again",
                         3000,
                         {{RowsStep::scrollUp, 0, true}, {RowsStep::loadOlderPage, 0, false}, {RowsStep::arrive, 4, true},
                          {RowsStep::hideFromWorkspace, 0, false}, {RowsStep::arrive, 4, true}}}),
    [](const ::testing::TestParamInfo<TimelineRowsCase> &rowsCase) { return std::string(rowsCase.param.name); });

} // namespace

namespace {

struct TimelineRetentionCase {
    const char *name;
    qint64 reading;
    // The kept sequences expected, without the live rows that follow them.
    QList<qint64> kept;
    bool newerReleased;
};

class TimelineRetention : public ::testing::TestWithParam<TimelineRetentionCase> {};

// Ten rows left the live list while scrolled up, two more than the limit of eight.
TEST_P(TimelineRetention, ReleasesAboveTheReadingPositionFirstAndKeepsAQuarterOfTheLimitAboveIt)
{
    StreamTimelineModel model(8);
    model.setSession(QStringLiteral("s1"), false, range(101, 110));
    model.setFollowingLiveEdge(false, range(101, 110));
    // Set before the rows leave the live list, so that it decides which end gives way.
    model.setReadingPosition(GetParam().reading);
    model.liveEventsChanged(range(111, 120));
    QList<qint64> kept = sequences(model.projectedEvents(range(111, 120), withoutModeration, {}));
    // Cuts off the ten live rows 111..120 and leaves the kept ones.
    kept.remove(kept.size() - 10, 10);
    EXPECT_EQ(kept, GetParam().kept);
    EXPECT_EQ(model.newerRowsReleased(), GetParam().newerReleased);
}

// A quarter of eight is two protected rows above the reading position. At 105 four rows lie above,
// so 101 and 102 can go. At 102 there is one, which is protected, so 109 and 110 go. At 104 there
// are three, so 101 goes and the second release has to be 110.
INSTANTIATE_TEST_SUITE_P(
    Readings, TimelineRetention,
    ::testing::Values(TimelineRetentionCase{"reading_below_the_protected_rows", 105, {103, 104, 105, 106, 107, 108, 109, 110}, false},
                      TimelineRetentionCase{"reading_near_the_top", 102, {101, 102, 103, 104, 105, 106, 107, 108}, true},
                      TimelineRetentionCase{"one_from_each_end", 104, {102, 103, 104, 105, 106, 107, 108, 109}, true}),
    [](const ::testing::TestParamInfo<TimelineRetentionCase> &retentionCase) { return std::string(retentionCase.param.name); });

} // namespace

TEST(StreamTimelineModel, ReleasesOlderPagesAndKeptRowsTogetherInSequenceOrder)
{
    StreamTimelineModel model(8);
    FakeStore store{1000};
    model.setSession(QStringLiteral("s1"), false, range(1001, 1010));
    model.setFollowingLiveEdge(false, range(1001, 1010));
    awaitTask(model.loadOlder(store.fetcher(), range(1001, 1010), withoutModeration, {}));
    // The page brings 881..1000, but the limit of eight applies to it too, and the rows nearest
    // the live list, 993..1000, remain.
    EXPECT_EQ(sequences(model.projectedEvents(range(1001, 1010), withoutModeration, {})).first(), 993);

    // Ten rows lie above 1003 and two are protected, so the five releases, 993..997, all fit at
    // the old end. What stays is 998..1005, part older page and part kept rows.
    model.setReadingPosition(1003);
    model.liveEventsChanged(range(1006, 1015)); // 1001..1005 are kept: five over the limit
    QList<qint64> expected;
    for (qint64 sequence = 998; sequence <= 1015; ++sequence)
        expected.append(sequence);
    EXPECT_EQ(sequences(model.projectedEvents(range(1006, 1015), withoutModeration, {})), expected);
    // The cursor moves up with the release, so the next older page ends at 997 and brings the
    // released rows back without a gap.
    EXPECT_EQ(model.olderCursor(), 998);
    EXPECT_FALSE(model.newerRowsReleased());
}
