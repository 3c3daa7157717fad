/*
 * Runs the projection against the real event store and checks what it shows after replacements,
 * live events, session changes, shutdown and failed reads. Stored events are written first,
 * replace() loads a session's page, and handleEvent() puts live events on top of it. The hooks
 * answer from fixture members and record into them, and the tests compare those records with the
 * projection's getters. Several tests hold the task of replace() unfinished and act before
 * awaiting it, so the order of start, act and await matters there. A parameterized suite at the
 * end decides which live events are admitted.
 */
#include "app/runtime/live_workspace_projection.h"

#include "workspace_database_fixture.h"

#include <QHash>

#include <algorithm>

namespace {

const QString projectionSessionA = QStringLiteral("session-a");
const QString projectionSessionB = QStringLiteral("session-b");

} // namespace

// The projection over the real event store, with the owner's hooks recorded.
class LiveWorkspaceProjectionTest : public WorkspaceDatabaseFixture {
protected:
    // The member initializers have run before this body, so the counters the hooks reach through
    // this exist when the projection is built. liveEventAdded is left unset, so an admitted live
    // event is counted in notifications.
    LiveWorkspaceProjectionTest()
    {
        LiveWorkspaceProjectionHooks hooks;
        hooks.isShutDown = [this] { return shutDown; };
        // A platform without an entry in statuses has no connection at all, which is a different
        // answer from an entry of disconnected. The admission rows cover both.
        hooks.connectionFor = [this](StreamPlatform platform) -> std::optional<PlatformConnection> {
            const auto it = statuses.constFind(platform);
            if (it == statuses.cend())
                return std::nullopt;
            return PlatformConnection(platform, *it);
        };
        hooks.projectionReplaced = [this] { ++replacements; };
        hooks.changed = [this] { ++notifications; };
        hooks.restoreSessionExtras = [this](QString sessionId) { return recordExtras(std::move(sessionId)); };
        hooks.backgroundFailure = [this](const std::exception_ptr &error) { backgroundFailures.append(error); };
        projection = std::make_unique<LiveWorkspaceProjection>(*events, std::move(hooks));
    }

    // A member coroutine whose frame holds the fixture pointer and its own copy of the id, so it
    // depends on no lambda object's captures if it outlives the hook call.
    QCoro::Task<void> recordExtras(QString sessionId)
    {
        extrasRestored.append(sessionId);
        co_return;
    }

    // Drives the replacement to its end, so the lists are filled when this returns. Tests that act
    // in the middle of a replacement call replace() themselves and keep the task.
    void project(const std::optional<LumoraSession> &session, bool forceReload = false)
    {
        awaitTask(projection->replace(session, forceReload));
    }

    // Keeps the order of the list, so comparing the ids checks sorting as well as membership.
    static QStringList idsOf(const QList<UnifiedEvent> &list)
    {
        QStringList ids;
        for (const UnifiedEvent &event : list)
            ids.append(event.eventId());
        return ids;
    }

    // The hook reads this at each call, so a test can flip it while a replacement is suspended.
    bool shutDown = false;
    QHash<StreamPlatform, PlatformConnectionStatus> statuses;
    int replacements = 0;
    int notifications = 0;
    QStringList extrasRestored;
    QList<std::exception_ptr> backgroundFailures;
    // Declared last and therefore destroyed first: the hooks it holds write to the members above.
    std::unique_ptr<LiveWorkspaceProjection> projection;
};

