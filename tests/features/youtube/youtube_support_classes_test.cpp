// The resume store, the diagnostics log, the polling scheduler and the
// connection state controller.

#include "youtube_connector_fixture.h"

#include "core/events/domain/payloads/generic_event_payload.h"
#include "features/youtube/data/youtube_connection_state_controller.h"

#include "support/file_modes.h"

namespace {

using namespace std::chrono_literals;

using YouTubeResumeTest = YouTubeConnectorFixture;

TEST_F(YouTubeResumeTest, TokensAreStoredPerBroadcastAndChatInTheOrderRemembered)
{
    // Uses the coordinator without a connector, so a remembered token is not held back by a page:
    // t2 itself ends up stored here.
    YouTubeLiveChatResumeCoordinator resume(*cursors);
    resume.remember(QStringLiteral("early")); // no ids yet: memory only
    // The result tells whether there is a token to resume from. Nothing is stored for this pair,
    // and the token remembered before the ids were known is dropped, not carried over to this
    // chat.
    EXPECT_FALSE(awaitTask(resume.prepare(QStringLiteral("b1"), QStringLiteral("chat-1"), false)));
    EXPECT_FALSE(resume.currentToken().has_value());
    resume.remember(QString());
    resume.remember(QStringLiteral("t1"));
    resume.remember(QStringLiteral("t2"));
    EXPECT_TRUE(awaitTask(resume.prepare(QStringLiteral("b1"), QStringLiteral("chat-1"), true)));
    EXPECT_EQ(resume.currentToken(), QStringLiteral("t2"));
    // With the memory emptied, the token can only come from the database. Getting t2 shows that
    // the writes landed in the order they were remembered.
    resume.clearMemory();
    EXPECT_TRUE(awaitTask(resume.prepare(QStringLiteral("b1"), QStringLiteral("chat-1"), false)));
    EXPECT_EQ(resume.currentToken(), QStringLiteral("t2"));
    // Same broadcast, other chat: the token of chat-1 must not be offered for chat-2.
    EXPECT_FALSE(awaitTask(resume.prepare(QStringLiteral("b1"), QStringLiteral("chat-2"), false)));

    // A row of another platform, there to show at the end that clearAll removes only this
    // connector's rows.
    awaitTask(database->execute(QStringLiteral("INSERT INTO connector_cursors VALUES ('kick', 'k', 'c', 'v', 1)")));
    // The check above made chat-2 the current pair, so chat-1 is prepared again; otherwise
    // invalidateCurrent would act on a pair with no token.
    awaitTask(resume.prepare(QStringLiteral("b1"), QStringLiteral("chat-1"), false));
    awaitTask(resume.invalidateCurrent());
    EXPECT_FALSE(resume.currentToken().has_value());
    // Preparing again looks in the database, so a token dropped from memory alone would come back
    // here.
    EXPECT_FALSE(awaitTask(resume.prepare(QStringLiteral("b1"), QStringLiteral("chat-1"), false)));
    // The write of t3 is not awaited and may still be pending when clearAll starts. It must not
    // land after the delete.
    resume.remember(QStringLiteral("t3"));
    awaitTask(resume.clearAll());
    EXPECT_TRUE(storedTokens().isEmpty());
    EXPECT_EQ(awaitTask(database->select(QStringLiteral("SELECT * FROM connector_cursors"))).size(), 1);
}

using YouTubeDiagnosticsTest = YouTubeApiFixture;

TEST_F(YouTubeDiagnosticsTest, RotatesBeyond2MiBAndKeepsRecordingAcrossClear)
{
    const QString folder = *diagnostics.folder();
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("enabled.flag"))));
    QFile log(QDir(folder).filePath(QStringLiteral("youtube-client.jsonl")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Fills the log to exactly the limit. The next record still goes into this file, because only
    // a larger file is rotated; that record pushes it over, so the one after it moves the file
    // aside and starts a new one.
    log.write(QByteArray(YouTubeTemporaryDiagnostics::rotationBytes, 'x'));
    log.close();
    diagnostics.record(QStringLiteral("a"), Json{{"event", "renamed"}, {"n", 1}});
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("youtube-client.jsonl.previous"))))
        << "exactly 2 MiB is not rotated";
    diagnostics.record(QStringLiteral("b"));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("youtube-client.jsonl.previous"))));
    EXPECT_EQ(diagnosticEvents(), QStringList{QStringLiteral("b")});

    // Clearing empties the log but leaves recording switched on, as the next record shows.
    diagnostics.clear();
    EXPECT_TRUE(diagnostics.exportText().isEmpty());
    EXPECT_TRUE(diagnostics.isEnabled());
    diagnostics.record(QStringLiteral("c"));
    EXPECT_EQ(diagnosticEvents(), QStringList{QStringLiteral("c")});

    // Switching off removes the flag file and ignores new records, but the lines already written
    // stay.
    diagnostics.setEnabled(false);
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("enabled.flag"))));
    diagnostics.record(QStringLiteral("dropped"));
    EXPECT_EQ(diagnosticEvents(), QStringList{QStringLiteral("c")});

    // Without a folder, switching on is an error the caller hears about, while recording stays
    // silent.
    YouTubeTemporaryDiagnostics nowhere(std::nullopt, clock);
    EXPECT_THROW(nowhere.setEnabled(true), StateError);
    nowhere.record(QStringLiteral("x")); // never fails its producer
}

