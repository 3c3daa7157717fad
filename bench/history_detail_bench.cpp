// Opening the detail of a long session: 100 000 stored chat events in a
// real database, then the detail's first page (the session, its counters
// and the newest 100 events) and one older page. Prints the time of each
// and the resident memory before and after, so growth with the session's
// length shows. Compare figures of optimised builds (build-release).
#include "features/history/application/history_session_detail_controller.h"
#include "history/sqlite_history_core.h"
#include "resident_memory.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// LUMORA_BENCH_EVENTS sets another count for a quick look.
const int storedEvents = qEnvironmentVariableIsSet("LUMORA_BENCH_EVENTS")
                             ? qEnvironmentVariableIntValue("LUMORA_BENCH_EVENTS")
                             : 100'000;

QCoro::Task<void> storeAll(SqliteHistoryCore *core, QString sessionId, int count)
{
    for (int sequence = 1; sequence <= count; ++sequence)
        co_await core->appendEvent(SqliteHistoryCore::event(sessionId, sequence));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    VirtualClock clock(UtcTime::fromMicros(1'700'000'000'000'000));
    SqliteHistoryCore core(clock);
    const QString sessionId = QStringLiteral("session-long");
    core.addSession(LumoraSession(sessionId, UtcTime::fromMicros(1'700'000'000'000'000),
                                  UtcTime::fromMicros(1'700'100'000'000'000)));
    QElapsedTimer timer;
    timer.start();
    awaitTask(storeAll(&core, sessionId, storedEvents), 3'600'000);
    std::printf("stored %d events in %.1f s\n", storedEvents, timer.elapsed() / 1000.0);

    const double before = residentMiB();
    HistorySessionDetailController detail(core, sessionId);
    timer.restart();
    const bool opened = awaitTask(detail.initialize(), 600'000);
    const qint64 firstPageMs = timer.elapsed();
    const double afterFirst = residentMiB();
    const qsizetype firstPageEvents = detail.events().size();
    timer.restart();
    awaitTask(detail.loadOlder(), 600'000);
    const qint64 olderMs = timer.elapsed();
    std::printf("first page: %s, %lld events, %lld ms (total %lld counted)\n", opened ? "opened" : "FAILED",
                static_cast<long long>(firstPageEvents), static_cast<long long>(firstPageMs),
                static_cast<long long>(detail.statistics().totalEvents));
    std::printf("older page: %lld ms, %lld events loaded\n", static_cast<long long>(olderMs),
                static_cast<long long>(detail.events().size()));
    std::printf("resident memory: %.1f MiB before opening, %.1f MiB after the first page, %.1f MiB after the older\n",
                before, afterFirst, residentMiB());
    return opened ? 0 : 1;
}
