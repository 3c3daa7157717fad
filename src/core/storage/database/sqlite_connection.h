#pragma once

#include "core/storage/database/sqlite_value.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// How the access layer opens and runs its connections. The defaults are the
// production settings; tests shorten the busy timeout so a held lock fails
// in milliseconds instead of 30 seconds.
struct SqliteOptions {
    // PRAGMA busy_timeout of every connection.
    int busyTimeoutMs = 30000;
    // Attempts of each connection setting that fails because the file is busy.
    int settingAttempts = 30;
    // Read-only connections of the read pool.
    int readConnectionCount = 5;
    // Prepared statements kept per connection (least recently used go first).
    int statementCacheSize = 64;
    // Called on the connection's worker thread before each execution of a
    // statement, with its SQL text. For diagnostics and tests; must be thread-safe.
    std::function<void(const QString &sql)> statementObserver;
    // Checkpoints of the write-ahead log (see SqliteCheckpointer): in the
    // background from this many pages in the log, or once no commit came for
    // the idle delay; on the commit path only from the limit. Each background
    // checkpoint costs the commit that reuses the log an fdatasync, so they
    // must not come often; yet the checkpoint's own fdatasync of the log
    // holds up the writer's appends to it for as long as it flushes, and
    // that grows faster than the log (measured at 200 events/s: about 3 ms
    // at 2000 pages, up to 50 ms at 4000).
    int walCheckpointPages = 2000;
    int walIdleCheckpointDelayMs = 1000;
    int walPageLimit = 16000;
    // Called on the checkpoint thread after each background checkpoint. For
    // tests; must be thread-safe.
    std::function<void()> checkpointObserver;
};

// A statement that a hot path runs again and again, kept by handle: each
// connection prepares it once, on first use, and keeps it (never evicted)
// until it closes, so running it costs no lookup by text. Declare it once,
// as a static constant.
class SqliteStatement {
public:
    explicit SqliteStatement(QString sql);
    const QString &sql() const { return _sql; }
    int handle() const { return _handle; }

private:
    QString _sql;
    int _handle;
};

// One SQLite connection. Not thread-safe: it is owned and used by exactly
// one worker thread of the access layer. Every statement is prepared once,
// kept in a small cache keyed by its text and run with bound parameters.
class SqliteConnection {
public:
    enum class Mode { readWrite, readOnly };

    // Opens the file (read-write creates it when missing) and runs the
    // connection settings: busy_timeout; journal_mode = WAL and
    // journal_size_limit on the read-write connection; synchronous = NORMAL.
    // A setting that fails because the file is busy is retried; any other
    // failure closes the connection and throws SqliteException.
    SqliteConnection(const QString &path, Mode mode, const SqliteOptions &options);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    Mode mode() const { return _mode; }

    // One statement (trailing text other than blanks, comments and ";" is
    // refused); all rows of a query.
    SqliteRows select(const QString &sql, const SqliteParams &params = {});
    // One statement; its rows, if any, are discarded.
    SqliteExecResult execute(const QString &sql, const SqliteParams &params = {});
    // The same for a statement kept by handle.
    SqliteRows select(const SqliteStatement &statement, const SqliteParams &params = {});
    SqliteExecResult execute(const SqliteStatement &statement, const SqliteParams &params = {});
    // The same statement once per parameter list.
    void executeBatch(const QString &sql, const QList<SqliteParams> &rows);
    // Several statements without parameters, run in order, not cached.
    void executeScript(const QString &sql);

    // Runs body(*this) between BEGIN IMMEDIATE (BEGIN on a read-only
    // connection: one consistent snapshot) and COMMIT; rolls back and
    // rethrows when the body or the commit throws.
    template <typename Body>
    std::invoke_result_t<Body &, SqliteConnection &> inTransaction(Body &&body)
    {
        begin();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Body &, SqliteConnection &>>) {
                body(*this);
                commit();
            } else {
                auto result = body(*this);
                commit();
                return result;
            }
        } catch (...) {
            rollbackQuietly();
            throw;
        }
    }

    bool inTransaction() const;
    sqlite3 *handle() const { return _db; }

private:
    struct CachedStatement {
        sqlite3_stmt *stmt = nullptr;
        std::uint64_t lastUse = 0;
    };

    void configure(const SqliteOptions &options);
    void runSetting(const QString &sql, int attempts, QString *firstValue = nullptr);
    sqlite3_stmt *prepareCached(const QString &sql);
    sqlite3_stmt *preparedByHandle(const SqliteStatement &statement);
    SqliteRows selectWith(sqlite3_stmt *stmt, const QString &sql, const SqliteParams &params);
    SqliteExecResult executeWith(sqlite3_stmt *stmt, const QString &sql, const SqliteParams &params);
    sqlite3_stmt *prepare(const char *utf8, int bytes, const QString &sql, bool persistent, const char **tail);
    void bind(sqlite3_stmt *stmt, const SqliteParams &params, const QString &sql, QList<QByteArray> &keepAlive);
    void observe(const QString &sql) const;
    [[noreturn]] void fail(const QString &sql) const;
    void begin();
    void commit();
    void rollbackQuietly();
    void closeHandle();

    sqlite3 *_db = nullptr;
    Mode _mode;
    int _cacheSize;
    std::uint64_t _useCounter = 0;
    QHash<QString, CachedStatement> _cache;
    std::vector<sqlite3_stmt *> _byHandle; // index: SqliteStatement::handle()
    std::function<void(const QString &)> _observer;
};

// What a write transaction's body gets: the write connection, on the
// writer thread, inside BEGIN IMMEDIATE ... COMMIT.
using SqliteTransaction = SqliteConnection;