TEST_F(YouTubeDiagnosticsTest, AFieldNamedEventReplacesTheFixedOneAndTheTimeComesFromTheClock)
{
    diagnostics.record(QStringLiteral("a"), Json{{"event", "renamed"}, {"n", 1}});
    const QList<Json> lines = diagnosticLines();
    EXPECT_EQ(lines.last()["event"], "renamed");
    // The clock has not moved since the record, so both times are equal. Dumping a JSON string
    // adds quotes, which mid and chopped cut off again.
    EXPECT_EQ(lines.last()["at"], dumpJsonText(Json(clock.now())).mid(1).chopped(1).toStdString());
    EXPECT_EQ(lines.last()["n"], 1);
}

TEST(YouTubeDiagnostics, TheFolderTheFlagAndTheLogAreTheUsersAloneUnderTheUsualUmask)
{
    // Under this mask a plainly created folder would get 0755 and a file 0644. Seeing 0700 and
    // 0600 therefore proves that the modes are set on purpose.
    const ScopedUmask umask(022);
    QTemporaryDir support;
    VirtualClock clock;
    YouTubeTemporaryDiagnostics diagnostics(support.path(), clock);
    diagnostics.setEnabled(true);
    diagnostics.record(QStringLiteral("a"));
    const QString folder = *diagnostics.folder();
    EXPECT_EQ(fileModeOf(folder), 0700);
    EXPECT_EQ(fileModeOf(QDir(folder).filePath(QStringLiteral("enabled.flag"))), 0600);
    EXPECT_EQ(fileModeOf(QDir(folder).filePath(QStringLiteral("youtube-client.jsonl"))), 0600);
}

