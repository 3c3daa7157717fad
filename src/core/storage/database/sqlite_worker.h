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

// Awaits one job on a worker from a coroutine on the event loop: the job runs
// on the worker thread, then the coroutine resumes on the thread of
// `resumeContext` (the loop that owns the database) with the job's result or
// its exception.
template <typename T>
class SqliteJobAwaiter {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State {
        std::optional<Value> value;
        std::exception_ptr error;
        std::coroutine_handle<> handle;
    };

public:
    // Gets the worker's connection slot (empty before open and after close).
    using Function = std::function<T(std::unique_ptr<SqliteConnection> &)>;

    SqliteJobAwaiter(SqliteWorker *worker, QObject *resumeContext, Function function)
        : _worker(worker), _resumeContext(resumeContext), _function(std::move(function)),
          _state(std::make_shared<State>())
    {
    }

    bool await_ready() const noexcept { return _worker == nullptr; }

    bool await_suspend(std::coroutine_handle<> handle)
    {
        Q_ASSERT(QThread::currentThread() == _resumeContext->thread());
        _state->handle = handle;
        const bool posted = _worker->post(
            [state = _state, function = std::move(_function),
             context = _resumeContext](std::unique_ptr<SqliteConnection> &connection) mutable {
                try {
                    if constexpr (std::is_void_v<T>) {
                        function(connection);
                        state->value.emplace();
                    } else {
                        state->value.emplace(function(connection));
                    }
                } catch (...) {
                    state->error = std::current_exception();
                }
                // The closure owns the function's captures: drop them on this
                // thread, before the coroutine can run again on its own.
                function = nullptr;
                QMetaObject::invokeMethod(
                    context, [state] { state->handle.resume(); }, Qt::QueuedConnection);
            });
        return posted; // not posted: resume at once and report the closed database
    }

    T await_resume()
    {
        if (_worker == nullptr || (!_state->value && !_state->error))
            throw StateError(QStringLiteral("The database is closed."));
        if (_state->error)
            std::rethrow_exception(_state->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*_state->value);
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
    SqliteWorker *_worker;
    QObject *_resumeContext;
    Function _function;
    std::shared_ptr<State> _state;
};
