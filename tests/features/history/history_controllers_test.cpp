/*
 * Checks the three controllers behind the history pages, for the session list, one session's
 * detail and the choice of a session to merge, by reading their state after each awaited task.
 * They run over a core that stores sessions and events and can be told to count, fail or hold a
 * call by its name. Holding a call lets a test start a second operation while the first is
 * suspended and then see whose result is kept. Paging is checked at its edges: a short page, an
 * exactly full one and one without a usable entry. For long merge lists a derived core serves
 * sessions from memory.
 */
#include "features/history/application/history_merge_controller.h"
#include "features/history/application/history_session_detail_controller.h"
#include "features/history/application/history_session_list_controller.h"

#include "sqlite_history_core.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const UtcTime historyBase = UtcTime::fromMicros(1'700'000'000'000'000);
constexpr qint64 hourUs = 3'600'000'000LL;

// Session `index` started `index` hours after the base; ended an hour later
// unless open.
LumoraSession storedSession(int index, bool ended = true)
{
    // The product is 64-bit because hourUs is; in 32 bits it would overflow from index 1 on.
    // Session 2 runs from 2 h to 2 h 30 min after the base, so sessions with different indexes
    // never overlap.
    const UtcTime start = UtcTime::fromMicros(historyBase.micros() + index * hourUs);
    std::optional<UtcTime> end;
    if (ended)
        end = UtcTime::fromMicros(start.micros() + hourUs / 2);
    // The index is padded to three digits, as in "session-007", so up to 999 the ids sort in the
    // same order as the start times.
    return LumoraSession(QStringLiteral("session-%1").arg(index, 3, 10, QLatin1Char('0')), start, end);
}

QStringList idsOf(const QList<LumoraSession> &sessions)
{
    QStringList ids;
    for (const LumoraSession &session : sessions)
        ids.append(session.sessionId());
    return ids;
}

QList<qint64> sequencesOf(const QList<UnifiedEvent> &events)
{
    QList<qint64> sequences;
    for (const UnifiedEvent &event : events)
        sequences.append(event.sequence());
    return sequences;
}

// The tests steer the core by method name: calls counts the reads and actions, failures makes the
// named call fail with the given message, and holds suspends it until its Completion is completed.
// An entry stays in force until it is removed, so tests clear failures and holds before the next
// step.
class HistoryControllerTest : public ::testing::Test {
protected:
    // Sessions 0..count-1 (newest has the highest index), all ended.
    void storeSessions(int count, int first = 0)
    {
        for (int i = first; i < first + count; ++i)
            core.addSession(storedSession(i));
    }
    // Both ends are included, so 1 to 3 stores three events.
    void storeEvents(const QString &sessionId, qint64 first, qint64 last,
                     UnifiedEventType type = UnifiedEventType::chatMessage)
    {
        for (qint64 sequence = first; sequence <= last; ++sequence)
            core.addEvent(SqliteHistoryCore::event(sessionId, sequence, type));
    }

    // Stands before core, which takes it by reference and so needs it constructed first and
    // destroyed last.
    VirtualClock clock{historyBase};
    SqliteHistoryCore core{clock};
};

// --- Session list ---------------------------------------------------------

TEST_F(HistoryControllerTest, ListPagesNewestFirstWithStatisticsUntilAShortPage)
{
    storeSessions(30);
    storeEvents(QStringLiteral("session-029"), 1, 3);
    HistorySessionListController list(core);
    awaitTask(list.initialize());
    // A page holds 25 sessions, so of 30 the first load brings 029 down to 005. The next brings
    // the remaining five, and a page shorter than 25 tells the list that it has reached the end.
    ASSERT_EQ(list.sessions().size(), 25);
    EXPECT_EQ(list.sessions().first().sessionId(), QStringLiteral("session-029"));
    EXPECT_EQ(list.sessions().last().sessionId(), QStringLiteral("session-005"));
    EXPECT_TRUE(list.hasMore());
    EXPECT_FALSE(list.isLoading());
    EXPECT_EQ(list.statisticsFor(QStringLiteral("session-029")).messages, 3);
    // An id without statistics reads as zeros and not as an error, so a caller need not check
    // first.
    EXPECT_EQ(list.statisticsFor(QStringLiteral("unknown")).totalEvents, 0);

    awaitTask(list.loadMore());
    ASSERT_EQ(list.sessions().size(), 30);
    EXPECT_EQ(list.sessions().last().sessionId(), QStringLiteral("session-000"));
    EXPECT_FALSE(list.hasMore());
    const int callsBefore = core.calls.value(QStringLiteral("historySessions"));
    awaitTask(list.loadMore());
    EXPECT_EQ(core.calls.value(QStringLiteral("historySessions")), callsBefore) << "no page after a short one";
}