TEST_F(LiveWorkspaceProjectionTest, LoadsTheNewest300StoredEventsAndPagesOlderOnesOnDemand)
{
    const LumoraSession session = storedSession(projectionSessionA);
    QList<UnifiedEvent> stored;
    for (qint64 sequence = 1; sequence <= 500; ++sequence)
        stored.append(chatEvent(sequence, sequence % 50 == 0 ? projectionSessionB : projectionSessionA));
    store(stored);

    project(session);
    const QList<UnifiedEvent> loaded = projection->events();
    ASSERT_EQ(loaded.size(), 300);
    // From 194 to 499 there are 306 numbers; 200, 250, 300, 350, 400 and 450 are session B's,
    // which leaves 300. Number 500 is session B's too, so the page ends at 499.
    EXPECT_EQ(loaded.first().sequence(), 194); // every 50th stored event belongs to another session
    EXPECT_EQ(loaded.last().sequence(), 499);
    EXPECT_EQ(projection->generation(), 1);
    EXPECT_EQ(replacements, 1);
    EXPECT_EQ(extrasRestored, QStringList{projectionSessionA});

    projection->handleEvent(chatEvent(501, projectionSessionA, QStringLiteral("live")));
    // The list is capped at 300: 501 comes in at the end and 194 drops off the front.
    ASSERT_EQ(projection->events().size(), 300);
    EXPECT_EQ(projection->events().first().sequence(), 195);
    EXPECT_EQ(projection->events().last().sequence(), 501);

    // The given sequence is an exclusive bound, so this page ends at 194. From 73 to 194 there are
    // 122 numbers, and without 100 and 150 a full page of 120 is left.
    const QList<UnifiedEvent> older = awaitTask(projection->olderLiveEvents(195));
    ASSERT_EQ(older.size(), 120);
    EXPECT_EQ(older.first().sequence(), 73); // 100 and 150 belong to the other session
    EXPECT_EQ(older.last().sequence(), 194);
    // Paging on passes the first sequence of the previous page. Below 73 there are 72 numbers, one
    // of them (50) session B's, so the last page is a short one of 71.
    const QList<UnifiedEvent> oldest = awaitTask(projection->olderLiveEvents(older.first().sequence()));
    EXPECT_EQ(oldest.size(), 71);
    EXPECT_EQ(oldest.first().sequence(), 1);

    // With no session projected both reads come back empty, although the store still holds the
    // events.
    project(std::nullopt);
    EXPECT_TRUE(projection->events().isEmpty());
    EXPECT_TRUE(awaitTask(projection->olderLiveEvents(195)).isEmpty());
}

// A restart mid-stream: the newest 300 stored events are all chat, and the
// events panel's kinds are read on their own, the newest 300 of them.
TEST_F(LiveWorkspaceProjectionTest, AReloadReadsTheEventsPanelsKindsApartFromAChatFilledFirstPage)
{
    const LumoraSession session = storedSession(projectionSessionA);
    QList<UnifiedEvent> stored;
    qint64 sequence = 0;
    for (int i = 0; i < 310; ++i)
        stored.append(giftEvent(++sequence, projectionSessionA, 1, QStringLiteral("u%1").arg(i)));
    stored.append(likeEvent(++sequence, projectionSessionA, 5, QStringLiteral("liker")));
    stored.append(giftEvent(++sequence, projectionSessionB, 1, QStringLiteral("elsewhere")));
    // The counter stands at 312 here: 310 gifts, the like at 311 and the other session's gift at
    // 312. Inserting an event between the gifts and this line would break the subtraction.
    const qint64 lastGift = sequence - 2;
    // More chat than one page of 300 holds, so no gift can be reached through the first page.
    for (int i = 0; i < 400; ++i)
        stored.append(chatEvent(++sequence, projectionSessionA));
    store(stored);

    project(session);
    const QList<UnifiedEvent> live = projection->events();
    ASSERT_EQ(live.size(), 300);
    EXPECT_TRUE(std::all_of(live.cbegin(), live.cend(),
                            [](const UnifiedEvent &event) { return event.type() == UnifiedEventType::chatMessage; }));
    const QList<UnifiedEvent> panel = projection->storedEventsPanelEvents();
    ASSERT_EQ(panel.size(), LiveWorkspaceProjection::eventsPanelPageSize);
    // 310 - 299 is 11, so the panel holds gifts 11 to 310 and the ten oldest are left out.
    EXPECT_EQ(panel.first().sequence(), lastGift - 299) << "the newest, oldest first";
    EXPECT_EQ(panel.last().sequence(), lastGift) << "no like batch, nothing of another session";

    project(std::nullopt);
    EXPECT_TRUE(projection->storedEventsPanelEvents().isEmpty());
}

TEST_F(LiveWorkspaceProjectionTest, LiveEventsArrivingDuringTheFirstReadAreMergedAndWinById)
{
    const LumoraSession session = storedSession(projectionSessionA);
    store({chatEvent(1, projectionSessionA), chatEvent(2, projectionSessionA), chatEvent(3, projectionSessionA)});

    // A QCoro task starts running at once and suspends at its first unfinished wait. The session
    // is therefore already projected when the next lines deliver events, while the stored page is
    // still missing.
    QCoro::Task<void> replacing = projection->replace(session);
    // The page is still on its way: these arrive before it.
    projection->handleEvent(chatEvent(4, projectionSessionA, QStringLiteral("live four")));
    projection->handleEvent(chatEvent(2, projectionSessionA, QStringLiteral("live two")));
    // Before the page is merged the list is in order of arrival, so 4 stands before 2.
    EXPECT_EQ(idsOf(projection->events()), (QStringList{QStringLiteral("event-4"), QStringLiteral("event-2")}));
    awaitTask(std::move(replacing));

    const QList<UnifiedEvent> merged = projection->events();
    // The merge sorts by sequence and keeps one entry per id. Event 2 exists both stored and live,
    // and the text below shows that the live one is kept.
    EXPECT_EQ(idsOf(merged), (QStringList{QStringLiteral("event-1"), QStringLiteral("event-2"), QStringLiteral("event-3"),
                                          QStringLiteral("event-4")}));
    EXPECT_EQ(chatText(merged[1]), QStringLiteral("live two"));
    EXPECT_EQ(chatText(merged[0]), QStringLiteral("stored"));
}

