/*
 * Runs queued jobs one at a time on a dedicated thread. post() appends under the mutex and wakes
 * run(), which takes a job out and executes it with the mutex released, so callers of post() and
 * load() need not wait for a job to end. stop() sets the flag, lets the queue drain and joins.
 */
#include "core/storage/database/sqlite_worker.h"

#include <pthread.h>

SqliteWorker::SqliteWorker(QByteArray threadName, std::function<void()> onIdle)
    : _threadName(std::move(threadName)), _onIdle(std::move(onIdle))
{
    // Started in the body, when the mutex, queue and flags that run() reads are already built.
    _thread = std::thread([this] { run(); });
}

SqliteWorker::~SqliteWorker() { stop(); }

bool SqliteWorker::post(Job job)
{
    {
        std::lock_guard lock(_mutex);
        if (_stopping)
            return false;
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
    return true;
}

int SqliteWorker::load() const
{
    std::lock_guard lock(_mutex);
    return static_cast<int>(_jobs.size()) + _running;
}

void SqliteWorker::stop()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    if (_thread.joinable())
        _thread.join();
}

void SqliteWorker::run()
{
    // Linux accepts at most 15 bytes plus the terminator and rejects a longer name.
    pthread_setname_np(pthread_self(), _threadName.left(15).constData());
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _running = 0;
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            if (_jobs.empty())
                break; // stopping, and every queued job has run
            job = std::move(_jobs.front());
            _jobs.pop_front();
            _running = 1;
        }
        // A job must catch its own exceptions, as SqliteJobAwaiter does: one that escapes the
        // thread function ends the process.
        job(_connection);
        if (_onIdle) {
            bool idle = false;
            {
                std::lock_guard lock(_mutex);
                idle = _jobs.empty();
            }
            if (idle && _connection)
                _onIdle();
        }
    }
    // Stopped without a close job (the owner was destroyed while open).
    _connection.reset();
}
