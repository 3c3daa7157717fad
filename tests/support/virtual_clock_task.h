#pragma once

#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <chrono>

// Moves the virtual clock on in small steps, turning the event loop after
// each, until the task is done; false when it is still running after
// `steps` steps. For tasks that wait on the clock as well as on events.
inline bool finishOnVirtualClock(VirtualClock &clock, QCoro::Task<void> task,
                                 std::chrono::milliseconds step = std::chrono::milliseconds(20), int steps = 200)
{
    bool done = false;
    auto watcher = [](QCoro::Task<void> awaited, bool *flag) -> QCoro::Task<void> {
        co_await std::move(awaited);
        *flag = true;
    }(std::move(task), &done);
    for (int i = 0; i < steps && !done; ++i) {
        clock.advance(step);
        QCoreApplication::processEvents();
    }
    return done;
}
