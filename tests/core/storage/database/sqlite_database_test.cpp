/*
 * Tests an asynchronous SQLite layer against real database files in scratch folders, awaiting each
 * task before checking its rows or the exception it throws. One fixture opens a database with a
 * ready-made table and closes it after the test; it covers binding, typed reads, error codes,
 * transactions, concurrent reads, connection settings and shutdown. A separate test shrinks the
 * statement cache so that statements must be prepared again. The second fixture tunes the
 * checkpoint options, counts checkpoints through an observer and measures the write-ahead log file
 * on disk. Where an outcome must have reached the file, rows are read back by path after the
 * database is closed.
 */
#include "core/storage/database/sqlite_database.h"

#include "../storage_test_support.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <QFileInfo>

#include <atomic>
#include <limits>
#include <future>

namespace {

class SqliteDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = awaitTask(SqliteDatabase::open(folder.file(QStringLiteral("scratch.sqlite")), statementLog.observing()));
        awaitTask(db->execute(QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT UNIQUE, "
                                                  "amount REAL, data BLOB, flag INTEGER)")));
    }
    void TearDown() override
    {
        // The pointer is null here when a test has already closed and reset the database itself.
        // Closing now also comes before the members are destroyed, which happens in reverse order:
        // the statement log first, the folder last.
        if (db)
            awaitTask(db->close());
    }

    QStringList statements() const { return statementLog.statements(); }

    ScratchFolder folder;
    std::unique_ptr<SqliteDatabase> db;

private:
    StatementLog statementLog;
};

TEST_F(SqliteDatabaseTest, BindsAndReadsEveryValueType)
{
    const std::optional<QString> absent;
    // An unpaired surrogate has no valid UTF-8 form, so it comes back as U+FFFD while the letters
    // around it survive.
    const QString loneSurrogate = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    // The byte array needs its explicit length, since its first byte is zero and would otherwise
    // end it at once.
    awaitTask(db->execute(QStringLiteral("INSERT INTO items (id, name, amount, data, flag) VALUES (?, ?, ?, ?, ?)"),
                               {7, loneSurrogate, 2.5, QByteArray("\0\1", 2), true}));
    // The second row covers the other cases: an id too large for 32 bits, an empty optional and a
    // nullptr that both bind NULL, and a filled optional that binds its content. The 3 stays an
    // integer in the BLOB column because that column type converts nothing.
    awaitTask(db->execute(QStringLiteral("INSERT INTO items (id, name, amount, data, flag) VALUES (?, ?, ?, ?, ?)"),
                               {std::int64_t{1} << 40, absent, nullptr, std::optional<int>(3), false}));

    const SqliteRows rows = awaitTask(db->select(QStringLiteral("SELECT * FROM items ORDER BY id")));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].integer(u"id"), 7);
    EXPECT_EQ(rows[0].text(u"name"), QStringLiteral("a") + QChar(0xFFFD) + QStringLiteral("b"));
    EXPECT_DOUBLE_EQ(rows[0].real(u"amount"), 2.5);
    EXPECT_EQ(rows[0].value(u"data"), SqliteValue(QByteArray("\0\1", 2)));
    EXPECT_EQ(rows[0].integer(u"flag"), 1);
    EXPECT_EQ(rows[1].integer(u"id"), std::int64_t{1} << 40);
    EXPECT_FALSE(rows[1].textOrNull(u"name").has_value());
    EXPECT_TRUE(rows[1].isNull(u"amount"));
    EXPECT_EQ(rows[1].integer(u"data"), 3);
    // A bound false is stored as 0, not as NULL, so the optional read holds a value.
    EXPECT_EQ(rows[1].integerOrNull(u"flag"), 0);
    EXPECT_EQ(rows[1].columnNames(),
              (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("amount"),
                           QStringLiteral("data"), QStringLiteral("flag")}));
}

