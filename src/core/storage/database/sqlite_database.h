#pragma once

#include "core/storage/database/sqlite_checkpointer.h"
#include "core/storage/database/sqlite_connection.h"
#include "core/storage/database/sqlite_exception.h"
#include "core/storage/database/sqlite_value.h"
#include "core/storage/database/sqlite_worker.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <type_traits>
#include <vector>

// The SQLite access layer: one read-write connection on its own worker
// thread and a pool of read-only connections, each on a thread of its own.
// It is the only part of the application that owns threads.
//
// Every call is awaited from a coroutine on the thread that opened the
// database (the event loop); the statement runs on a worker and the
// coroutine resumes on the loop with the result, or with the exception
// (SqliteException for SQLite's errors, StateError once closed):
//
//   const SqliteRows rows = co_await db.select(
//       QStringLiteral("SELECT word FROM blacklist_words WHERE word = ?"), {word});
//   co_await db.execute(QStringLiteral("DELETE FROM blacklist_words WHERE word = ?"), {word});
//   const int moved = co_await db.writeTransaction([=](SqliteTransaction &tx) {
//       tx.execute(QStringLiteral("UPDATE ..."), {a, b});
//       return int(tx.select(QStringLiteral("SELECT changes() AS n")).first().integer(u"n"));
//   });
//
// Writes (execute and writeTransaction) run one at a time, in the order they
// were called, on the write connection. Reads (select) run on the read pool
// and see every write whose await has completed; they may run while a write
// is in progress (write-ahead log).
//
// A transaction body runs synchronously on the writer thread: it must only
// use the transaction and what it captured by value, never objects of the
// event loop. A body that throws rolls the whole transaction back.
class SqliteDatabase {
public:
    // Opens the read-write connection (creating the file when missing) with
    // its settings, then the read-only connections. Throws SqliteException
    // when the file cannot be opened or a setting fails; nothing stays open then.
    static QCoro::Task<std::unique_ptr<SqliteDatabase>> open(QString path, SqliteOptions options = {});

    // Closes synchronously (waiting for queued statements) when still open.
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    const QString &path() const { return _path; }
    bool isOpen() const { return _open; }

    // One statement on a read-only connection; all its rows.
    QCoro::Task<SqliteRows> select(QString sql, SqliteParams params = {});
    // body(SqliteConnection &) on a read-only connection, inside one read
    // transaction (every select of the body sees the same snapshot). Use it
    // to turn rows into values off the event loop; the result is whatever
    // the body returns. The body runs on a reader thread (see above).
    template <typename Body>
    QCoro::Task<std::invoke_result_t<Body &, SqliteConnection &>> readTransaction(Body body)
    {
        using Result = std::invoke_result_t<Body &, SqliteConnection &>;
        return awaitJob(onReader<Result>([body = std::move(body)](SqliteConnection &connection) mutable -> Result {
            return connection.inTransaction(body);
        }));
    }
    // One statement on the write connection (its own implicit transaction).
    QCoro::Task<SqliteExecResult> execute(QString sql, SqliteParams params = {});
    // body(SqliteTransaction &) between BEGIN IMMEDIATE and COMMIT on the
    // write connection; the result is whatever the body returns.
    template <typename Body>
    QCoro::Task<std::invoke_result_t<Body &, SqliteTransaction &>> writeTransaction(Body body)
    {
        using Result = std::invoke_result_t<Body &, SqliteTransaction &>;
        return awaitJob(onWriter<Result>([body = std::move(body)](SqliteConnection &connection) mutable -> Result {
            return connection.inTransaction(body);
        }));
    }

    // body(SqliteConnection &) on the write connection, queued behind every
    // write called before it, for short reads of what the latest writes
    // touched: the writer's page cache already holds those pages, where a
    // reader would fetch them again from the write-ahead log. The body must
    // only read, and follows the rules of a transaction body.
    template <typename Body>
    QCoro::Task<std::invoke_result_t<Body &, SqliteConnection &>> readOnWriter(Body body)
    {
        using Result = std::invoke_result_t<Body &, SqliteConnection &>;
        return awaitJob(onWriter<Result>(std::move(body)));
    }

    // body(SqliteConnection &) on the write connection, queued behind every
    // write called before it, outside any transaction: for bodies that run
    // several transactions or savepoints of their own (the event store's
    // group write). It follows the rules of a transaction body and must leave
    // no transaction open.
    template <typename Body>
    QCoro::Task<std::invoke_result_t<Body &, SqliteConnection &>> withWriteConnection(Body body)
    {
        using Result = std::invoke_result_t<Body &, SqliteConnection &>;
        return awaitJob(onWriter<Result>(std::move(body)));
    }

    // Lets the queued statements finish, then closes every connection.
    // Calls made afterwards fail with StateError "The database is closed.".
    QCoro::Task<void> close();

private:
    SqliteDatabase(QString path, SqliteOptions options);

    // The one coroutine every call goes through. The public calls build the
    // job in plain functions: g++ 12 mishandles lambdas that capture a
    // coroutine's own parameters (they end up owned twice).
    template <typename T>
    static QCoro::Task<T> awaitJob(SqliteJobAwaiter<T> awaiter)
    {
        co_return co_await awaiter;
    }

    template <typename T, typename F>
    SqliteJobAwaiter<T> onWriter(F function)
    {
        return SqliteJobAwaiter<T>(_open ? _writer.get() : nullptr, _resumeContext.get(),
                                   SqliteJobAwaiter<T>::onConnection(std::move(function)));
    }
    template <typename T, typename F>
    SqliteJobAwaiter<T> onReader(F function)
    {
        return SqliteJobAwaiter<T>(_open ? leastBusyReader() : nullptr, _resumeContext.get(),
                                   SqliteJobAwaiter<T>::onConnection(std::move(function)));
    }
    SqliteWorker *leastBusyReader() const;
    QCoro::Task<void> shutDown();
    void shutDownNow();

    QString _path;
    SqliteOptions _options;
    bool _open = false;
    std::unique_ptr<QObject> _resumeContext;
    // Declared before the writer: the writer's commit hook uses it until the
    // writer's thread has ended.
    std::unique_ptr<SqliteCheckpointer> _checkpointer;
    std::unique_ptr<SqliteWorker> _writer;
    std::vector<std::unique_ptr<SqliteWorker>> _readers;
};