TEST_F(LiveWorkspaceProjectionTest, TheSameSessionAgainKeepsTheListsAndOnlyNotifiesUnlessForced)
{
    const LumoraSession session = storedSession(projectionSessionA);
    store({chatEvent(1, projectionSessionA), likeEvent(2, projectionSessionA, 5, QStringLiteral("u1"))});
    project(session);
    // This event is never written to the store, so its presence tells kept lists from reloaded
    // ones.
    projection->handleEvent(chatEvent(3, projectionSessionA, QStringLiteral("live only")));
    ASSERT_EQ(projection->events().size(), 3);
    const int notificationsBefore = notifications;

    // Same id with a new end time: the session object is swapped while the lists, the generation
    // and the replacement count stay as they are.
    const LumoraSession ended = session.copyWith({.endedAt = clock.now()});
    project(ended);
    EXPECT_EQ(projection->events().size(), 3);
    EXPECT_EQ(projection->topLikers().size(), 1);
    EXPECT_EQ(projection->generation(), 1);
    EXPECT_EQ(replacements, 1);
    EXPECT_EQ(notifications, notificationsBefore + 1);
    ASSERT_TRUE(projection->projectedSession());
    EXPECT_TRUE(projection->projectedSession()->endedAt());

    // A forced reload of the same session reads the store again: the event
    // that was never stored is gone, the stored like counts once.
    project(ended, true);
    EXPECT_EQ(projection->generation(), 2);
    EXPECT_EQ(replacements, 2);
    EXPECT_EQ(idsOf(projection->events()), (QStringList{QStringLiteral("event-1"), QStringLiteral("event-2")}));
    ASSERT_EQ(projection->topLikers().size(), 1);
    EXPECT_EQ(projection->topLikers().first().likes, 5);
}

TEST_F(LiveWorkspaceProjectionTest, ALiveEventGoesToItsOwnHookWhenTheOwnerGathersThem)
{
    int liveEvents = 0;
    // Only two hooks are set, so this also runs a replacement and the admission of events with the
    // others empty.
    LiveWorkspaceProjectionHooks hooks;
    hooks.changed = [this] { ++notifications; };
    hooks.liveEventAdded = [&liveEvents] { ++liveEvents; };
    LiveWorkspaceProjection gathering(*events, std::move(hooks));
    awaitTask(gathering.replace(storedSession(projectionSessionA)));
    const int notificationsAfterReplace = notifications;
    EXPECT_GT(notificationsAfterReplace, 0) << "a replacement still notifies at once";

    gathering.handleEvent(chatEvent(1, projectionSessionA, QStringLiteral("one")));
    gathering.handleEvent(chatEvent(2, projectionSessionA, QStringLiteral("two")));
    gathering.handleEvent(chatEvent(3, projectionSessionB, QStringLiteral("another session's")));
    EXPECT_EQ(liveEvents, 2) << "only the admitted events";
    EXPECT_EQ(notifications, notificationsAfterReplace);
    EXPECT_EQ(idsOf(gathering.events()), (QStringList{QStringLiteral("event-1"), QStringLiteral("event-2")}))
        << "the list is current before the owner tells anyone";
}

TEST_F(LiveWorkspaceProjectionTest, AReplacementOvertakenBeforeItsPageArrivesChangesNothing)
{
    const LumoraSession first = storedSession(projectionSessionA);
    const LumoraSession second = storedSession(projectionSessionB);
    store({chatEvent(1, projectionSessionA), likeEvent(2, projectionSessionA, 9, QStringLiteral("a-viewer")),
           chatEvent(3, projectionSessionB)});

    // Both replacements are started before either is awaited, so the first finds itself superseded
    // when its page arrives. Awaiting it first gives it every chance to fill in session A's chat
    // and its like.
    QCoro::Task<void> overtaken = projection->replace(first);
    QCoro::Task<void> newest = projection->replace(second);
    awaitTask(std::move(overtaken));
    awaitTask(std::move(newest));

    EXPECT_EQ(idsOf(projection->events()), QStringList{QStringLiteral("event-3")});
    EXPECT_TRUE(projection->topLikers().isEmpty());
    EXPECT_EQ(extrasRestored, QStringList{projectionSessionB});
    // A replacement takes its generation when it starts, so the overtaken one has used up number 1
    // although it filled nothing.
    EXPECT_EQ(projection->generation(), 2);
}