TEST_F(SqliteDatabaseTest, TypedReadsRefuseValuesOfAnotherType)
{
    awaitTask(db->execute(QStringLiteral("INSERT INTO items (id, name, amount) VALUES (1, NULL, 2.9)")));
    // Three refusals differ here: NULL read through a non-optional getter gives TypeError whatever
    // the getter's type, an unknown column gives StateError, and a real read as an integer is
    // accepted, 2.9 becoming 2 rather than 3.
    const SqliteRow row = awaitTask(db->select(QStringLiteral("SELECT * FROM items"))).first();
    EXPECT_THROW(row.text(u"name"), TypeError);
    EXPECT_THROW(row.integer(u"name"), TypeError);
    EXPECT_EQ(row.integer(u"amount"), 2); // a stored real is truncated
    EXPECT_THROW(row.value(u"missing"), StateError);
}

TEST_F(SqliteDatabaseTest, ReportsSqliteErrorsWithTheirCodes)
{
    awaitTask(db->execute(QStringLiteral("INSERT INTO items (id, name) VALUES (1, 'x')")));
    try {
        awaitTask(db->execute(QStringLiteral("INSERT INTO items (id, name) VALUES (2, 'x')")));
        FAIL() << "the unique constraint did not fail";
    } catch (const SqliteException &error) {
        // The extended code carries the primary code in its low byte: 19 for a constraint failure
        // plus 8 * 256 for the unique kind gives 2067.
        EXPECT_EQ(error.extendedCode(), 2067); // SQLITE_CONSTRAINT_UNIQUE
        EXPECT_EQ(error.toString(), QStringLiteral("SqliteException(2067): UNIQUE constraint failed: items.name"));
    }
    // SQLite itself rejects the unknown column, hence SqliteException. Two statements in one call,
    // or a placeholder without a value, are ArgumentError instead. The count of 1 further down
    // shows that neither refused DELETE touched the table.
    EXPECT_THROW(awaitTask(db->select(QStringLiteral("SELECT nope FROM items"))), SqliteException);
    EXPECT_THROW(awaitTask(db->execute(QStringLiteral("DELETE FROM items; DELETE FROM items"))), ArgumentError);
    EXPECT_THROW(awaitTask(db->execute(QStringLiteral("DELETE FROM items WHERE id = ?"), {})), ArgumentError);
    // The connection goes on after each failure.
    EXPECT_EQ(awaitTask(db->select(QStringLiteral("SELECT count(*) AS n FROM items"))).first().integer(u"n"), 1);
}

TEST_F(SqliteDatabaseTest, TransactionCommitsTogetherOrNotAtAll)
{
    // The body's return value becomes the result of the awaited task. Its select sees the two rows
    // just inserted although they are not committed yet.
    const int inserted = awaitTask(db->writeTransaction([](SqliteTransaction &tx) {
        tx.executeBatch(QStringLiteral("INSERT INTO items (id, name) VALUES (?, ?)"),
                        {{1, QStringLiteral("a")}, {2, QStringLiteral("b")}});
        return static_cast<int>(tx.select(QStringLiteral("SELECT count(*) AS n FROM items")).first().integer(u"n"));
    }));
    EXPECT_EQ(inserted, 2);

    // The first insert succeeds and the second breaks the unique name, so the rollback must also
    // remove row 3.
    EXPECT_THROW(awaitTask(db->writeTransaction([](SqliteTransaction &tx) {
                     tx.execute(QStringLiteral("INSERT INTO items (id, name) VALUES (3, 'c')"));
                     tx.execute(QStringLiteral("INSERT INTO items (id, name) VALUES (4, 'a')")); // duplicate name
                 })),
                 SqliteException);
    // An exception that has nothing to do with SQLite rolls back too, and reaches the caller with
    // its own type.
    EXPECT_THROW(awaitTask(db->writeTransaction([](SqliteTransaction &tx) {
                     tx.execute(QStringLiteral("DELETE FROM items"));
                     throw StateError(QStringLiteral("changed my mind"));
                 })),
                 StateError);

    const SqliteRows rows = awaitTask(db->select(QStringLiteral("SELECT name FROM items ORDER BY id")));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].text(u"name"), QStringLiteral("a"));
    EXPECT_EQ(rows[1].text(u"name"), QStringLiteral("b"));
}

