#pragma once

#include <functional>
#include <memory>

class Clock;
class ScheduledTimer;

// Calls back once, at the next display frame: on the system clock at the
// next step of Qt's animation timer, which steps every animation of the
// views, so what the callback changes is painted in the frame of whatever
// animates rather than in a frame of its own; on any other clock (a virtual
// one in tests) at the next turn of the event loop. Destroying the handle or
// cancelling it drops the call; the callback may destroy the handle.
std::unique_ptr<ScheduledTimer> callOnNextFrame(Clock &clock, std::function<void()> callback);
