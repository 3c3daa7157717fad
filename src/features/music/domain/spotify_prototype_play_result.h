#pragma once

#include "core/common/json.h"
#include "features/music/domain/spotify_prototype_device.h"
#include "features/music/domain/spotify_prototype_track.h"

// What a test play found and where it started playing.
struct SpotifyPrototypePlayResult {
    SpotifyPrototypeTrack track;
    SpotifyPrototypeDevice device;

    // "track" and "device" must be objects, else FormatException
    // "Invalid Spotify play response.".
    static SpotifyPrototypePlayResult fromJson(const Json &json);
};
