#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ScheduledTimer;

// Stores the music volume while the streamer moves the slider: the first
// value at once, then at most one value every 250 ms, and the last value
// when the run ends, so that a drag writes the settings a few times a second
// instead of on every pointer move. Values are rounded to hundredths and a
// value equal to the last stored one of the run is not stored again.
//
// A run ends when the drag ends (finish()), or at the close of a quiet
// window in which nothing newer was asked for while the run is not held (no
// drag goes on): a key, the wheel, a click or assistive technology sets a
// value without a drag. Then `ended` is told, so the slider shows the stored
// volume again, and the next value starts a new run (it is stored even when
// equal to the last one, which another control may have changed meanwhile).
class StreamMusicVolumeThrottle {
public:
    static constexpr std::chrono::milliseconds interval{250};

    // `held` says whether a drag still holds the run; `ended` is told when a
    // run ends by itself at the close of its quiet window.
    StreamMusicVolumeThrottle(Clock &clock, std::function<void(double)> store, std::function<bool()> held = {},
                              std::function<void()> ended = {});
    ~StreamMusicVolumeThrottle();

    void request(double volume);
    // The drag ended: the value not stored yet is stored now.
    void finish();
    // The value the slider should show while a run goes on, if any.
    std::optional<double> shownValue() const { return _pending; }
    bool isActive() const { return _timer != nullptr || _pending.has_value(); }

private:
    void flush();
    void windowClosed();

    Clock &_clock;
    std::function<void(double)> _store;
    std::function<bool()> _held;
    std::function<void()> _ended;
    std::unique_ptr<ScheduledTimer> _timer;
    std::optional<double> _pending;
    std::optional<double> _lastStored;
};
