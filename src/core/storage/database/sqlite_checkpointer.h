#pragma once

#include "core/storage/database/sqlite_connection.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

// Internal part of the access layer (SqliteDatabase): keeps the checkpoints
// of the write-ahead log off the commit path. SQLite's automatic checkpoint
// runs inside every commit that crosses its page threshold, with two
// fdatasyncs, and those commits were the slowest of the event road. Here the
// write connection's automatic checkpoint is off; its commit hook only
// counts the log's pages, and a thread of its own with its own connection
// runs passive checkpoints (which never block the writer or the readers):
//   - when the log reaches `walCheckpointPages`,
//   - when the writer has had nothing to do for `walIdleCheckpointDelayMs`
//     after writing.
// Each checkpoint also costs the commit that reuses the log an fdatasync,
// so checkpoints are rare while events flow: a steady stream is not idle.
// Should the log still reach `walPageLimit` pages (the checkpoints fall
// behind), the writer runs a passive checkpoint itself, so the log stays
// bounded. What a commit guarantees does not change (WAL, synchronous
// NORMAL): a checkpoint only copies committed pages into the file.
class SqliteCheckpointer {
public:
    SqliteCheckpointer(QString path, SqliteOptions options);
    ~SqliteCheckpointer();
    SqliteCheckpointer(const SqliteCheckpointer &) = delete;
    SqliteCheckpointer &operator=(const SqliteCheckpointer &) = delete;

    // On the writer thread, once its connection is open: replaces SQLite's
    // automatic checkpoint with the page count above.
    void attach(sqlite3 *writer);
    // On the writer thread, whenever its queue has run empty.
    void writerIdle();
    // Finishes a running checkpoint, closes the connection and ends the
    // thread. Later requests are ignored.
    void stop();

private:
    static int onCommit(void *self, sqlite3 *db, const char *databaseName, int pages);
    void request();
    void run();
    void checkpoint();

    QString _path;
    SqliteOptions _options;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _requested = false;
    bool _idle = false;
    bool _stopping = false;
    // Commits so far; the idle wait ends early when it moves.
    std::atomic<std::uint64_t> _commits = 0;
    // Touched on the writer thread only: a commit since the last request.
    bool _writtenSinceCheckpoint = false;
    std::unique_ptr<SqliteConnection> _connection;
    std::thread _thread;
};
