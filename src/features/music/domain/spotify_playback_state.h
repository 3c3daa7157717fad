#pragma once

#include "core/common/json.h"
#include "features/music/domain/spotify_prototype_device.h"
#include "features/music/domain/spotify_prototype_track.h"

#include <optional>

// The current playback of the streamer's Spotify account.
struct SpotifyPlaybackState {
    bool active = false;
    bool playing = false;
    std::optional<qint64> progressMs;
    std::optional<SpotifyPrototypeTrack> track;
    std::optional<SpotifyPrototypeDevice> device;

    // The flags true only for JSON true; "progressMs" a number rounded to an
    // integer (else none); "track" and "device" objects (else none).
    static SpotifyPlaybackState fromJson(const Json &json);
};
