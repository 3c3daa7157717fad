#include "core/common/async_write_queue.h"

#include "core/common/lumora_exception.h"

#include <QTimer>

#include <coroutine>
#include <deque>
#include <utility>
#include <vector>

struct AsyncWriteQueue::State {
    struct Waiter {
        quint64 target = 0;
        std::coroutine_handle<> handle;
    };

    ErrorHandler onError;
    std::deque<Action> pending;
    std::vector<Waiter> waiters;
    quint64 added = 0;
    quint64 finished = 0;
    bool draining = false;
    bool closed = false;

    // Resumes, in the order they started waiting, the waiters whose actions
    // have all finished. A resumed waiter may add, wait or destroy the queue.
    static void resumeDue(const std::shared_ptr<State> &state)
    {
        std::vector<std::coroutine_handle<>> due;
        auto &waiters = state->waiters;
        for (auto it = waiters.begin(); it != waiters.end();) {
            if (it->target <= state->finished) {
                due.push_back(it->handle);
                it = waiters.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto handle : due)
            handle.resume();
    }

    struct IdleAwaiter {
        std::shared_ptr<State> state;
        quint64 target = 0;

        bool await_ready() const noexcept { return state->finished >= target; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back({target, handle}); }
        void await_resume() const noexcept {}
    };

    static QCoro::Task<void> drain(std::shared_ptr<State> state)
    {
        while (!state->pending.empty()) {
            Action action = std::move(state->pending.front());
            state->pending.pop_front();
            try {
                co_await action();
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                if (state->closed)
                    qWarning("[AsyncWriteQueue] a write failed after its queue was closed: %s",
                             qPrintable(exceptionText(error)));
                else if (state->onError)
                    state->onError(error);
            }
            ++state->finished;
            resumeDue(state);
        }
        state->draining = false;
        resumeDue(state);
    }
};

AsyncWriteQueue::AsyncWriteQueue(ErrorHandler onError) : _state(std::make_shared<State>())
{
    _state->onError = std::move(onError);
}

AsyncWriteQueue::~AsyncWriteQueue()
{
    // onError is kept (it may be running right now) but no longer called.
    _state->closed = true;
    const auto dropped = static_cast<quint64>(_state->pending.size());
    if (dropped > 0) {
        qWarning("[AsyncWriteQueue] destroyed with %llu write(s) not started; they are dropped",
                 static_cast<unsigned long long>(dropped));
        _state->pending.clear();
        // Dropped actions count as finished so that idle() waiters resume; the
        // running (or scheduled) drain resumes them.
        _state->finished += dropped;
    }
}

void AsyncWriteQueue::add(Action action)
{
    _state->pending.push_back(std::move(action));
    ++_state->added;
    if (_state->draining)
        return;
    _state->draining = true;
    QTimer::singleShot(0, [state = _state] { State::drain(state); });
}

QCoro::Task<void> AsyncWriteQueue::idle()
{
    // Only the shared state is used from here on, never `this`.
    State::IdleAwaiter awaiter{_state, _state->added};
    co_await awaiter;
}

bool AsyncWriteQueue::isIdle() const { return _state->finished >= _state->added; }