TEST_F(LiveWorkspaceProjectionTest, AReplacementFinishingAfterShutdownFillsNothingAndStaysQuiet)
{
    const LumoraSession session = storedSession(projectionSessionA);
    store({chatEvent(1, projectionSessionA)});

    QCoro::Task<void> replacing = projection->replace(session);
    // Sampled after the start, so anything announced by the part of replace() that has already run
    // is not held against the suspended part.
    const int notificationsBefore = notifications;
    shutDown = true;
    awaitTask(std::move(replacing));

    EXPECT_TRUE(projection->events().isEmpty());
    EXPECT_TRUE(extrasRestored.isEmpty());
    EXPECT_EQ(notifications, notificationsBefore);
}

TEST_F(LiveWorkspaceProjectionTest, AReplacementOutlivingItsProjectionTouchesNothing)
{
    const LumoraSession session = storedSession(projectionSessionA);
    store({chatEvent(1, projectionSessionA), likeEvent(2, projectionSessionA, 3, QStringLiteral("u1"))});

    QCoro::Task<void> replacing = projection->replace(session);
    const int notificationsBefore = notifications;
    // The task belongs to the test and not to the projection, so it resumes after the object is
    // gone. It must notice that before it touches a member or calls a hook.
    projection.reset();
    awaitTask(std::move(replacing));

    EXPECT_EQ(notifications, notificationsBefore);
    EXPECT_TRUE(extrasRestored.isEmpty());
}

TEST_F(LiveWorkspaceProjectionTest, RestoresTheTopListsAndCountsALiveEventOnce)
{
    const LumoraSession session = storedSession(projectionSessionA);
    store({likeEvent(1, projectionSessionA, 5, QStringLiteral("u1")), likeEvent(2, projectionSessionA, 3, QStringLiteral("u2")),
           giftEvent(3, projectionSessionA, 10, QStringLiteral("u2"))});
    project(session);
    ASSERT_EQ(projection->topLikers().size(), 2);
    EXPECT_EQ(projection->topLikers()[0].user.platformUserId(), QStringLiteral("u1"));
    ASSERT_EQ(projection->topDonators().size(), 1);
    EXPECT_EQ(projection->topDonators()[0].coins, 10);

    projection->handleEvent(likeEvent(1, projectionSessionA, 5, QStringLiteral("u1"))); // seen in the store already
    // The repeated event 1 adds nothing, so u1 stays at 5. Event 4 is new and raises u2 from 3 to
    // 7, which also moves u2 to the top of the list.
    projection->handleEvent(likeEvent(4, projectionSessionA, 4, QStringLiteral("u2")));
    const QList<StreamTopLikerEntry> likers = projection->topLikers();
    ASSERT_EQ(likers.size(), 2);
    EXPECT_EQ(likers[0].user.platformUserId(), QStringLiteral("u2"));
    EXPECT_EQ(likers[0].likes, 7);
    EXPECT_EQ(likers[1].likes, 5);
}

TEST_F(LiveWorkspaceProjectionTest, AnEndedSessionStaysProjectedWithItsEndTime)
{
    const LumoraSession live = storedSession(projectionSessionA);
    store({chatEvent(1, projectionSessionA)});

    projection->handleActiveSessionChange(live, {});
    // handleActiveSessionChange() hands back nothing to await, so the test polls. A replacement
    // that runs through notifies twice, and waiting for both keeps the count of 3 further down
    // exact.
    ASSERT_TRUE(waitUntil([&] { return extrasRestored.size() == 1 && notifications == 2; }));
    EXPECT_EQ(projection->activeSession()->sessionId(), projectionSessionA);

    const LumoraSession ended = live.copyWith({.endedAt = clock.now()});
    const LumoraSession older(QStringLiteral("session-older"), UtcTime::fromMicros(5), UtcTime::fromMicros(6));
    // The ended session is second in the list, so it has to be found by its id; taking the first
    // entry would project session-older.
    projection->handleActiveSessionChange(std::nullopt, {older, ended});
    ASSERT_TRUE(waitUntil([&] { return notifications == 3; }));
    EXPECT_FALSE(projection->activeSession());
    ASSERT_TRUE(projection->projectedSession());
    EXPECT_EQ(projection->projectedSession()->sessionId(), projectionSessionA);
    EXPECT_EQ(projection->projectedSession()->endedAt(), ended.endedAt());
    // Still the first generation: ending the stream updates the session and reloads nothing.
    EXPECT_EQ(projection->generation(), 1);
    EXPECT_EQ(idsOf(projection->events()), QStringList{QStringLiteral("event-1")});

    // Nothing was active before: nothing changes.
    projection->handleActiveSessionChange(std::nullopt, {});
    EXPECT_EQ(projection->projectedSession()->sessionId(), projectionSessionA);
}

