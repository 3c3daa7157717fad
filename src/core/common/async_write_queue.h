#pragma once

#include "core/common/clock.h"

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

// A serial queue of persistence writes. Actions run one at a time, in the
// order they were added, each starting once the previous one has finished;
// a failing action is reported to onError and the next one runs. Owners that
// keep state in memory change it first, synchronously, then add the write
// here; a failed write never rolls memory back.
//
// The first action added to an idle queue starts on the next turn of the
// event loop, never inside add(). Destroying the queue drops the actions
// that have not started (with a warning), so owners await idle() before they
// go away or close the database; an action already running finishes on its
// own, and its failure is then only logged.
//
// A queue whose actions each write the whole last state of one thing (a
// settings file, a row) can keep its failed write: after
// retryFailedWrites(), an action that fails while nothing newer is queued is
// run again every `interval` on the clock until it succeeds (a full disk that
// has room again), and once more by finish(). A newer action replaces it,
// since it writes a newer state. Only the first failure is reported; the
// retries' failures are not, so the status line is not filled while the
// disk stays full.
class AsyncWriteQueue {
public:
    static constexpr std::chrono::seconds settingsRetryInterval{5};

    using Action = std::function<QCoro::Task<void>()>;
    using ErrorHandler = std::function<void(const std::exception_ptr &error)>;

    explicit AsyncWriteQueue(ErrorHandler onError = {});
    ~AsyncWriteQueue();
    AsyncWriteQueue(const AsyncWriteQueue &) = delete;
    AsyncWriteQueue &operator=(const AsyncWriteQueue &) = delete;

    // Returns at once. The action (a coroutine factory) is called only when
    // its turn comes; it lives until its task has finished, so a lambda's
    // captures stay valid while the task is suspended.
    void add(Action action);

    // Completes when every action added before this call has finished,
    // successfully or not. Safe to await even if the queue is destroyed
    // meanwhile.
    QCoro::Task<void> idle();

    // Nothing queued and nothing running.
    bool isIdle() const;

    // Keeps a failed write and runs it again (see above). The clock must
    // outlive the queue.
    void retryFailedWrites(Clock &clock, Clock::Duration interval = settingsRetryInterval);
    // A failed write is kept, waiting for its next try.
    bool hasFailedWrite() const;
    // The owner wrote the kept failed write's state another way: it is not
    // tried again.
    void dropFailedWrite();
    // For a shutdown: runs a kept failed write once more now (what was last
    // changed is written if the disk has room by then), stops retrying, and
    // completes as idle() does.
    QCoro::Task<void> finish();

private:
    struct State;
    std::shared_ptr<State> _state;
};