TEST_F(HistoryControllerTest, ListOfExactlyOnePageEndsWithAnEmptyPage)
{
    storeSessions(25);
    HistorySessionListController list(core);
    awaitTask(list.initialize());
    // A full page does not tell whether more follows, so hasMore() stays true until one further
    // read comes back empty.
    EXPECT_TRUE(list.hasMore());
    awaitTask(list.loadMore());
    EXPECT_EQ(list.sessions().size(), 25);
    EXPECT_FALSE(list.hasMore());
    EXPECT_FALSE(list.isLoadingMore());
}

TEST_F(HistoryControllerTest, ListFailuresKeepWhatWasLoaded)
{
    storeSessions(30);
    HistorySessionListController list(core);
    // The sessions themselves can be read here; the failing statistics alone must make the whole
    // first load fail, so that no session is shown without its counts.
    core.failures.insert(QStringLiteral("historyStatistics"), QStringLiteral("disk gone"));
    awaitTask(list.initialize());
    EXPECT_TRUE(list.sessions().isEmpty());
    ASSERT_TRUE(list.error());
    EXPECT_TRUE(list.error()->contains(QStringLiteral("disk gone")));

    core.failures.clear();
    awaitTask(list.initialize());
    EXPECT_FALSE(list.error());
    EXPECT_EQ(list.sessions().size(), 25);

    core.failures.insert(QStringLiteral("historySessions"), QStringLiteral("locked"));
    // A failed further page is reported in loadMoreError() and leaves the sessions already shown
    // alone. The position does not move either, so the retry brings the missing five and the list
    // ends at 30 without a gap or a repeat.
    awaitTask(list.loadMore());
    EXPECT_EQ(list.sessions().size(), 25);
    ASSERT_TRUE(list.loadMoreError());
    EXPECT_TRUE(list.hasMore()) << "Retry loads the same page again";
    core.failures.clear();
    awaitTask(list.loadMore());
    EXPECT_FALSE(list.loadMoreError());
    EXPECT_EQ(list.sessions().size(), 30);
}

struct ResumeRuleCase {
    const char *name;
    qsizetype index;
    bool ended;
    std::optional<QString> active;
    bool awaiting;
    bool expected;
};

class HistoryResumeRuleTest : public HistoryControllerTest, public ::testing::WithParamInterface<ResumeRuleCase> {};

TEST_P(HistoryResumeRuleTest, OnlyTheNewestEndedSessionWhileNothingIsLiveOrPending)
{
    // The session is not stored and the list is not loaded: canResume() judges the session and
    // index it is given together with the state of the core, which is set before the controller is
    // built.
    const ResumeRuleCase &c = GetParam();
    core.activeId = c.active;
    core.awaitingResume = c.awaiting;
    HistorySessionListController list(core);
    EXPECT_EQ(list.canResume(storedSession(1, c.ended), c.index), c.expected);
}

// The first row is the one that may resume. The others each change one thing in it, so a failing
// row points at the condition that was lost.
INSTANTIATE_TEST_SUITE_P(
    Rule, HistoryResumeRuleTest,
    ::testing::Values(ResumeRuleCase{"newestEnded", 0, true, std::nullopt, false, true},
                      ResumeRuleCase{"secondCard", 1, true, std::nullopt, false, false},
                      ResumeRuleCase{"open", 0, false, std::nullopt, false, false},
                      ResumeRuleCase{"sessionLive", 0, true, QStringLiteral("session-live"), false, false},
                      ResumeRuleCase{"resumePending", 0, true, std::nullopt, true, false}),
    [](const ::testing::TestParamInfo<ResumeRuleCase> &row) { return std::string(row.param.name); });

