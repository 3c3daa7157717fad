#pragma once

#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <functional>

// Turns the event loop until a condition holds, moving the virtual clock
// along about as fast as real time: the pages in Qt WebEngine and libmpv
// keep real time, the program's timers the virtual clock. The limit is one
// generous hang limit, never a speed check.
class RealTimePump {
public:
    explicit RealTimePump(VirtualClock &clock) : _clock(clock) {}

    bool until(const std::function<bool()> &done, int limitMs = 60'000)
    {
        // The clock follows from the first wait on, not from the set-up.
        if (!_sinceStart.isValid())
            _sinceStart.start();
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > limitMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            const std::chrono::milliseconds real(_sinceStart.elapsed());
            if (real > _advanced) {
                _clock.advance(real - _advanced);
                _advanced = real;
            }
        }
        return true;
    }

private:
    VirtualClock &_clock;
    QElapsedTimer _sinceStart;
    std::chrono::milliseconds _advanced{0};
};
