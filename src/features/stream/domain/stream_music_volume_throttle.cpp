#include "features/stream/domain/stream_music_volume_throttle.h"

#include "core/common/clock.h"
#include "features/stream/domain/stream_music_queue_state.h"

StreamMusicVolumeThrottle::StreamMusicVolumeThrottle(Clock &clock, std::function<void(double)> store)
    : _clock(clock), _store(std::move(store))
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
        // A quiet window follows every store; values asked for meanwhile wait for its end.
        _timer = _clock.singleShot(interval, [this] {
            _timer.reset();
            flush();
        });
    }
}

void StreamMusicVolumeThrottle::finish()
{
    _timer.reset();
    if (_pending && _pending != _lastStored)
        _store(*_pending);
    _pending.reset();
    _lastStored.reset();
}
