/*
 * Reads the answer to a play request, refusing it unless both nested objects are there.
 */
#include "features/music/domain/spotify_prototype_play_result.h"

#include "core/common/lumora_exception.h"

SpotifyPrototypePlayResult SpotifyPrototypePlayResult::fromJson(const Json &json)
{
    const auto track = json.find("track");
    const auto device = json.find("device");
    // The end() tests must precede is_object(), since an end iterator may not be dereferenced.
    if (track == json.end() || !track->is_object() || device == json.end() || !device->is_object())
        throw FormatException(QStringLiteral("Invalid Spotify play response."));
    return SpotifyPrototypePlayResult{SpotifyPrototypeTrack::fromJson(*track), SpotifyPrototypeDevice::fromJson(*device)};
}
