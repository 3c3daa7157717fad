#pragma once

#include <QCoreApplication>

#include <coroutine>

// An awaiter that resumes the coroutine in a later turn of the event loop,
// as an answer from storage or a peer would (keep it in a named local).
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};
