#pragma once

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <vector>

// A one-shot completion signal: complete() or fail() settles it once (later
// calls do nothing); wait() completes, or rethrows the failure, once it is
// settled. Copies share the same state, so the side that settles it and the
// side that waits can each hold one. Waiters resume on a later turn of the
// event loop, never inside complete() or fail(), so the settling code always
// finishes its own call first.
class Completion {
public:
    Completion();

    void complete() const;
    void fail(std::exception_ptr error) const;
    bool isSettled() const;
    bool isCompleted() const;

    QCoro::Task<void> wait() const;

private:
    struct State;
    class Awaiter;
    std::shared_ptr<State> _state;
};
