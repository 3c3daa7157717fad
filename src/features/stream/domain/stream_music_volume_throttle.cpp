#include "features/stream/domain/stream_music_volume_throttle.h"

#include "core/common/clock.h"
#include "features/stream/domain/stream_music_queue_state.h"

StreamMusicVolumeThrottle::StreamMusicVolumeThrottle(Clock &clock, std::function<void(double)> store,
                                                     std::function<bool()> held, std::function<void()> ended)
    : _clock(clock), _store(std::move(store)), _held(std::move(held)), _ended(std::move(ended))
{
}

StreamMusicVolumeThrottle::~StreamMusicVolumeThrottle() = default;

void StreamMusicVolumeThrottle::request(double volume)
{
    _pending = streamMusicSliderVolume(volume);
    if (_timer)
        return;
    flush();
}

void StreamMusicVolumeThrottle::flush()
{
    if (_pending && _pending != _lastStored) {
        _lastStored = _pending;
        _store(*_pending);
    }
    // A quiet window follows every store; values asked for meanwhile wait
    // for its end.
    _timer = _clock.singleShot(interval, [this] { windowClosed(); });
}

void StreamMusicVolumeThrottle::windowClosed()
{
    _timer.reset();
    if (_pending != _lastStored) {
        flush();
        return;
    }
    // Nothing newer: the run ends unless a drag still holds it (its pointer
    // resting on the slider), which its finish() ends.
    if (_held && _held())
        return;
    _pending.reset();
    _lastStored.reset();
    if (_ended)
        _ended();
}

void StreamMusicVolumeThrottle::finish()
{
    _timer.reset();
    if (_pending && _pending != _lastStored)
        _store(*_pending);
    _pending.reset();
    _lastStored.reset();
}
