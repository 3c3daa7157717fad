/*
 * Copies the write-ahead log back into the database on a thread of its own, to keep that work off
 * the commit path. The hook set by attach watches the log's size after each commit; it and
 * writerIdle set flags under _mutex and wake run(), which checkpoints over a separate connection.
 * The writer's connection keeps a raw pointer to this object, so it must not commit after the
 * object is gone.
 */
#include "core/storage/database/sqlite_checkpointer.h"

#include "core/common/lumora_exception.h"

#include <sqlite3.h>

#include <QDebug>

#include <pthread.h>

#include <chrono>

SqliteCheckpointer::SqliteCheckpointer(QString path, SqliteOptions options)
    : _path(std::move(path)), _options(std::move(options))
{
    _thread = std::thread([this] { run(); });
}

SqliteCheckpointer::~SqliteCheckpointer() { stop(); }

// SQLite's automatic checkpoint uses this same single hook, so registering here replaces it.
void SqliteCheckpointer::attach(sqlite3 *writer) { sqlite3_wal_hook(writer, &SqliteCheckpointer::onCommit, this); }

int SqliteCheckpointer::onCommit(void *self, sqlite3 *db, const char *databaseName, int pages)
{
    auto *checkpointer = static_cast<SqliteCheckpointer *>(self);
    ++checkpointer->_commits;
    checkpointer->_writtenSinceCheckpoint = true;
    // The larger limit is tested first. With limits of, say, 1000 and 4000 pages, a log of 1500
    // goes to the thread and one of 4000 is checkpointed here.
    if (pages >= checkpointer->_options.walPageLimit) {
        // The background falls behind: bound the log on the commit path.
        sqlite3_wal_checkpoint_v2(db, databaseName, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        checkpointer->_writtenSinceCheckpoint = false;
    } else if (pages >= checkpointer->_options.walCheckpointPages) {
        checkpointer->_writtenSinceCheckpoint = false;
        checkpointer->request();
    }
    return SQLITE_OK;
}

void SqliteCheckpointer::writerIdle()
{
    if (!_writtenSinceCheckpoint)
        return;
    {
        std::lock_guard lock(_mutex);
        // Returning here leaves _writtenSinceCheckpoint set, so a later idle moment can ask again.
        if (_stopping || _idle || _requested)
            return;
        _idle = true;
    }
    // A commit during the idle wait sets it again and cancels the wait.
    _writtenSinceCheckpoint = false;
    _wake.notify_one();
}

void SqliteCheckpointer::request()
{
    {
        std::lock_guard lock(_mutex);
        if (_stopping || _requested)
            return;
        _requested = true;
    }
    _wake.notify_one();
}

void SqliteCheckpointer::stop()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    // The test lets the destructor call stop() again after an explicit call.
    if (_thread.joinable())
        _thread.join();
}

void SqliteCheckpointer::run()
{
    pthread_setname_np(pthread_self(), "lumora-sql-ckpt");
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stopping || _requested || _idle; });
        if (_stopping)
            break;
        if (!_requested) {
            // Idle only when no commit comes for the whole delay.
            const std::uint64_t commits = _commits;
            // A commit does not wake this wait; the changed count shows at the latest when the
            // delay ends. A request cuts it short.
            _wake.wait_for(lock, std::chrono::milliseconds(_options.walIdleCheckpointDelayMs),
                           [&] { return _stopping || _requested || _commits != commits; });
            if (_stopping)
                break;
            if (!_requested && _commits != commits) {
                _idle = false; // the writer reports its next idle moment
                continue;
            }
        }
        // Cleared before unlocking, so a request made during the checkpoint leads to another
        // round.
        _requested = false;
        _idle = false;
        lock.unlock();
        checkpoint();
        lock.lock();
    }
    lock.unlock();
    _connection.reset();
}

void SqliteCheckpointer::checkpoint()
{
    try {
        // Opened on first use; after a failure it stays empty and the next checkpoint tries again.
        if (!_connection)
            _connection = std::make_unique<SqliteConnection>(_path, SqliteConnection::Mode::readWrite, _options);
        const int rc = sqlite3_wal_checkpoint_v2(_connection->handle(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                                 nullptr);
        // Busy means another checkpoint runs (the writer's bound): nothing lost.
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            qWarning().noquote() << "[SqliteCheckpointer] checkpoint failed:" << sqlite3_errstr(rc);
        if (_options.checkpointObserver)
            _options.checkpointObserver();
    } catch (const std::exception &error) {
        // The writer's close checkpoints what is left; the bound still holds.
        qWarning().noquote() << "[SqliteCheckpointer] no checkpoint connection:" << exceptionText(error);
    }
}