TEST_F(HistoryControllerTest, ResumeRunsOnceAndClearsItsMarkInBothOutcomes)
{
    storeSessions(2);
    HistorySessionListController list(core);
    awaitTask(list.initialize());
    Completion hold;
    core.holds.insert(QStringLiteral("resumeHistorySession"), hold);
    // The task runs up to the held call at once, so the mark is already set when control comes
    // back here. The second resume finds the mark and returns without reaching the core.
    QCoro::Task<void> running = list.resumeSession(QStringLiteral("session-001"));
    EXPECT_EQ(list.resumingSessionId(), QStringLiteral("session-001"));
    awaitTask(list.resumeSession(QStringLiteral("session-000")));
    hold.complete();
    awaitTask(std::move(running));
    EXPECT_EQ(core.resumed, QStringList{QStringLiteral("session-001")}) << "a second resume while one runs is ignored";
    EXPECT_FALSE(list.resumingSessionId());
    EXPECT_TRUE(list.isAwaitingResume()) << "the core's pending resume reaches the list";
    EXPECT_FALSE(list.canResume(list.sessions().first(), 0));

    core.holds.clear();
    core.failures.insert(QStringLiteral("resumeHistorySession"),
                         QStringLiteral("Only the newest Lumora Session can be resumed."));
    // Unlike a failed load, which ends in a field of the list, a failed resume is thrown on to the
    // caller. The mark must be cleared on this path too, or no later resume could start.
    EXPECT_THROW(awaitTask(list.resumeSession(QStringLiteral("session-000"))), StateError);
    EXPECT_FALSE(list.resumingSessionId());
}

