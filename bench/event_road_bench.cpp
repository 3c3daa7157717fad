// Figures of the event road: throughput through LumoraCoreRuntime against a
// raw SQLite baseline, emit-to-publish latency at a steady 200 events/s (with
// the machine's load average, where the slowest events spent their time and
// the floor two bare thread hand-overs reach on the same machine), and
// resident memory over a million events. It prints figures; it asserts nothing.

#include "core/common/clock.h"
#include "core/events/application/event_processor.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/events/domain/payloads/lumora_event_payload.h"
#include "core/policy/data/sqlite_user_override_repository.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/data/sqlite_session_repository.h"
#include "core/storage/database/lumora_database.h"
#include "core/storage/database/sqlite_worker.h"
#include "core/storage/serialization/event_payload_codec.h"
#include "core/storage/serialization/event_policy_codec.h"
#include "core/storage/serialization/json_value_codec.h"
#include "core/storage/serialization/platform_user_badge_codec.h"
#include "core/storage/serialization/platform_user_codec.h"
#include "support/await_task.h"
#include "support/scripted_platform_connector.h"
#include "support/test_events.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include "raw_sqlite_baseline.h"
#include "resident_memory.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// The index alone decides the event, so a run can be repeated exactly. Message ids are unique per
// index, while authors repeat every 500: index 1234 gives bench-1234 from user-234.
NormalizedPlatformEvent benchEvent(qint64 index)
{
    return test_events::chat(StreamPlatform::twitch, QStringLiteral("bench-%1").arg(index),
                             QStringLiteral("message number %1 from the chat, with a few words").arg(index),
                             QStringLiteral("bench-live"), QStringLiteral("user-%1").arg(index % 500));
}

// One open core over a fresh database file with one live fake connector.
struct Road {
    // Members are destroyed in reverse order, so the directory holding the database file, declared
    // first, goes last.
    QTemporaryDir directory;
    SystemClock clock;
    std::unique_ptr<LumoraDatabase> database;
    std::unique_ptr<SqliteEventRepository> events;
    std::unique_ptr<SqliteSessionRepository> sessions;
    std::unique_ptr<SqliteUserOverrideRepository> overrides;
    std::unique_ptr<ScriptedPlatformConnector> connector;
    std::unique_ptr<LumoraCoreRuntime> runtime;
    qint64 published = 0;
    // May stay empty; the subscription checks it before each call. latencyAtSteadyRate sets it to
    // stamp publications.
    std::function<void(const UnifiedEvent &)> onPublished;

    // Builds from the bottom up: the database, the repositories that refer to it, the connector,
    // then the runtime that is given all of them.
    explicit Road(SqliteOptions options = {})
    {
        database = awaitTask(LumoraDatabase::openAt(directory.filePath(QStringLiteral("lumora.sqlite")), options));
        events = std::make_unique<SqliteEventRepository>(*database);
        sessions = std::make_unique<SqliteSessionRepository>(*database, clock);
        overrides = std::make_unique<SqliteUserOverrideRepository>(*database, clock);
        connector = std::make_unique<ScriptedPlatformConnector>(StreamPlatform::twitch);
        runtime = awaitTask(LumoraCoreRuntime::create(
            clock, {connector.get()}, *events,
            [](const CoreRuntimeError &error) { std::fprintf(stderr, "%s\n", qPrintable(error.toString())); },
            *sessions, *overrides));
        // Subscribed before the caller can emit anything, so the count starts with the first
        // event. The callback captures this, so the Road must stay where it was built.
        runtime->eventBus().subscribe(connector.get(), [this](const UnifiedEvent &event) {
            ++published;
            if (onPublished)
                onPublished(event);
        });
        // The same live id that benchEvent writes into its events.
        connector->goLive(QStringLiteral("bench-live"));
    }
    // The runtime is disposed of and destroyed while the connector, the repositories and the open
    // database still exist; only then is the database closed.
    ~Road()
    {
        awaitTask(runtime->dispose(), 600000);
        runtime.reset();
        awaitTask(database->close());
    }
    // Waits until the event processor reports idle. Timed code calls it before stopping the clock,
    // so work still pending after the last emitEvent is counted.
    void drain() { awaitTask(runtime->eventProcessor().idle(), 600000); }
};