TEST_F(SqliteDatabaseTest, ReadsRunWhileAWriteTransactionIsOpen)
{
    awaitTask(db->execute(QStringLiteral("INSERT INTO items (id, name) VALUES (1, 'before')")));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> bodyStarted = false;

    // The future is captured by value, so the body has its own copy, but the flag is captured by
    // reference and must outlive the write.
    auto write = db->writeTransaction([released, &bodyStarted](SqliteTransaction &tx) {
        tx.execute(QStringLiteral("UPDATE items SET name = 'after'"));
        // Set only after the UPDATE, so a reader that waits for the flag knows an uncommitted
        // change exists.
        bodyStarted = true;
        released.wait(); // holds the write transaction open until the read is done
    });

    ASSERT_TRUE(waitUntil([&] { return bodyStarted.load(); }));
    // The read pool answers with the committed state while the writer waits.
    const SqliteRows during = awaitTask(db->select(QStringLiteral("SELECT name FROM items")));
    EXPECT_EQ(during.first().text(u"name"), QStringLiteral("before"));

    // The release must come before the write is awaited; the body would otherwise wait for the
    // promise while the test waits for the body.
    release.set_value();
    awaitTask(std::move(write));
    EXPECT_TRUE(bodyStarted);
    const SqliteRows after = awaitTask(db->select(QStringLiteral("SELECT name FROM items")));
    EXPECT_EQ(after.first().text(u"name"), QStringLiteral("after"));
}

