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

    struct Entry {
        Action action;
        // A kept failed write run again: its failure is not reported again.
        bool retry = false;
    };

    ErrorHandler onError;
    std::deque<Entry> pending;
    std::vector<Waiter> waiters;
    quint64 added = 0;
    quint64 finished = 0;
    bool draining = false;
    bool closed = false;
    // Retrying failed writes: the clock, the interval, the kept write and
    // the timer of its next try.
    Clock *retryClock = nullptr;
    Clock::Duration retryInterval{};
    Action failed;
    std::unique_ptr<ScheduledTimer> retryTimer;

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

    static void startDrain(const std::shared_ptr<State> &state)
    {
        if (state->draining)
            return;
        state->draining = true;
        QTimer::singleShot(0, [state] { State::drain(state); });
    }

    static void push(const std::shared_ptr<State> &state, Action action, bool retry)
    {
        state->pending.push_back({std::move(action), retry});
        ++state->added;
        startDrain(state);
    }

    // Runs the kept failed write (if any) as the next action.
    static void retryNow(const std::shared_ptr<State> &state)
    {
        state->retryTimer.reset();
        if (!state->failed || state->closed)
            return;
        Action action = std::move(state->failed);
        state->failed = nullptr;
        push(state, std::move(action), true);
    }

    static void keepFailed(const std::shared_ptr<State> &state, Action action)
    {
        // A newer write is queued: it writes a newer state.
        if (!state->retryClock || state->closed || !state->pending.empty())
            return;
        state->failed = std::move(action);
        const std::weak_ptr<State> weak = state;
        state->retryTimer = state->retryClock->singleShot(state->retryInterval, [weak] {
            if (const std::shared_ptr<State> alive = weak.lock())
                retryNow(alive);
        });
    }

    static QCoro::Task<void> drain(std::shared_ptr<State> state)
    {
        while (!state->pending.empty()) {
            Entry entry = std::move(state->pending.front());
            state->pending.pop_front();
            std::exception_ptr error;
            try {
                co_await entry.action();
            } catch (...) {
                error = std::current_exception();
            }
            if (error) {
                if (state->closed)
                    qWarning("[AsyncWriteQueue] a write failed after its queue was closed: %s",
                             qPrintable(exceptionText(error)));
                else if (state->onError && !entry.retry)
                    state->onError(error);
                keepFailed(state, std::move(entry.action));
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
    _state->retryTimer.reset();
    if (_state->failed) {
        qWarning("[AsyncWriteQueue] destroyed with a failed write not written again; it is dropped");
        _state->failed = nullptr;
    }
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
    // The new write replaces a kept failed one.
    _state->retryTimer.reset();
    _state->failed = nullptr;
    State::push(_state, std::move(action), false);
}

QCoro::Task<void> AsyncWriteQueue::idle()
{
    // Only the shared state is used from here on, never `this`.
    State::IdleAwaiter awaiter{_state, _state->added};
    co_await awaiter;
}

bool AsyncWriteQueue::isIdle() const { return _state->finished >= _state->added; }

void AsyncWriteQueue::retryFailedWrites(Clock &clock, Clock::Duration interval)
{
    _state->retryClock = &clock;
    _state->retryInterval = interval;
}

bool AsyncWriteQueue::hasFailedWrite() const { return static_cast<bool>(_state->failed); }

void AsyncWriteQueue::dropFailedWrite()
{
    _state->retryTimer.reset();
    _state->failed = nullptr;
}

QCoro::Task<void> AsyncWriteQueue::finish()
{
    const std::shared_ptr<State> state = _state;
    State::retryNow(state);
    // A write that fails from here on is not kept: what it writes into may
    // be closed after this.
    state->retryClock = nullptr;
    State::IdleAwaiter awaiter{state, state->added};
    co_await awaiter;
}