// Raw SQLite over the same events the road stores.
double rawSqliteEventsPerSecond(qint64 count)
{
    // All events are built up front, so the baseline gets a finished list, as the road's timed
    // loop does.
    std::vector<NormalizedPlatformEvent> events;
    events.reserve(static_cast<std::size_t>(count));
    for (qint64 i = 0; i < count; ++i)
        events.push_back(benchEvent(i));
    // The leading :: selects the function from the baseline header; without it, this function's
    // own name would hide that one.
    return ::rawSqliteEventsPerSecond(events);
}

// Opening the core and building the events happen before the clock starts. The time covers
// emitting and draining, and closing the Road falls outside it.
double roadEventsPerSecond(qint64 count)
{
    Road road;
    std::vector<NormalizedPlatformEvent> events;
    events.reserve(static_cast<std::size_t>(count));
    for (qint64 i = 0; i < count; ++i)
        events.push_back(benchEvent(i));
    const auto started = SteadyClock::now();
    for (const auto &event : events)
        road.connector->emitEvent(event);
    road.drain();
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
    // A shortfall is only reported: the rate below is still computed from the requested count, so
    // read it together with this message.
    if (road.published != count)
        std::fprintf(stderr, "published %lld of %lld events\n", static_cast<long long>(road.published),
                     static_cast<long long>(count));
    return static_cast<double>(count) / seconds;
}

// When the writer thread began each group write and its commit, for the
// breakdown of the slowest events.
struct WriteMarks {
    // Guards marks, which the statement observer appends to while the event loop's thread reads
    // them for the breakdown.
    std::mutex mutex;
    std::vector<std::pair<SteadyClock::time_point, bool>> marks; // (time, is the commit)
};

// Returns the first field, the one-minute average: a file starting "0.52 0.58 0.59" gives 0.52. If
// the file cannot be opened the result is -1, which then shows up in the printed figures.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

