#pragma once

#include "core/common/lumora_exception.h"
#include "core/storage/database/sqlite_connection.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

// Internal part of the access layer (SqliteDatabase): a thread that owns one
// connection and runs the jobs given to it, one after the other, in order.
class SqliteWorker {
public:
    // The slot holds the worker's connection; the open job fills it and the
    // close job empties it. Jobs run on the worker thread only.
    using Job = std::function<void(std::unique_ptr<SqliteConnection> &connection)>;

    // `onIdle` runs on the worker thread each time its queue has run empty.
    explicit SqliteWorker(QByteArray threadName, std::function<void()> onIdle = {});
    // Runs the jobs already queued, then ends the thread.
    ~SqliteWorker();
    SqliteWorker(const SqliteWorker &) = delete;
    SqliteWorker &operator=(const SqliteWorker &) = delete;

    // Queues a job; false once the worker has stopped accepting jobs.
    bool post(Job job);
    // Jobs queued or running.
    int load() const;
    // Refuses further jobs, runs the queued ones and joins the thread.
    void stop();

private:
    void run();

    QByteArray _threadName;
    std::function<void()> _onIdle;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    int _running = 0;
    bool _stopping = false;
    std::unique_ptr<SqliteConnection> _connection;
    std::thread _thread;
};

// The part of awaiting a job that does not depend on its result type,
// compiled once in sqlite_worker.cpp rather than in every repository for
// every result type: posting, catching, resuming on the event loop.
class SqliteJobAwaiterBase {
public:
    bool await_ready() const noexcept { return _worker == nullptr; }
    // Posts the job; false (resume at once) when the worker refused it.
    bool await_suspend(std::coroutine_handle<> handle);

protected:
    // Runs on the worker thread: computes the result and stores it.
    using Run = std::function<void(std::unique_ptr<SqliteConnection> &)>;

    SqliteJobAwaiterBase(SqliteWorker *worker, QObject *resumeContext);
    void setRun(Run run) { _run = std::move(run); }
    // Returns when the job stored its result; throws the job's exception,
    // or StateError "The database is closed." when it never ran.
    void throwUnlessDone() const;

private:
    struct Completion {
        bool done = false;
        std::exception_ptr error;
        std::coroutine_handle<> handle;
    };

    SqliteWorker *_worker;
    QObject *_resumeContext;
    Run _run;
    std::shared_ptr<Completion> _completion;
};

// Awaits one job on a worker from a coroutine on the event loop: the job runs
// on the worker thread, then the coroutine resumes on the thread of
// `resumeContext` (the loop that owns the database) with the job's result or
// its exception.
template <typename T>
class SqliteJobAwaiter : public SqliteJobAwaiterBase {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

public:
    // Gets the worker's connection slot (empty before open and after close).
    using Function = std::function<T(std::unique_ptr<SqliteConnection> &)>;

    SqliteJobAwaiter(SqliteWorker *worker, QObject *resumeContext, Function function)
        : SqliteJobAwaiterBase(worker, resumeContext), _value(std::make_shared<std::optional<Value>>())
    {
        setRun([value = _value, function = std::move(function)](std::unique_ptr<SqliteConnection> &connection) {
            if constexpr (std::is_void_v<T>) {
                function(connection);
                value->emplace();
            } else {
                value->emplace(function(connection));
            }
        });
    }

    T await_resume()
    {
        throwUnlessDone();
        if constexpr (!std::is_void_v<T>)
            return std::move(**_value);
    }

    // A Function that runs f on the open connection, or throws StateError
    // "The database is closed." when the slot is empty.
    template <typename F>
    static Function onConnection(F f)
    {
        return [f = std::move(f)](std::unique_ptr<SqliteConnection> &connection) mutable -> T {
            if (!connection)
                throw StateError(QStringLiteral("The database is closed."));
            return f(*connection);
        };
    }

private:
    // Written on the worker thread before the coroutine is resumed, read after.
    std::shared_ptr<std::optional<Value>> _value;
};