TEST_F(SqliteDatabaseTest, WritesRunInCallOrder)
{
    std::vector<QCoro::Task<SqliteExecResult>> writes;
    for (int i = 1; i <= 50; ++i) {
        // The tasks are stored without being awaited, so all 50 writes are issued before the first
        // result is collected.
        writes.push_back(
            db->execute(QStringLiteral("INSERT INTO items (id, name) VALUES (?, ?)"), {i, QString::number(i)}));
    }
    for (auto &write : writes)
        awaitTask(std::move(write));
    const SqliteRows rows = awaitTask(db->select(QStringLiteral("SELECT id FROM items ORDER BY rowid")));
    ASSERT_EQ(rows.size(), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(rows[i].integer(u"id"), i + 1);
}

TEST_F(SqliteDatabaseTest, EveryConnectionRunsTheSettings)
{
    const SqliteRow writer = awaitTask(db->writeTransaction([](SqliteTransaction &tx) {
        return tx.select(QStringLiteral("SELECT (SELECT journal_mode FROM pragma_journal_mode) AS journal, "
                                        "(SELECT journal_size_limit FROM pragma_journal_size_limit) AS size_limit, "
                                        "(SELECT synchronous FROM pragma_synchronous) AS sync, "
                                        "(SELECT timeout FROM pragma_busy_timeout) AS busy, "
                                        "(SELECT foreign_keys FROM pragma_foreign_keys) AS fk"))
            .first();
    }));
    EXPECT_EQ(writer.text(u"journal"), QStringLiteral("wal"));
    // This is 6 * 1024 * 1024 bytes.
    EXPECT_EQ(writer.integer(u"size_limit"), 6291456);
    EXPECT_EQ(writer.integer(u"sync"), 1); // NORMAL
    // The fixture opens with the statement log's options, so those must carry the same busy
    // timeout as quickOptions().
    EXPECT_EQ(writer.integer(u"busy"), quickOptions().busyTimeoutMs);
    EXPECT_EQ(writer.integer(u"fk"), 0);

    const SqliteRow reader = awaitTask(db->select(
        QStringLiteral("SELECT (SELECT synchronous FROM pragma_synchronous) AS sync, "
                       "(SELECT timeout FROM pragma_busy_timeout) AS busy")))
                                 .first();
    EXPECT_EQ(reader.integer(u"sync"), 1);
    EXPECT_EQ(reader.integer(u"busy"), quickOptions().busyTimeoutMs);
    // Read connections are read-only.
    EXPECT_THROW(awaitTask(db->select(QStringLiteral("INSERT INTO items (id) VALUES (9) RETURNING id"))),
                 SqliteException);
}

TEST_F(SqliteDatabaseTest, CloseLetsQueuedWritesFinishThenRefusesCalls)
{
    // Left unawaited on purpose, so that the write may still be queued when close is called.
    auto pending = db->execute(QStringLiteral("INSERT INTO items (id, name) VALUES (1, 'queued')"));
    awaitTask(db->close());
    awaitTask(std::move(pending)); // completed, not dropped
    EXPECT_FALSE(db->isOpen());
    try {
        awaitTask(db->select(QStringLiteral("SELECT 1")));
        FAIL() << "a closed database answered";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The database is closed."));
    }
    EXPECT_THROW(awaitTask(db->execute(QStringLiteral("DELETE FROM items"))), StateError);
    const QString path = folder.file(QStringLiteral("scratch.sqlite"));
    // The result is then read by path, without the database object. The reset also makes TearDown
    // skip its close.
    db.reset();
    EXPECT_EQ(rawSelect(path, QStringLiteral("SELECT name FROM items")).first().text(u"name"),
              QStringLiteral("queued"));
}

TEST(SqliteStatementCache, EvictedStatementsArePreparedAgain)
{
    ScratchFolder folder;
    SqliteOptions options = quickOptions();
    options.statementCacheSize = 2;
    auto db = awaitTask(SqliteDatabase::open(folder.file(), options));
    awaitTask(db->execute(QStringLiteral("CREATE TABLE t (n INTEGER)")));
    // More distinct statements than the cache holds, interleaved, on the one writer.
    for (int round = 0; round < 3; ++round) {
        // The multiplier is part of the SQL text, so the four values of k make four distinct
        // statements for a cache of two, and each round comes back to statements used earlier. The
        // round number is bound instead: round 2 with k = 3 inserts 6.
        for (int k = 1; k <= 4; ++k)
            awaitTask(db->execute(QStringLiteral("INSERT INTO t (n) VALUES (? * %1)").arg(k), {round}));
    }
    const SqliteRow sum = awaitTask(db->writeTransaction([](SqliteTransaction &tx) {
        return tx.select(QStringLiteral("SELECT count(*) AS c, sum(n) AS s FROM t")).first();
    }));
    EXPECT_EQ(sum.integer(u"c"), 12);
    // Each round is paired with each multiplier, so the sum factors into 3 * 10 = 30 over 12 rows.
    EXPECT_EQ(sum.integer(u"s"), (0 + 1 + 2) * (1 + 2 + 3 + 4));
    awaitTask(db->close());
}

} // namespace

