/*
 * Kills a separate writer process in the middle of its inserts and checks that the file it leaves
 * is intact and holds the inserts it had reported. The child prints the sequence of each completed
 * insert, the test collects these numbers from its output, and after the kill it reopens the
 * database and compares.
 */
#include "core/events/data/sqlite_event_repository.h"

#include "../storage_test_support.h"

#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Reads the sequences the child reports, one per line, as far as they go.
void readReported(QProcess &child, QList<qint64> &reported)
{
    // A line received only in part stays buffered, so a number cut off by the kill is never read
    // as a shorter one.
    while (child.canReadLine()) {
        bool ok = false;
        const qint64 sequence = child.readLine().trimmed().toLongLong(&ok);
        ASSERT_TRUE(ok) << "unexpected output from the writer";
        reported.append(sequence);
    }
}

TEST(CrashSafety, WriterKilledMidRunLosesNoCompletedInsert)
{
    ScratchFolder folder;
    const QString path = folder.file();
    QProcess child;
    child.start(storageChildPath(), {QStringLiteral("insert"), path});
    ASSERT_TRUE(child.waitForStarted(20000));

    QList<qint64> reported;
    while (reported.size() < 500) {
        ASSERT_TRUE(child.waitForReadyRead(20000)) << "the writer stopped reporting";
        readReported(child, reported);
    }
    child.kill(); // SIGKILL: no shutdown, no checkpoint
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    readReported(child, reported); // lines written before the kill

    auto database = openLumora(path);
    const SqliteRows check = awaitTask(database->select(QStringLiteral("PRAGMA integrity_check")));
    ASSERT_EQ(check.size(), 1);
    EXPECT_EQ(check.first().at(0).textValue(), QStringLiteral("ok"));

    QSet<qint64> stored;
    for (const SqliteRow &row : awaitTask(database->select(QStringLiteral("SELECT sequence FROM unified_events"))))
        stored.insert(row.integer(u"sequence"));
    for (const qint64 sequence : reported)
        ASSERT_TRUE(stored.contains(sequence)) << "completed insert " << sequence << " was lost";
    // At most the one insert in flight at the kill may have landed unreported.
    EXPECT_LE(stored.size(), reported.size() + 1);

    SqliteEventRepository events(*database);
    // The last reported event must also load as a whole event, since the rows above were compared
    // by sequence only.
    const std::optional<UnifiedEvent> last = awaitTask(events.findById(QStringLiteral("event-%1").arg(reported.last())));
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->sequence(), reported.last());
    awaitTask(database->close());
}

} // namespace