TEST(YouTubePollingScheduler, ReconnectsAtMostThreeTimesAndAnEarlySuccessStartsOver)
{
    VirtualClock clock;
    YouTubePollingScheduler scheduler(clock);
    QList<bool> answers{false, true};
    int attempts = 0;
    QStringList reconnecting;
    QStringList exhausted;
    // Call 1 returns false, call 2 returns true, call 3 throws, and later calls run past the list
    // and return false.
    const auto attempt = [&]() -> QCoro::Task<bool> {
        ++attempts;
        if (attempts == 3)
            throw StateError(QStringLiteral("attempt failed"));
        co_return attempts <= answers.size() ? answers[attempts - 1] : false;
    };
    const auto onReconnecting = [&](const QString &message) { reconnecting.append(message); };
    const auto onExhausted = [&](const QString &message) { exhausted.append(message); };

    scheduler.startReconnect(attempt, onReconnecting, onExhausted, QStringLiteral("m"));
    // A start while a reconnect is pending joins it: no second message is reported, and the 5 s
    // timer still gives one attempt.
    scheduler.startReconnect(attempt, onReconnecting, onExhausted, QStringLiteral("joins"));
    EXPECT_EQ(reconnecting, QStringList{QStringLiteral("m")});
    clock.advance(5s);
    EXPECT_EQ(attempts, 1);
    clock.advance(15s); // the second attempt succeeds: the schedule ends
    EXPECT_EQ(attempts, 2);
    EXPECT_FALSE(scheduler.isReconnectPending());
    EXPECT_EQ(scheduler.reconnectAttempts(), 0);

    // The success reset the schedule, so the first delay is 5 s again and nothing runs at 4,999
    // ms.
    scheduler.startReconnect(attempt, onReconnecting, onExhausted, QStringLiteral("again"));
    clock.advance(4999ms);
    EXPECT_EQ(attempts, 2);
    clock.advance(1ms); // the third call throws: a failed attempt
    clock.advance(15s);
    clock.advance(30s);
    // Two attempts from the first schedule and three from the second. The one that threw used up a
    // try like any other failure.
    EXPECT_EQ(attempts, 5);
    EXPECT_EQ(exhausted, QStringList{QStringLiteral("again")});
    EXPECT_FALSE(scheduler.isReconnectPending());
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(YouTubePollingScheduler, ABreakReportedWhileAnAttemptRunsIsNotLostWithThatAttempt)
{
    for (const bool attemptSucceeds : {true, false}) {
        SCOPED_TRACE(attemptSucceeds ? "the attempt succeeds" : "the attempt fails");
        VirtualClock clock;
        YouTubePollingScheduler scheduler(clock);
        int attempts = 0;
        bool breakDuringAttempt = true;
        // A std::function, because the body names attempt itself, which a lambda held in an auto
        // variable cannot do.
        std::function<QCoro::Task<bool>()> attempt = [&]() -> QCoro::Task<bool> {
            ++attempts;
            co_await clock.sleep(1s);
            // The exchange clears the flag as it reads it, so only the first attempt reports a
            // break.
            if (std::exchange(breakDuringAttempt, false)) // the chat breaks while the attempt runs
                scheduler.startReconnect(attempt, {}, {}, QStringLiteral("broke again"));
            co_await clock.sleep(1s);
            co_return attemptSucceeds || attempts > 1;
        };
        scheduler.startReconnect(attempt, {}, {}, QStringLiteral("broke"));
        clock.advance(5s);
        EXPECT_TRUE(scheduler.isAttemptRunning());
        clock.advance(2s);
        EXPECT_FALSE(scheduler.isAttemptRunning());
        EXPECT_TRUE(scheduler.isReconnectPending()) << "the break during the attempt still brings the chat back";
        // A success ends the old schedule and the break starts a new one at its first try. A
        // failure moves the old schedule to its second try, and the break joins that without being
        // counted as well.
        EXPECT_EQ(scheduler.reconnectAttempts(), attemptSucceeds ? 1 : 2) << "one schedule, counted once";
        // Thirty seconds outlast either delay, 5 s after the success or 15 s after the failure.
        // The second attempt then succeeds in both rounds.
        clock.advance(30s);
        clock.advance(5s);
        EXPECT_EQ(attempts, 2);
        EXPECT_FALSE(scheduler.isReconnectPending());
        EXPECT_EQ(scheduler.reconnectAttempts(), 0);
    }
}

TEST(YouTubePollingScheduler, AGuardedTickDoesNotOverlapItsRun)
{
    VirtualClock clock;
    YouTubePollingScheduler scheduler(clock);
    int runs = 0;
    scheduler.startViewer(
        [&]() -> QCoro::Task<void> {
            ++runs;
            co_await clock.sleep(100s);
        },
        30s);
    // The run started here sleeps until 130 s, so the ticks at 60, 90 and 120 s must be skipped,
    // not queued up.
    clock.advance(30s);
    clock.advance(30s); // the first run still sleeps
    EXPECT_EQ(runs, 1);
    clock.advance(60s); // the tick at 120 s still finds it running (it wakes at 130 s)
    EXPECT_EQ(runs, 1);
    // The tick at 150 s is the first to find the earlier run finished, so exactly one new run
    // starts.
    clock.advance(30s);
    EXPECT_EQ(runs, 2);
    scheduler.stopAll();
}

TEST(YouTubeConnectionStateController, UpdatesEmitAlwaysAndRecordStatusChangesAndErrors)
{
    QTemporaryDir support;
    VirtualClock clock;
    YouTubeTemporaryDiagnostics diagnostics(support.path(), clock);
    diagnostics.setEnabled(true);
    YouTubeConnectionStateController state(diagnostics);
    QList<PlatformConnection> emitted;
    QObject::connect(&state, &YouTubeConnectionStateController::changed, &state,
                     [&](const PlatformConnection &connection) { emitted.append(connection); });
    // Fields an update does not name keep their value, so this account name is still there after
    // the last update.
    state.update({.accountName = QStringLiteral("Name")});
    state.update({.lastError = QStringLiteral("oops")});
    state.update({.status = PlatformConnectionStatus::connected, .liveSessionId = QStringLiteral("b"),
                  .streamStartedAt = clock.now()});
    // The clear flag wins over the id given in the same update, and the stream's start time goes
    // with the session.
    state.update({.liveSessionId = QStringLiteral("c"), .clearLiveSessionId = true});
    ASSERT_EQ(emitted.size(), 4);
    EXPECT_EQ(emitted[0].status(), PlatformConnectionStatus::unlinked);
    EXPECT_EQ(emitted[2].liveSessionId(), QStringLiteral("b"));
    EXPECT_FALSE(emitted[3].liveSessionId().has_value());
    EXPECT_FALSE(emitted[3].streamStartedAt().has_value());
    EXPECT_EQ(emitted[3].accountName(), QStringLiteral("Name"));
    QStringList records;
    for (const QString &line : diagnostics.exportText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const Json json = parseJson(line);
        if (json["event"] == "client_status")
            records.append(jsonStringValue(json["status"]) + QLatin1Char('/') + (json["hasError"].get<bool>() ? "e" : "-"));
    }
    // Four updates give four signals but two records. The name and the cleared session are not
    // recorded; the error and the change to connected are, the latter without an error.
    EXPECT_EQ(records, (QStringList{"unlinked/e", "connected/-"}));
}

TEST(YouTubeLifecycleEventFactory, FallsBackToTheChannelAndBuildsTheLifecycleId)
{
    // Only the id is set and no channel is linked, so the user and the title below have to come
    // from the factory's fallbacks.
    YouTubeLiveBroadcast broadcast;
    broadcast.id = QStringLiteral("b9");
    const NormalizedPlatformEvent event = YouTubeLifecycleEventFactory::create(
        broadcast, YouTubeLinkState::notLinked(), YouTubeLifecycleEventFactory::onlineSummary,
        UnifiedEventType::streamOnline, UtcTime::fromMicros(5));
    EXPECT_EQ(event.platformEventId(), QStringLiteral("youtube-lifecycle:streamOnline:b9"));
    EXPECT_EQ(event.user().platformUserId(), QStringLiteral("youtube"));
    EXPECT_EQ(event.user().displayName(), QStringLiteral("YouTube"));
    EXPECT_TRUE(event.user().hasRole(PlatformUserRole::broadcaster));
    const EventPayloadPtr payload = event.payload();
    EXPECT_EQ(payload->summary(), QStringLiteral("YouTube stream online"));
    EXPECT_EQ(payloadAs<GenericEventPayload>(payload)->data()["title"], "YouTube Live");
}

} // namespace
