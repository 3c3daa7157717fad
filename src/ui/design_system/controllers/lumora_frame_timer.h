#pragma once

#include <functional>
#include <memory>

class Clock;
class ScheduledTimer;

// Calls back once a display frame until the returned handle is destroyed or
// cancelled. On the system clock the frames are those of Qt's animation
// timer, which also steps the kit's tweens: a list that animates while a
// badge fades in then repaints once a frame, not twice at two phases. On
// any other clock (a virtual one in tests) it is a 16 ms periodic timer.
// The callback may destroy the handle.
std::unique_ptr<ScheduledTimer> startLumoraFrameTimer(Clock &clock, std::function<void()> callback);
