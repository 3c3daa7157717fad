// Figures of the event and session stores on a real file:
//   - raw SQLite inserts of the event row shape (one transaction per row, the
//     application's connection settings) against SqliteEventRepository::append
//     of full unified events through the access layer, and their ratio;
//   - a session upsert with its 30-session history trim;
//   - a page of 120 events and the statistics of a 100,000-event session.
#include "core/common/clock.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/sessions/data/sqlite_session_repository.h"
#include "core/storage/database/lumora_database.h"
#include "core/storage/serialization/event_payload_codec.h"
#include "core/storage/serialization/event_policy_codec.h"
#include "core/storage/serialization/json_value_codec.h"
#include "core/storage/serialization/platform_user_badge_codec.h"
#include "core/storage/serialization/platform_user_codec.h"

#include "storage/stored_events.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Seconds = std::chrono::duration<double>;

// Runs a task to its end on a nested event loop, as the application's loop would.
template <typename T>
QCoro::Task<void> finishInto(QCoro::Task<T> task, std::optional<T> *value, std::exception_ptr *error,
                             QEventLoop *loop, bool *done)
{
    // Nothing awaits this wrapper, so an exception leaving it would be lost; it is stored for
    // run() to throw again.
    try {
        value->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    // A quit before exec() has started has no effect, which is why done is set as well.
    loop->quit();
}

// The same wrapper for tasks without a result, as std::optional cannot hold void.
QCoro::Task<void> finishVoid(QCoro::Task<void> task, std::exception_ptr *error, QEventLoop *loop, bool *done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

// Blocks the caller until the task has ended, then returns its value or throws its exception. The
// wrapper writes through pointers to locals of this function, which stay valid because it does not
// return before done is set.
template <typename T>
T run(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<T> value;
    auto finishing = finishInto(std::move(task), &value, &error, &loop, &done);
    // A task that never suspends has finished by now and its quit is already spent; entering the
    // loop then would wait forever.
    if (!done)
        loop.exec();
    // The error is looked at first, because value stays empty when the task threw.
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

// Overload resolution prefers this plain function to the template for Task<void>.
void run(QCoro::Task<void> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    auto finishing = finishVoid(std::move(task), &error, &loop, &done);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

// Appends the events one after the other, each awaited, like the event processor.
QCoro::Task<void> appendAll(SqliteEventRepository *events, const std::vector<UnifiedEvent> *batch)
{
    // The next append starts when the one before has completed, so appends never overlap. Both
    // pointers must outlive the task; callers ensure it by blocking in run().
    for (const UnifiedEvent &event : *batch)
        co_await events->append(event);
}

std::unique_ptr<LumoraDatabase> openFresh(QTemporaryDir &dir)
{
    // BM_RawSqliteInsert opens this same file name again by itself, so the two must stay equal.
    return run(LumoraDatabase::openAt(dir.filePath(QStringLiteral("lumora.sqlite"))));
}

// Rows and time summed over a benchmark's iterations, including the trial runs the library makes
// to choose an iteration count. For example, 400 rows in 0.02 s give 20,000 per second; with no
// time recorded the rate is 0 instead of a division by zero.
struct Throughput {
    double rows = 0;
    Seconds time{0};
    double perSecond() const { return time.count() > 0 ? rows / time.count() : 0; }
};
// Filled by the two insert benchmarks and read by main() for the ratio. A benchmark left out by a
// filter leaves its total at zero.
Throughput rawInserts;
Throughput repositoryAppends;

constexpr int rowsPerIteration = 200;

// The columns of one event row, as the store writes them.
struct RowTexts {
    QByteArray roles, badges, payload, policy, metadata, raw;
};

// The event must have a payload and raw data, as both are dereferenced unchecked; richChatEvent
// supplies the one used here.
RowTexts rowTexts(const UnifiedEvent &event)
{
    return {encodeJsonValue(encodePlatformUserRoles(event.user().roles())).toUtf8(),
            encodePlatformUserBadges(event.user().badges()).toUtf8(),
            encodeEventPayload(*event.payload()).toUtf8(),
            encodeEventPolicy(event.policy()).toUtf8(),
            encodeJsonValue(event.metadata()).toUtf8(),
            encodeJsonValue(event.rawData()->get()).toUtf8()};
}

// Accepts the success codes of exec and prepare as well as those of step. Any other code ends the
// program, so no figure is printed from failed inserts.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// Measures the floor that the repository is compared with: binding, stepping and resetting one
// prepared statement, with the large texts encoded beforehand.
void BM_RawSqliteInsert(benchmark::State &state)
{
    QTemporaryDir dir;
    // The temporary database pointer lives to the end of this statement, so the object outlasts
    // its own close task.
    run(openFresh(dir)->close()); // the schema
    sqlite3 *db = nullptr;
    // SQLITE_OPEN_NOMUTEX drops the connection's lock, which is fine while a single thread uses
    // it, as here.
    check(sqlite3_open_v2(dir.filePath(QStringLiteral("lumora.sqlite")).toUtf8().constData(), &db,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
          db);
    for (const char *pragma : {"PRAGMA busy_timeout = 30000", "PRAGMA journal_mode = WAL",
                               "PRAGMA journal_size_limit = 6291456", "PRAGMA synchronous = NORMAL"})
        check(sqlite3_exec(db, pragma, nullptr, nullptr, nullptr), db);
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO unified_events (event_id, schema_version, event_type, platform, "
                             "platform_event_id, platform_live_session_id, session_id, occurred_at_us, "
                             "received_at_us, sequence, platform_user_id, user_display_name, user_avatar_url, "
                             "user_roles_json, user_badges_json, payload_json, policy_json, metadata_json, "
                             "raw_data_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             -1, &insert, nullptr),
          db);
    // One event supplies the texts of all rows; just the two ids, the times and the sequence
    // change from row to row.
    const UnifiedEvent shape = richChatEvent(1);
    const RowTexts texts = rowTexts(shape);
    const QByteArray userId = shape.user().platformUserId().toUtf8();
    const QByteArray name = shape.user().displayName().toUtf8();
    const QByteArray avatar = shape.user().avatarUrl()->toUtf8();
    // The bytes are not copied, so each value must live until the step. The shared texts outlive
    // the whole loop, and the two ids outlive their own pass.
    const auto text = [&](int index, const QByteArray &value) {
        sqlite3_bind_text(insert, index, value.constData(), static_cast<int>(value.size()), SQLITE_STATIC);
    };

    // Declared outside the iterations so that ids do not repeat within one file: the second
    // iteration starts at event-201.
    qint64 sequence = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rowsPerIteration; ++i) {
            ++sequence;
            const QByteArray eventId = "event-" + QByteArray::number(sequence);
            const QByteArray messageId = "msg-" + QByteArray::number(sequence);
            text(1, eventId);
            sqlite3_bind_int(insert, 2, 1);
            sqlite3_bind_text(insert, 3, "chatMessage", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, "twitch", -1, SQLITE_STATIC);
            text(5, messageId);
            sqlite3_bind_text(insert, 6, "live-1", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 7, "session-a", -1, SQLITE_STATIC);
            // Times are in microseconds and rise by one per row, in step with the sequence.
            sqlite3_bind_int64(insert, 8, 1'700'000'000'000'000 + sequence);
            sqlite3_bind_int64(insert, 9, 1'700'000'000'000'000 + sequence);
            sqlite3_bind_int64(insert, 10, sequence);
            text(11, userId);
            text(12, name);
            text(13, avatar);
            text(14, texts.roles);
            text(15, texts.badges);
            text(16, texts.payload);
            text(17, texts.policy);
            text(18, texts.metadata);
            text(19, texts.raw);
            check(sqlite3_step(insert), db);
            sqlite3_reset(insert);
        }
        // The loop keeps its own clock besides the library's, since the ratio needs totals from
        // two separate benchmarks after both have ended.
        rawInserts.time += std::chrono::steady_clock::now() - start;
        rawInserts.rows += rowsPerIteration;
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * rowsPerIteration);
}

// The counterpart of the raw inserts: the same number of rows per iteration, but whole events
// handed to the repository.
void BM_EventRepositoryAppend(benchmark::State &state)
{
    QTemporaryDir dir;
    auto database = openFresh(dir);
    SqliteEventRepository events(*database);
    qint64 sequence = 0;
    std::vector<UnifiedEvent> batch;
    for (auto _ : state) {
        // Building the events is kept out of both clocks: the library's is paused, and the local
        // one starts after it resumes.
        state.PauseTiming();
        batch.clear();
        for (int i = 0; i < rowsPerIteration; ++i)
            batch.push_back(richChatEvent(++sequence));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // One nested event loop serves all 200 appends, so its setup cost is spread over the batch
        // instead of being paid per row.
        run(appendAll(&events, &batch));
        repositoryAppends.time += std::chrono::steady_clock::now() - start;
        repositoryAppends.rows += rowsPerIteration;
    }
    // Closing comes after the last timed batch and while the database object still exists.
    run(database->close());
    state.SetItemsProcessed(state.iterations() * rowsPerIteration);
}

// 30 stored sessions, as the history keeps them, each with two streams and
// 200 events; the active session has three streams.
struct SessionFixture {
    // Member order matters. The directory is made first and removed last, and the database must
    // exist before the repositories that take a reference to it.
    QTemporaryDir dir;
    std::unique_ptr<LumoraDatabase> database = openFresh(dir);
    SystemClock clock;
    SqliteSessionRepository sessions{*database, clock};
    SqliteEventRepository events{*database};
    // Shared by all sessions of the fixture, so an event's sequence is not used twice in the file.
    qint64 nextSequence = 0;
    int nextSession = 0;

    // The start is given in seconds and stored in microseconds: 3600 becomes 3,600,000,000, one
    // hour.
    static PlatformStream stream(const QString &id, StreamPlatform platform, qint64 startSeconds)
    {
        return PlatformStream(id, platform, id + QStringLiteral("-live"), std::nullopt,
                              UtcTime::fromMicros(startSeconds * 1'000'000));
    }
    // Session number index starts at that hour and ends one microsecond later, so a higher number
    // is always a newer session. Index 2 gives session-000002, starting at 7,200,000,000 µs, with
    // both streams starting at the same moment.
    LumoraSession closedSession(int index)
    {
        const QString id = QStringLiteral("session-%1").arg(index, 6, 10, QLatin1Char('0'));
        return LumoraSession(id, UtcTime::fromMicros(qint64(index) * 3'600'000'000), UtcTime::fromMicros(qint64(index) * 3'600'000'000 + 1),
                             true,
                             {stream(id + QStringLiteral("-t"), StreamPlatform::twitch, index * 3600),
                              stream(id + QStringLiteral("-y"), StreamPlatform::youtube, index * 3600)});
    }
    void addEvents(const QString &sessionId, int count)
    {
        std::vector<UnifiedEvent> batch;
        for (int i = 0; i < count; ++i)
            batch.push_back(richChatEvent(++nextSequence, sessionId));
        run(appendAll(&events, &batch));
    }
    // Leaves nextSession at 30, from where the dropping benchmark goes on numbering.
    void fillHistory()
    {
        for (; nextSession < 30; ++nextSession) {
            const LumoraSession session = closedSession(nextSession);
            run(sessions.upsert(session));
            addEvents(session.sessionId(), 200);
        }
    }
};

void BM_SessionUpsertWithHistoryTrim(benchmark::State &state)
{
    SessionFixture fixture;
    fixture.fillHistory();
    // Starts at hour 100, after the last closed session at hour 29, and has no end time. Its
    // streams start at 360,000 s, which is the same hour.
    LumoraSession active(QStringLiteral("session-active"), UtcTime::fromMicros(qint64(100) * 3'600'000'000), std::nullopt, true,
                         {SessionFixture::stream(QStringLiteral("a-t"), StreamPlatform::twitch, 360000),
                          SessionFixture::stream(QStringLiteral("a-y"), StreamPlatform::youtube, 360000),
                          SessionFixture::stream(QStringLiteral("a-k"), StreamPlatform::kick, 360000)});
    run(fixture.sessions.upsert(active)); // now 31: the oldest closed one goes
    // The session is stored already and the history is back at its limit, so these repeats time an
    // upsert and a trim that finds nothing to drop.
    for (auto _ : state)
        run(fixture.sessions.upsert(active));
    run(fixture.database->close());
    state.SetItemsProcessed(state.iterations());
}

// Times the costly case, where each upsert pushes one session over the limit. A session enters and
// one leaves on every pass, so the amount stored stays level.
void BM_SessionUpsertDroppingTheOldestSession(benchmark::State &state)
{
    SessionFixture fixture;
    fixture.fillHistory();
    for (auto _ : state) {
        state.PauseTiming();
        const LumoraSession session = fixture.closedSession(fixture.nextSession++);
        // The new session's events are written while the timer is paused, leaving the upsert alone
        // in the measurement.
        fixture.addEvents(session.sessionId(), 200);
        state.ResumeTiming();
        run(fixture.sessions.upsert(session)); // 31 sessions: the oldest goes with its 200 events
    }
    run(fixture.database->close());
    state.SetItemsProcessed(state.iterations());
}

// One session of 100,000 events: chat with some gifts, likes and follows.
struct BigSessionFixture {
    QTemporaryDir dir;
    std::unique_ptr<LumoraDatabase> database = openFresh(dir);
    SqliteEventRepository events{*database};

    BigSessionFixture()
    {
        std::vector<UnifiedEvent> batch;
        // Of each ten events one is a gift, one a like batch and eight are chat, which makes 100,
        // 100 and 800 here. The gift's last flag alternates: false for sequence 10, true for 20.
        for (qint64 sequence = 1; sequence <= 1000; ++sequence) {
            if (sequence % 10 == 0) {
                batch.push_back(storedEvent({.sequence = sequence, .type = UnifiedEventType::gift,
                                             .payload = std::make_shared<GiftPayload>(
                                                 std::nullopt, QStringLiteral("Rose"), 1, 1, 1, std::nullopt,
                                                 true, sequence % 20 == 0)}));
            } else if (sequence % 10 == 5) {
                batch.push_back(storedEvent({.sequence = sequence, .type = UnifiedEventType::likeBatch,
                                             .payload = std::make_shared<LikeBatchPayload>(15)}));
            } else {
                batch.push_back(richChatEvent(sequence, QStringLiteral("session-a")));
            }
        }
        run(appendAll(&events, &batch));
        // 99 copies of the first thousand, with new ids and sequences.
        run(database->writeTransaction([](SqliteTransaction &tx) {
            // Each copy shifts the sequences by a multiple of 1000: copy 1 fills 1001 to 2000 and
            // copy 99 fills 99,001 to 100,000. The WHERE clause keeps reading the originals alone,
            // so the copies do not multiply themselves.
            for (int copy = 1; copy < 100; ++copy) {
                // The INSERT names no columns, so the SELECT must follow the table's own column
                // order; that is why user_badges_json stands last. Copying inside SQLite in one
                // transaction avoids 99,000 separate appends.
                tx.execute(QStringLiteral(
                               "INSERT INTO unified_events SELECT 'event-' || (sequence + ?1), schema_version, "
                               "event_type, platform, platform_event_id || '-' || ?1, platform_live_session_id, "
                               "session_id, occurred_at_us, received_at_us, sequence + ?1, platform_user_id, "
                               "user_display_name, user_avatar_url, user_roles_json, payload_json, policy_json, "
                               "metadata_json, raw_data_json, user_badges_json FROM unified_events "
                               "WHERE sequence <= 1000"),
                           {copy * 1000});
            }
        }));
    }
    // Closing runs an event loop, so the application object must still be alive at this point.
    ~BigSessionFixture() { run(database->close()); }
};

// Built by the first benchmark that needs it, closed before the application ends.
std::unique_ptr<BigSessionFixture> sharedBigSession;

// Callers fetch the fixture before their timed loop, so the long build is not part of any figure.
BigSessionFixture &bigSession()
{
    if (!sharedBigSession)
        sharedBigSession = std::make_unique<BigSessionFixture>();
    return *sharedBigSession;
}

void BM_PageOf120Events(benchmark::State &state)
{
    BigSessionFixture &fixture = bigSession();
    // Argument 0 asks for a page without a bound, 1 for a page bounded at sequence 50,000, the
    // middle of the session.
    const std::optional<qint64> before = state.range(0) ? std::optional<qint64>(50'000) : std::nullopt;
    for (auto _ : state) {
        const QList<UnifiedEvent> page = run(fixture.events.pageForSession(QStringLiteral("session-a"), 120, before));
        if (page.size() != 120)
            state.SkipWithError("short page");
    }
    state.SetItemsProcessed(state.iterations() * 120);
}

// Compares the total with the fixture's 1000 originals plus 99,000 copies, so a figure from an
// incompletely filled session is reported as an error.
void BM_StatisticsOf100000Events(benchmark::State &state)
{
    BigSessionFixture &fixture = bigSession();
    for (auto _ : state) {
        const SessionEventStatistics statistics = run(fixture.events.statisticsForSession(QStringLiteral("session-a")));
        if (statistics.totalEvents != 100'000)
            state.SkipWithError("wrong total");
    }
}

// Real time is used throughout because the calling thread may wait in a nested event loop, and CPU
// time would leave that wait out.
BENCHMARK(BM_RawSqliteInsert)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventRepositoryAppend)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SessionUpsertWithHistoryTrim)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SessionUpsertDroppingTheOldestSession)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageOf120Events)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatisticsOf100000Events)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before the benchmarks, whose nested event loops need an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Left to static destruction, the fixture would be closed after app is gone, and its
    // destructor still needs an event loop.
    sharedBigSession.reset();
    // The ratio needs both totals, so a run filtered to one of them prints nothing here. For
    // example, 20,000 rows/s against 25,000 raw gives 0.80, just at the goal.
    if (rawInserts.rows > 0 && repositoryAppends.rows > 0) {
        std::printf("\nEvent inserts, one transaction each:\n"
                    "  raw SQLite (row shape, pre-encoded):      %10.0f rows/s\n"
                    "  SqliteEventRepository (full events):      %10.0f rows/s\n"
                    "  ratio (goal: at least 0.80):              %10.2f\n",
                    rawInserts.perSecond(), repositoryAppends.perSecond(),
                    repositoryAppends.perSecond() / rawInserts.perSecond());
    }
    return 0;
}
