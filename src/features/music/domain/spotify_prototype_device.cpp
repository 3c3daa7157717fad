/*
 * Reads one Spotify Connect device from JSON, on which the header's isControllable() and
 * isUsable() then decide.
 */
#include "features/music/domain/spotify_prototype_device.h"

#include "features/music/domain/music_json_fields.h"

SpotifyPrototypeDevice SpotifyPrototypeDevice::fromJson(const Json &json)
{
    using MusicJsonFields::strictText;
    SpotifyPrototypeDevice device;
    device.id = strictText(json, "id");
    // Trimming serves only the blank test: "  " keeps the default name, while " Desk " is stored
    // with its spaces.
    if (const std::optional<QString> name = strictText(json, "name"); name && !name->trimmed().isEmpty())
        device.name = *name;
    device.type = strictText(json, "type");
    device.active = MusicJsonFields::isExactlyTrue(json, "active");
    device.restricted = MusicJsonFields::isExactlyTrue(json, "restricted");
    return device;
}
