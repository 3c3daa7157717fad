#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ScheduledTimer;

// Stores the music volume while the streamer drags the slider: the first
// value at once, then at most one value every 250 ms, and the last value
// when the drag ends, so that a drag writes the settings a few times a
// second instead of on every pointer move. Values are rounded to hundredths
// and a value equal to the last stored one is not stored again.
class StreamMusicVolumeThrottle {
public:
    static constexpr std::chrono::milliseconds interval{250};

    StreamMusicVolumeThrottle(Clock &clock, std::function<void(double)> store);
    ~StreamMusicVolumeThrottle();

    void request(double volume);
    // The drag ended: the value not stored yet is stored now.
    void finish();
    // The value the slider should show while a drag runs, if any.
    std::optional<double> shownValue() const { return _pending; }
    bool isActive() const { return _timer != nullptr || _pending.has_value(); }

private:
    void flush();

    Clock &_clock;
    std::function<void(double)> _store;
    std::unique_ptr<ScheduledTimer> _timer;
    std::optional<double> _pending;
    std::optional<double> _lastStored;
};
