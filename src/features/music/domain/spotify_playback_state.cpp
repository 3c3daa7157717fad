/*
 * Reads a playback snapshot tolerantly: a missing or mistyped top-level field leaves its default,
 * while nested track and device objects go through their own fromJson(), whose exceptions pass
 * through.
 */
#include "features/music/domain/spotify_playback_state.h"

#include "core/common/json_number.h"
#include "features/music/domain/music_json_fields.h"

#include <cmath>
#include <limits>

SpotifyPlaybackState SpotifyPlaybackState::fromJson(const Json &json)
{
    SpotifyPlaybackState state;
    state.active = MusicJsonFields::isExactlyTrue(json, "active");
    state.playing = MusicJsonFields::isExactlyTrue(json, "playing");
    const auto progress = json.find("progressMs");
    // The type test comes first because get<double>() throws on text or null. Halves round away
    // from zero, so 1500.5 becomes 1501; a value outside qint64 leaves no progress.
    if (progress != json.end() && progress->is_number()) {
        state.progressMs = checkedInteger(std::round(progress->get<double>()), std::numeric_limits<qint64>::min(),
                                          std::numeric_limits<qint64>::max(), OutOfRange::refuse);
    }
    if (const auto track = json.find("track"); track != json.end() && track->is_object())
        state.track = SpotifyPrototypeTrack::fromJson(*track);
    if (const auto device = json.find("device"); device != json.end() && device->is_object())
        state.device = SpotifyPrototypeDevice::fromJson(*device);
    return state;
}