TEST_F(LiveWorkspaceProjectionTest, StoreReadFailuresReachTheCallerOrTheBackgroundHook)
{
    project(storedSession(projectionSessionA));
    const LumoraSession next = storedSession(projectionSessionB);
    // With the table gone every later read of events fails, while the projection object itself
    // keeps working.
    awaitTask(database->execute(QStringLiteral("DROP TABLE unified_events")));

    EXPECT_ANY_THROW(awaitTask(projection->olderLiveEvents(10)));

    // Nobody awaits this replacement, so its failure can only come out through the
    // backgroundFailure hook.
    projection->startReplace(next);
    ASSERT_TRUE(waitUntil([&] { return !backgroundFailures.isEmpty(); }));
    EXPECT_EQ(backgroundFailures.size(), 1);
    // The switch to the new session happens before the read, so a failed read leaves session B
    // projected with an empty list, not session A's events.
    EXPECT_EQ(projection->projectedSessionId(), projectionSessionB);
    EXPECT_TRUE(projection->events().isEmpty());
}

namespace {

// One live event and the verdict on it. No status means the event's platform has no connection,
// and no eventSession means the event names no session.
struct ProjectionAdmissionRow {
    const char *name;
    std::optional<PlatformConnectionStatus> status;
    std::optional<QString> eventSession;
    bool debug;
    bool admitted;
};

} // namespace

// The fixture already derives from the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second test base.
class LiveWorkspaceAdmission : public LiveWorkspaceProjectionTest, public ::testing::WithParamInterface<ProjectionAdmissionRow> {};

TEST_P(LiveWorkspaceAdmission, AdmitsByDebugFlagSessionAndTheEventPlatformsConnection)
{
    const ProjectionAdmissionRow &row = GetParam();
    project(storedSession(projectionSessionA));
    // Only the event's own platform matters.
    statuses.insert(StreamPlatform::twitch, PlatformConnectionStatus::connected);
    if (row.status)
        statuses.insert(StreamPlatform::kick, *row.status);
    const int notificationsBefore = notifications;

    projection->handleEvent(chatEvent(7, row.eventSession, QStringLiteral("live"), StreamPlatform::kick,
                                      row.debug ? Json{{"lumoraDebug", true}} : Json::object()));

    EXPECT_EQ(projection->events().size(), row.admitted ? 1 : 0);
    // A refused event must also stay silent, so the notification count is checked along with the
    // list.
    EXPECT_EQ(notifications, notificationsBefore + (row.admitted ? 1 : 0));
}

// The rows give the order of the checks. A debug event is admitted whatever its session; an event
// naming a session is judged by that alone, so it passes while the platform is only ready and
// fails for another session while connected. The connection decides only for an event without a
// session, and there ready is not enough although waitingForStream is.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveWorkspaceAdmission,
    ::testing::Values(ProjectionAdmissionRow{"connected", PlatformConnectionStatus::connected, std::nullopt, false, true},
                      ProjectionAdmissionRow{"connecting", PlatformConnectionStatus::connecting, std::nullopt, false, true},
                      ProjectionAdmissionRow{"reconnecting", PlatformConnectionStatus::reconnecting, std::nullopt, false, true},
                      ProjectionAdmissionRow{"waitingForStream", PlatformConnectionStatus::waitingForStream, std::nullopt, false, true},
                      ProjectionAdmissionRow{"ready", PlatformConnectionStatus::ready, std::nullopt, false, false},
                      ProjectionAdmissionRow{"disconnected", PlatformConnectionStatus::disconnected, std::nullopt, false, false},
                      ProjectionAdmissionRow{"noConnection", std::nullopt, std::nullopt, false, false},
                      ProjectionAdmissionRow{"projectedSessionWhileReady", PlatformConnectionStatus::ready, projectionSessionA, false, true},
                      ProjectionAdmissionRow{"otherSessionWhileConnected", PlatformConnectionStatus::connected, projectionSessionB, false, false},
                      ProjectionAdmissionRow{"debugEventOfOtherSession", std::nullopt, projectionSessionB, true, true}),
    [](const ::testing::TestParamInfo<ProjectionAdmissionRow> &row) { return std::string(row.param.name); });