// A timer emits one event per tick and onPublished records when each comes out. The statement
// observer's marks then split the slowest latencies into phases.
void latencyAtSteadyRate(int count, int ratePerSecond)
{
    auto writes = std::make_shared<WriteMarks>();
    SqliteOptions options;
    // The observer holds its own shared pointer to the marks, so they live as long as the database
    // keeps the callback. It matches the exact statement texts; if the group write used other
    // wording, no marks would appear and the breakdown would print zeros.
    options.statementObserver = [writes](const QString &sql) {
        const bool commit = sql == QLatin1String("COMMIT");
        if (commit || sql == QLatin1String("BEGIN IMMEDIATE")) {
            std::lock_guard lock(writes->mutex);
            writes->marks.emplace_back(SteadyClock::now(), commit);
        }
    };
    const double loadBefore = loadAverage();
    Road road(options);
    std::vector<SteadyClock::time_point> emittedAt(static_cast<std::size_t>(count));
    std::vector<SteadyClock::time_point> publishedAt(static_cast<std::size_t>(count));
    std::vector<double> latenciesUs;
    latenciesUs.reserve(static_cast<std::size_t>(count));
    road.onPublished = [&](const UnifiedEvent &event) {
        // Sequences are taken to start at 1 in the fresh database and to follow emission order, so
        // sequence 1 belongs to emittedAt[0]. A sequence outside the run fails the bound check
        // below and is ignored; 0 wraps to a huge index and fails it too.
        const auto index = static_cast<std::size_t>(event.sequence() - 1);
        if (index < emittedAt.size()) {
            publishedAt[index] = SteadyClock::now();
            latenciesUs.push_back(std::chrono::duration<double, std::micro>(publishedAt[index] - emittedAt[index]).count());
        }
    };
    int next = 0;
    QTimer pacer;
    pacer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pacer, &QTimer::timeout, [&] {
        // The tick after the last event only stops the timer.
        if (next >= count) {
            pacer.stop();
            return;
        }
        // Stamped before benchEvent runs, so building the event is a small part of the measured
        // latency.
        emittedAt[static_cast<std::size_t>(next)] = SteadyClock::now();
        road.connector->emitEvent(benchEvent(next));
        ++next;
    });
    // Whole milliseconds: 200 events/s gives 5 ms. A rate that does not divide 1000 is rounded, so
    // 300 would tick every 3 ms, about 333 a second.
    pacer.start(1000 / ratePerSecond);
    // The limit is the planned duration plus a minute: 2000 events at 200/s give 10000 + 60000 ms.
    // After a timeout the figures cover only the events that arrived, which is why the count is
    // printed.
    waitUntil([&] { return static_cast<int>(latenciesUs.size()) >= count; }, count * 1000 / ratePerSecond + 60000);
    std::sort(latenciesUs.begin(), latenciesUs.end());
    // Needs the sorted list. The position is rounded down: with 2000 samples, p99 reads index 1979
    // (0.99 * 1999 = 1979.01).
    const auto at = [&](double quantile) {
        return latenciesUs.empty() ? 0.0 : latenciesUs[static_cast<std::size_t>(quantile * (latenciesUs.size() - 1))];
    };
    std::printf("emit-to-publish latency at %d events/s over %zu events: p50 %.0f us, p99 %.0f us, max %.0f us "
                "(goal: p99 under 2000 us; load average %.1f before, %.1f after)\n",
                ratePerSecond, latenciesUs.size(), at(0.50), at(0.99), at(1.0), loadBefore, loadAverage());

    // Where the slowest 1 % spent their time: before the writer began their
    // group (the loop's work and the hand-over), inside the group write, and
    // from the commit to the publication (the commit and the hand-back).
    std::vector<std::array<double, 4>> parts; // total, before, writing, after
    {
        // The Road is still open here, so the writer could still add marks.
        std::lock_guard lock(writes->mutex);
        const auto &marks = writes->marks;
        const auto us = [](SteadyClock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
        // Both lists run forward in time, so m never has to go back. It stays on a group after a
        // match, because one write can carry several events: emitted at 0 and 1 ms with a BEGIN at
        // 2 ms, both use that mark.
        std::size_t m = 0;
        for (std::size_t i = 0; i < emittedAt.size(); ++i) {
            while (m < marks.size() && (marks[m].second || marks[m].first < emittedAt[i]))
                ++m;
            // A begin that is not directly followed by its commit cannot be split into phases. The
            // breakdown ends there, and later events are left out of it.
            if (m + 1 >= marks.size() || !marks[m + 1].second)
                break;
            // The last three values add up to the first. The total comes first because arrays
            // compare element by element, so the sort below orders by total latency.
            parts.push_back({us(publishedAt[i] - emittedAt[i]), us(marks[m].first - emittedAt[i]),
                             us(marks[m + 1].first - marks[m].first), us(publishedAt[i] - marks[m + 1].first)});
        }
    }
    std::sort(parts.begin(), parts.end());
    // 2000 events give a tail of 20. Below 200 events it is a single one, and with no parts the
    // loop below does not run and the sums stay zero.
    const std::size_t tail = std::max<std::size_t>(1, parts.size() / 100);
    std::array<double, 4> sums{};
    for (std::size_t k = parts.size() - std::min(tail, parts.size()); k < parts.size(); ++k)
        for (std::size_t j = 0; j < 4; ++j)
            sums[j] += parts[k][j] / static_cast<double>(tail);
    std::printf("  the slowest 1 %%, on average: %.0f us, of which %.0f us before the write began, %.0f us writing, "
                "%.0f us from the commit to the publication\n",
                sums[0], sums[1], sums[2], sums[3]);
}

// The floor under the latency figure on this machine: the same two hand-overs
// as an event's write (loop to the writer thread and back) with no work at
// all, at the same pace. On a loaded machine the road's tail sits on it.
QCoro::Task<> handOverOnce(SqliteWorker &worker, QObject &context, std::vector<double> &latenciesUs)
{
    // The reference parameters are used again after the co_await, so the caller must keep all
    // three objects alive until the latency has been pushed.
    const auto started = SteadyClock::now();
    SqliteJobAwaiter<void> awaiter(&worker, &context, [](std::unique_ptr<SqliteConnection> &) {});
    co_await awaiter;
    latenciesUs.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - started).count());
}

