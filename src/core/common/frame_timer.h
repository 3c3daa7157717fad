#pragma once

#include <functional>
#include <memory>

class Clock;
class ScheduledTimer;

// Display frames for what animates. On the system clock the frames are the
// steps of Qt's animation timer, which also steps every animation of the
// views: whatever changes in them is painted in one frame, not in two at
// two phases. On any other clock (a virtual one in tests) a frame is a
// 16 ms tick of that clock.

// Calls back once a frame until the returned handle is destroyed or
// cancelled. The callback may destroy the handle.
std::unique_ptr<ScheduledTimer> startFrameTimer(Clock &clock, std::function<void()> callback);

// Calls back once, at the next frame; on a clock other than the system's,
// at the next turn of the event loop. Destroying the handle or cancelling it
// drops the call; the callback may destroy the handle.
std::unique_ptr<ScheduledTimer> callOnNextFrame(Clock &clock, std::function<void()> callback);