// Checkpoints of the write-ahead log leave the commit path: the writer never
// runs SQLite's automatic checkpoint, a thread of the access layer runs
// passive ones, and the writer steps in only at the log's limit.
class SqliteCheckpointTest : public ::testing::Test {
protected:
    std::unique_ptr<SqliteDatabase> open(SqliteOptions options)
    {
        // The observer captures this fixture, so each test closes its database before the fixture
        // goes away. The options are a copy; the caller's own stay without an observer.
        options.checkpointObserver = [this] { ++checkpoints; };
        auto database = awaitTask(SqliteDatabase::open(path, std::move(options)));
        // IF NOT EXISTS lets a test open the same file a second time and keep its rows.
        awaitTask(database->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS items (id INTEGER PRIMARY KEY, data BLOB)")));
        return database;
    }
    // One commit per row, each writing a few pages (the blob overflows).
    static void writeRows(SqliteDatabase &database, int count)
    {
        // Awaiting each insert keeps the commits separate, and 5000 bytes do not fit in one page
        // of 4096.
        for (int i = 0; i < count; ++i)
            awaitTask(database.execute(QStringLiteral("INSERT INTO items (data) VALUES (?)"),
                                       {QByteArray(5000, static_cast<char>('a' + i % 26))}));
    }
    qint64 walPages() const
    {
        // A frame is a page of 4096 bytes and a header of 24; the log has a header of 32.
        return (QFileInfo(path + QStringLiteral("-wal")).size() - 32) / (4096 + 24);
    }

    ScratchFolder folder;
    // Initialized from the folder, which must therefore be declared first.
    QString path = folder.file(QStringLiteral("checkpoints.sqlite"));
    // Atomic because checkpoints can be reported from another thread while the test reads the
    // count.
    std::atomic<int> checkpoints = 0;
};

TEST_F(SqliteCheckpointTest, CommitsNeverRunSqlitesAutomaticCheckpoint)
{
    // The page threshold, the idle delay of an hour and the log limit are all out of reach, so
    // nothing should checkpoint while the rows are written.
    SqliteOptions options = quickOptions();
    options.walCheckpointPages = std::numeric_limits<int>::max();
    options.walIdleCheckpointDelayMs = 3600 * 1000;
    options.walPageLimit = std::numeric_limits<int>::max();
    auto database = open(options);
    writeRows(*database, 600);
    // With at least two pages per commit, 600 rows leave 1200 frames or more. The log must be
    // measured before the close, because SQLite normally checkpoints and deletes it with the last
    // connection.
    EXPECT_GT(walPages(), 1000) << "SQLite would have checkpointed inside the commit at 1000 pages";
    EXPECT_EQ(checkpoints, 0);
    awaitTask(database->close());
    EXPECT_EQ(rawSelect(path, QStringLiteral("SELECT count(*) AS n FROM items")).first().integer(u"n"), 600);
}

TEST_F(SqliteCheckpointTest, TheWriterBoundsTheLogWhenNoBackgroundCheckpointRuns)
{
    SqliteOptions options = quickOptions();
    options.walCheckpointPages = std::numeric_limits<int>::max();
    options.walIdleCheckpointDelayMs = 3600 * 1000;
    options.walPageLimit = 40;
    auto database = open(options);
    writeRows(*database, 300);
    // The bound sits a little above the limit of 40 because a commit writes several pages and can
    // pass it. Without restarts, 300 rows would take at least 600 frames.
    EXPECT_LT(walPages(), 50) << "the log restarts after each checkpoint at the limit";
    awaitTask(database->close());
    EXPECT_EQ(rawSelect(path, QStringLiteral("SELECT count(*) AS n FROM items")).first().integer(u"n"), 300);
}

TEST_F(SqliteCheckpointTest, BackgroundCheckpointsRunFromTheThresholdAndWhenTheWriterIsIdle)
{
    SqliteOptions options = quickOptions();
    options.walCheckpointPages = 30;
    // With an idle delay of an hour, the checkpoint awaited below cannot come from idleness.
    options.walIdleCheckpointDelayMs = 3600 * 1000;
    auto database = open(options);
    writeRows(*database, 100);
    EXPECT_TRUE(waitUntil([&] { return checkpoints > 0; }));
    awaitTask(database->close());

    options.walCheckpointPages = std::numeric_limits<int>::max();
    options.walIdleCheckpointDelayMs = 0;
    // Reset only after the first database is closed, so its checkpoints cannot count for the
    // second one.
    checkpoints = 0;
    database = open(options);
    writeRows(*database, 1);
    EXPECT_TRUE(waitUntil([&] { return checkpoints > 0; })) << "one commit, then nothing for the idle delay";
    awaitTask(database->close());
    // Both openings used the same file: 100 rows from the first and 1 from the second.
    EXPECT_EQ(rawSelect(path, QStringLiteral("SELECT count(*) AS n FROM items")).first().integer(u"n"), 101);
}