// Paced and summarised like latencyAtSteadyRate, so the two sets of figures can be read side by
// side.
void handOverFloor(int count, int ratePerSecond)
{
    SqliteWorker worker("bench-handover");
    QObject context;
    std::vector<double> latenciesUs;
    latenciesUs.reserve(static_cast<std::size_t>(count));
    int next = 0;
    QTimer pacer;
    pacer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pacer, &QTimer::timeout, [&] {
        // The increment happens on every tick, so calls 0 to count - 1 start a hand-over and the
        // next one stops the timer.
        if (next++ >= count) {
            pacer.stop();
            return;
        }
        // The returned task is dropped: a QCoro task starts at once and runs on without its
        // handle. Completion is seen only through the size of latenciesUs.
        handOverOnce(worker, context, latenciesUs);
    });
    pacer.start(1000 / ratePerSecond);
    waitUntil([&] { return static_cast<int>(latenciesUs.size()) >= count; }, count * 1000 / ratePerSecond + 60000);
    std::sort(latenciesUs.begin(), latenciesUs.end());
    const auto at = [&](double quantile) {
        return latenciesUs.empty() ? 0.0 : latenciesUs[static_cast<std::size_t>(quantile * (latenciesUs.size() - 1))];
    };
    std::printf("two thread hand-overs with no work at %d/s (this machine's floor): p50 %.0f us, p99 %.0f us, "
                "max %.0f us (load average %.1f)\n",
                ratePerSecond, at(0.50), at(0.99), at(1.0), loadAverage());
}

// Batch must be above zero, or the loop would never advance.
void memoryOverEvents(qint64 count, qint64 batch)
{
    Road road;
    // Negative indexes give ids from bench--1 to bench--2000, which cannot collide with the
    // measured events counting up from 0.
    for (qint64 i = 0; i < 2000; ++i) // warm the caches and the allocator first
        road.connector->emitEvent(benchEvent(-1 - i));
    road.drain();
    const double before = residentMiB();
    const auto started = SteadyClock::now();
    // Draining after each batch keeps the backlog to at most one batch, so growth reflects what is
    // kept rather than what is queued. The last batch may be shorter: 2500 events in batches of
    // 1000 end with 500.
    for (qint64 done = 0; done < count; done += batch) {
        for (qint64 i = done; i < std::min(count, done + batch); ++i)
            road.connector->emitEvent(benchEvent(i));
        road.drain();
    }
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
    // Read while the core is still open, so whatever it holds on to is included.
    const double after = residentMiB();
    std::printf("resident memory over %lld events: %.1f MiB before, %.1f MiB after, growth %.1f MiB "
                "(%.0f events/s)\n",
                static_cast<long long>(count), before, after, after - before, static_cast<double>(count) / seconds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    // Runs just the two latency figures, at full length even when --quick is also given.
    if (app.arguments().contains(QStringLiteral("--latency"))) {
        latencyAtSteadyRate(2000, 200);
        handOverFloor(2000, 200);
        return 0;
    }
    const qint64 throughputEvents = quick ? 2000 : 20000;
    const qint64 memoryEvents = quick ? 20000 : 1000000;

    // Raw and road alternate in rounds, so both see the same machine load;
    // the medians of the rounds are compared.
    const int rounds = quick ? 2 : 5;
    std::vector<double> baselines;
    std::vector<double> roads;
    for (int round = 0; round < rounds; ++round) {
        baselines.push_back(rawSqliteEventsPerSecond(throughputEvents));
        roads.push_back(roadEventsPerSecond(throughputEvents));
        std::printf("round %d: raw SQLite %.0f events/s, road %.0f events/s (%.2f)\n", round + 1, baselines.back(),
                    roads.back(), roads.back() / baselines.back());
    }
    // Takes a copy, so the rounds keep their order. With an even number of rounds it returns the
    // upper middle value: for the two quick rounds, the larger one.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double baseline = median(baselines);
    const double road = median(roads);
    std::printf("raw SQLite baseline: %.0f events/s (one row per transaction, median of %d rounds)\n", baseline,
                rounds);
    std::printf("LumoraCoreRuntime:   %.0f events/s (normalized event in, published unified event out)\n", road);
    // The ratio of the two medians, which may come from different rounds, so it need not equal any
    // ratio printed per round.
    std::printf("ratio: %.2f of the baseline (goal: at least 1.50)\n", road / baseline);

    latencyAtSteadyRate(quick ? 200 : 2000, 200);
    handOverFloor(quick ? 200 : 2000, 200);
    memoryOverEvents(memoryEvents, 1000);
    return 0;
}