TEST_F(HistoryControllerTest, ActiveSessionChangeReloadsAndAPendingResumeOnlyRedraws)
{
    storeSessions(3);
    HistorySessionListController list(core);
    awaitTask(list.initialize());
    const int loads = core.calls.value(QStringLiteral("historySessions"));
    QSignalSpy changed(&list, &HistorySessionListController::changed);

    // No session is active before or after, only the pending flag changes. That needs one signal
    // for a redraw and no read from the store.
    core.setActive(std::nullopt, true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(core.calls.value(QStringLiteral("historySessions")), loads);

    core.addSession(storedSession(3, false));
    core.setActive(QStringLiteral("session-003"), true);
    // The reload is started by the core's change and not by a task the test holds, so there is
    // nothing to await and the state is polled.
    ASSERT_TRUE(waitUntil([&] { return !list.isLoading() && list.sessions().size() == 4; }));
    EXPECT_EQ(core.calls.value(QStringLiteral("historySessions")), loads + 1);
    EXPECT_EQ(list.sessions().first().sessionId(), QStringLiteral("session-003"));
}

TEST_F(HistoryControllerTest, ListDropsResultsOfASupersededOrDisposedLoad)
{
    storeSessions(3);
    auto list = std::make_unique<HistorySessionListController>(core);
    Completion hold;
    core.holds.insert(QStringLiteral("historySessions"), hold);
    QCoro::Task<void> first = list->initialize();
    // Removing the entry lets the next load pass, while the first one still waits for hold. The
    // newer load can so finish first, with four sessions, and the older result must then be thrown
    // away.
    core.holds.clear();
    core.addSession(storedSession(9));
    awaitTask(list->initialize());
    EXPECT_EQ(list->sessions().size(), 4);
    hold.complete();
    awaitTask(std::move(first));
    EXPECT_EQ(list->sessions().size(), 4) << "the older load's page is not appended";

    Completion second;
    core.holds.insert(QStringLiteral("historySessions"), second);
    QCoro::Task<void> late = list->initialize();
    // The spy is attached after the load has begun, so it counts no signal from the start of
    // loading. The controller still exists when the held read comes back; dispose() alone has to
    // keep it silent.
    QSignalSpy changed(list.get(), &HistorySessionListController::changed);
    list->dispose();
    second.complete();
    awaitTask(std::move(late));
    EXPECT_EQ(changed.count(), 0);
}

// --- Session detail -------------------------------------------------------

TEST_F(HistoryControllerTest, DetailPagesOlderEventsInFrontUntilAShortPage)
{
    core.addSession(storedSession(1));
    const QString id = storedSession(1).sessionId();
    // With 100 events a page, the newest come first: 151 to 250, then 51 to 150, then 1 to 50.
    // Each older page goes in front of the loaded events, and the last one, with 50, ends the
    // paging.
    storeEvents(id, 1, 250);
    HistorySessionDetailController detail(core, id);
    EXPECT_TRUE(awaitTask(detail.initialize()));
    ASSERT_TRUE(detail.session());
    EXPECT_EQ(detail.statistics().messages, 250);
    EXPECT_EQ(detail.events().size(), 100);
    EXPECT_EQ(detail.events().first().sequence(), 151);
    EXPECT_EQ(detail.events().last().sequence(), 250);
    EXPECT_TRUE(detail.hasMoreOlder());

    EXPECT_TRUE(awaitTask(detail.loadOlder()));
    EXPECT_EQ(detail.events().size(), 200);
    EXPECT_EQ(detail.events().first().sequence(), 51);
    EXPECT_TRUE(awaitTask(detail.loadOlder()));
    EXPECT_EQ(detail.events().size(), 250);
    EXPECT_FALSE(detail.hasMoreOlder());
    QList<qint64> expected;
    for (qint64 s = 1; s <= 250; ++s)
        expected.append(s);
    EXPECT_EQ(sequencesOf(detail.events()), expected) << "oldest first, no gap, no repeat";
    // The result tells whether older events were added, so at the end it is false without being an
    // error.
    EXPECT_FALSE(awaitTask(detail.loadOlder()));
}

TEST_F(HistoryControllerTest, DetailOfExactlyOnePageEndsWithAnEmptyOlderPage)
{
    core.addSession(storedSession(1));
    const QString id = storedSession(1).sessionId();
    storeEvents(id, 1, 100);
    HistorySessionDetailController detail(core, id);
    ASSERT_TRUE(awaitTask(detail.initialize()));
    EXPECT_TRUE(detail.hasMoreOlder());
    // The first page was full, so one more read is needed to learn that nothing older exists. It
    // adds no event and therefore returns false.
    EXPECT_FALSE(awaitTask(detail.loadOlder()));
    EXPECT_FALSE(detail.hasMoreOlder());
    EXPECT_EQ(detail.events().size(), 100);
}

TEST_F(HistoryControllerTest, DetailFiltersByEventTypes)
{
    core.addSession(storedSession(1));
    const QString id = storedSession(1).sessionId();
    storeEvents(id, 1, 5);
    storeEvents(id, 6, 7, UnifiedEventType::follow);
    storeEvents(id, 8, 8, UnifiedEventType::giftSubscription);
    storeEvents(id, 9, 9, UnifiedEventType::userBan);
    HistorySessionDetailController detail(core, id);
    ASSERT_TRUE(awaitTask(detail.initialize()));
    EXPECT_EQ(detail.events().size(), 9);

    // The filters overlap: the gift subscription, 8, counts among the events, the gifts and the
    // follows and subscriptions. Each row must name another filter than the one before, because
    // choosing the current filter again returns false. The timeline comes last so that the check
    // after the loop can repeat it.
    const std::vector<std::pair<HistoryEventFilter, QList<qint64>>> cases{
        {HistoryEventFilter::messages, {1, 2, 3, 4, 5}},
        {HistoryEventFilter::events, {6, 7, 8, 9}},
        {HistoryEventFilter::gifts, {8}},
        {HistoryEventFilter::followsAndSubs, {6, 7, 8}},
        {HistoryEventFilter::moderation, {9}},
        {HistoryEventFilter::timeline, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const auto &[filter, sequences] : cases) {
        EXPECT_TRUE(awaitTask(detail.changeFilter(filter))) << historyEventFilterLabelKey(filter);
        EXPECT_EQ(sequencesOf(detail.events()), sequences) << historyEventFilterLabelKey(filter);
    }
    const int reads = core.calls.value(QStringLiteral("historyEvents"));
    EXPECT_FALSE(awaitTask(detail.changeFilter(HistoryEventFilter::timeline))) << "the current filter again";
    EXPECT_EQ(core.calls.value(QStringLiteral("historyEvents")), reads);
}

TEST_F(HistoryControllerTest, DetailFilterChangeDropsARunningOlderPageAndIsRefusedWhileLoading)
{
    core.addSession(storedSession(1));
    const QString id = storedSession(1).sessionId();
    storeEvents(id, 1, 150);
    HistorySessionDetailController detail(core, id);
    ASSERT_TRUE(awaitTask(detail.initialize()));
    Completion hold;
    // Both the older page and the first page of the new filter stop at this one Completion.
    // Changing the filter is allowed while an older page loads, but a further change is refused
    // until the first page is there.
    core.holds.insert(QStringLiteral("historyEvents"), hold);
    QCoro::Task<bool> older = detail.loadOlder();
    QCoro::Task<bool> filtered = detail.changeFilter(HistoryEventFilter::messages);
    EXPECT_TRUE(detail.isLoading());
    EXPECT_FALSE(awaitTask(detail.changeFilter(HistoryEventFilter::events))) << "refused while a first page loads";
    hold.complete();
    // The older page belongs to the previous filter, so its result is dropped and reported as
    // false. Of the 150 messages the newest 100 remain, which start at 51.
    EXPECT_FALSE(awaitTask(std::move(older)));
    EXPECT_TRUE(awaitTask(std::move(filtered)));
    EXPECT_EQ(detail.filter(), HistoryEventFilter::messages);
    EXPECT_EQ(detail.events().size(), 100);
    EXPECT_EQ(detail.events().first().sequence(), 51);
}

TEST_F(HistoryControllerTest, DetailFailuresLandInTheirOwnFields)
{
    HistorySessionDetailController missing(core, QStringLiteral("session-gone"));
    EXPECT_FALSE(awaitTask(missing.initialize()));
    ASSERT_TRUE(missing.error());
    EXPECT_TRUE(missing.error()->contains(QStringLiteral("Session no longer exists.")));
    EXPECT_FALSE(missing.session());

    core.addSession(storedSession(1));
    const QString id = storedSession(1).sessionId();
    storeEvents(id, 1, 150);
    HistorySessionDetailController detail(core, id);
    ASSERT_TRUE(awaitTask(detail.initialize()));
    core.failures.insert(QStringLiteral("historyEvents"), QStringLiteral("read failed"));
    EXPECT_FALSE(awaitTask(detail.loadOlder()));
    ASSERT_TRUE(detail.eventsError());
    // The session list keeps hasMore() after a failed page, but here the paging ends. The events
    // already loaded stay.
    EXPECT_FALSE(detail.hasMoreOlder()) << "older paging stops after a failure";
    EXPECT_EQ(detail.events().size(), 100);

    EXPECT_FALSE(awaitTask(detail.changeFilter(HistoryEventFilter::messages)));
    // The earlier events belonged to another filter, so they are removed even though the new ones
    // could not be read.
    EXPECT_TRUE(detail.events().isEmpty());
    EXPECT_TRUE(detail.eventsError());
    core.failures.clear();
    // All 150 events are chat messages, so this filter finds none and the result is still true:
    // changeFilter() reports that the load succeeded, while loadOlder() reports whether events
    // were added.
    EXPECT_TRUE(awaitTask(detail.changeFilter(HistoryEventFilter::events)));
    EXPECT_FALSE(detail.eventsError());
}

TEST_F(HistoryControllerTest, MergingTwoSessionsKeepsTheTargetAndEveryEvent)
{
    storeSessions(2);
    // The two sessions use separate sequence numbers, 1 to 4 and 5 to 7, so after the merge a lost
    // or repeated event would show in the list of numbers.
    storeEvents(QStringLiteral("session-000"), 1, 4);
    storeEvents(QStringLiteral("session-001"), 5, 7);
    HistorySessionDetailController detail(core, QStringLiteral("session-001"));
    ASSERT_TRUE(awaitTask(detail.initialize()));
    EXPECT_TRUE(awaitTask(detail.mergeWith(QStringLiteral("session-000"))));
    EXPECT_FALSE(detail.isMerging());

    HistorySessionListController list(core);
    awaitTask(list.initialize());
    EXPECT_EQ(idsOf(list.sessions()), QStringList{QStringLiteral("session-001")});
    EXPECT_EQ(list.statisticsFor(QStringLiteral("session-001")).messages, 7);
    // A new controller reads the merged session from the store, so the check does not rest on what
    // the first one still holds.
    HistorySessionDetailController reopened(core, QStringLiteral("session-001"));
    ASSERT_TRUE(awaitTask(reopened.initialize()));
    EXPECT_EQ(sequencesOf(reopened.events()), (QList<qint64>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(HistoryControllerTest, MergingFourSessionsOneAfterAnotherLeavesOne)
{
    storeSessions(4);
    // Gives three events to each session, numbered 1 to 3, 11 to 13, 21 to 23 and 31 to 33. No
    // numbers collide, so the merged session must count 12.
    for (int i = 0; i < 4; ++i)
        storeEvents(storedSession(i).sessionId(), i * 10 + 1, i * 10 + 3);
    const QString target = storedSession(3).sessionId();
    // Both controllers are built anew in each round to start from the stored result of the last
    // merge. The first candidate is the newest of the others, so 002, 001 and 000 are merged in
    // turn.
    for (int i = 0; i < 3; ++i) {
        HistorySessionDetailController detail(core, target);
        ASSERT_TRUE(awaitTask(detail.initialize()));
        HistoryMergeController candidates(core, target);
        awaitTask(candidates.initialize());
        ASSERT_FALSE(candidates.sessions().isEmpty());
        EXPECT_TRUE(awaitTask(detail.mergeWith(candidates.sessions().first().sessionId())));
    }
    HistorySessionListController list(core);
    awaitTask(list.initialize());
    EXPECT_EQ(idsOf(list.sessions()), QStringList{target});
    EXPECT_EQ(list.statisticsFor(target).messages, 12);
    const std::optional<LumoraSession> merged = awaitTask(core.historySession(target));
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->startedAt(), storedSession(0).startedAt()) << "the merged session spans all four";
}

TEST_F(HistoryControllerTest, MergeAndDeleteAreRefusedForALiveSessionAndReportFailures)
{
    core.addSession(storedSession(5, false));
    HistorySessionDetailController live(core, storedSession(5).sessionId());
    ASSERT_TRUE(awaitTask(live.initialize()));
    EXPECT_FALSE(awaitTask(live.mergeWith(QStringLiteral("session-000"))));
    EXPECT_FALSE(awaitTask(live.deleteSession()));
    // The refusal is made by the controller itself: the core was not asked to merge at all.
    EXPECT_EQ(core.calls.value(QStringLiteral("mergeHistorySessions")), 0);

    storeSessions(2);
    HistorySessionDetailController detail(core, QStringLiteral("session-001"));
    ASSERT_TRUE(awaitTask(detail.initialize()));
    core.failures.insert(QStringLiteral("mergeHistorySessions"), QStringLiteral("The active Lumora Session cannot be merged."));
    EXPECT_FALSE(awaitTask(detail.mergeWith(QStringLiteral("session-000"))));
    ASSERT_TRUE(detail.actionError());
    EXPECT_TRUE(detail.actionError()->contains(QStringLiteral("cannot be merged")));
    EXPECT_FALSE(detail.isMerging());

    // The failure is set for merging alone, so deleting still works. Its success also clears the
    // error that the merge left in actionError().
    EXPECT_TRUE(awaitTask(detail.deleteSession()));
    EXPECT_FALSE(detail.actionError());
    EXPECT_FALSE(awaitTask(core.historySession(QStringLiteral("session-001"))));
    EXPECT_TRUE(awaitTask(core.historySession(QStringLiteral("session-000"))));
}

// --- Merge candidates -----------------------------------------------------

TEST_F(HistoryControllerTest, MergeCandidatesAreEndedOthersAndOneLoadStopsAtTheFirstYield)
{
    storeSessions(3);
    core.addSession(storedSession(3, false));
    HistoryMergeController merge(core, QStringLiteral("session-002"));
    awaitTask(merge.initialize());
    // Of the four sessions, 002 is the target itself and 003 is still open, so two remain, newest
    // first. Four are fewer than a full page of 50, so one read settles that no more follow.
    EXPECT_EQ(idsOf(merge.sessions()), (QStringList{QStringLiteral("session-001"), QStringLiteral("session-000")}));
    EXPECT_EQ(merge.pagesFetched(), 1);
    EXPECT_FALSE(merge.hasMore());
}

// The store keeps the newest 30 sessions; paging past 50 is read from a
// longer list here.
class LongHistoryCore final : public SqliteHistoryCore {
public:
    using SqliteHistoryCore::SqliteHistoryCore;
    // Pages through newestFirst and not the store, and pays no heed to failures or holds. The
    // limit counts the sessions returned, not the ones skipped on the way.
    QCoro::Task<QList<LumoraSession>> historySessions(std::optional<qint64> startedBeforeUs, int limit) override
    {
        calls[QStringLiteral("historySessions")] += 1;
        QList<LumoraSession> page;
        for (const LumoraSession &session : std::as_const(newestFirst)) {
            // A session that starts exactly at the cursor is left out too, so passing the start of
            // the last session received continues after it without a repeat.
            if (startedBeforeUs && session.startedAt().micros() >= *startedBeforeUs)
                continue;
            if (page.size() == limit)
                break;
            page.append(session);
        }
        co_return page;
    }
    // To be filled from newest to oldest, because historySessions() keeps this order and does not
    // sort.
    QList<LumoraSession> newestFirst;
};

TEST_F(HistoryControllerTest, MergeLoadReadsOnToTheSecondPageWhenTheFirstYieldsNothing)
{
    LongHistoryCore longCore(clock);
    // 50 open sessions on top, then two ended ones.
    for (int i = 51; i >= 2; --i)
        longCore.newestFirst.append(storedSession(i, false));
    longCore.newestFirst.append(storedSession(1));
    longCore.newestFirst.append(storedSession(0));
    HistoryMergeController merge(longCore, QStringLiteral("session-000"));
    awaitTask(merge.initialize());
    // The first page holds the 50 open sessions, 051 to 002, and yields no candidate, so the same
    // load reads on. The second page has 001 and 000; 000 is the target, and two entries are a
    // short page, so the paging ends.
    EXPECT_EQ(merge.pagesFetched(), 2);
    EXPECT_EQ(idsOf(merge.sessions()), QStringList{QStringLiteral("session-001")});
    EXPECT_FALSE(merge.hasMore());
}

TEST_F(HistoryControllerTest, MergeLoadStopsAfterFourPagesWithoutACandidate)
{
    LongHistoryCore longCore(clock);
    for (int i = 250; i >= 1; --i)
        longCore.newestFirst.append(storedSession(i, false));
    longCore.newestFirst.append(storedSession(0));
    // This id is not in the list, so no session is left out as the target; the 250 open ones are
    // passed over only because they are open.
    HistoryMergeController merge(longCore, QStringLiteral("session-999"));
    awaitTask(merge.initialize());
    // Four pages cover 200 of the 250 open sessions, and there one load gives up so that it stays
    // bounded. The next load reads the last 50 open ones as page five and finds 000 on page six.
    EXPECT_EQ(merge.pagesFetched(), 4);
    EXPECT_TRUE(merge.sessions().isEmpty());
    EXPECT_TRUE(merge.hasMore());
    awaitTask(merge.loadMore());
    EXPECT_EQ(merge.pagesFetched(), 6) << "the next load continues from the cursor";
    EXPECT_EQ(idsOf(merge.sessions()), QStringList{QStringLiteral("session-000")});
}

TEST_F(HistoryControllerTest, MergeOfExactlyFiftySessionsEndsWithAnEmptyPage)
{
    LongHistoryCore longCore(clock);
    for (int i = 49; i >= 0; --i)
        longCore.newestFirst.append(storedSession(i));
    HistoryMergeController merge(longCore, QStringLiteral("session-049"));
    awaitTask(merge.initialize());
    EXPECT_EQ(merge.sessions().size(), 49);
    // Whether more may follow depends on the 50 sessions read, not on the 49 that remain after the
    // target is taken out. Judged by the 49, a full page would look like the end.
    EXPECT_TRUE(merge.hasMore());
    awaitTask(merge.loadMore());
    EXPECT_FALSE(merge.hasMore());
    EXPECT_EQ(merge.sessions().size(), 49);
}

TEST_F(HistoryControllerTest, MergeSelectionNotifiesOnlyOnChangeAndSurvivesLoads)
{
    storeSessions(3);
    HistoryMergeController merge(core, QStringLiteral("session-002"));
    awaitTask(merge.initialize());
    QSignalSpy changed(&merge, &HistoryMergeController::changed);
    merge.select(QStringLiteral("session-000"));
    // Choosing the same session again must not signal, so the count stays at 1.
    merge.select(QStringLiteral("session-000"));
    EXPECT_EQ(changed.count(), 1);
    awaitTask(merge.initialize());
    // Loading the list again replaces the sessions but keeps the user's choice.
    EXPECT_EQ(merge.selectedSessionId(), QStringLiteral("session-000"));

    HistoryMergeController alone(core, QStringLiteral("session-002"));
    core.failures.insert(QStringLiteral("historySessions"), QStringLiteral("locked"));
    awaitTask(alone.initialize());
    EXPECT_TRUE(alone.error());
    EXPECT_TRUE(alone.sessions().isEmpty());
}

} // namespace
