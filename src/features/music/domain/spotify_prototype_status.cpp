/*
 * Reads the account's link status with its device list and picks devices from it. The list keeps
 * the order of the JSON array, and both searches return the first match in that order, as a copy.
 */
#include "features/music/domain/spotify_prototype_status.h"

#include "features/music/domain/music_json_fields.h"

std::optional<SpotifyPrototypeDevice> SpotifyPrototypeStatus::firstControllableDevice() const
{
    for (const SpotifyPrototypeDevice &device : devices) {
        if (device.isControllable())
            return device;
    }
    return std::nullopt;
}

// Looks at the active flag alone, so unlike firstControllableDevice() it can return a restricted
// device or one without an id.
std::optional<SpotifyPrototypeDevice> SpotifyPrototypeStatus::firstActiveDevice() const
{
    for (const SpotifyPrototypeDevice &device : devices) {
        if (device.active)
            return device;
    }
    return std::nullopt;
}

SpotifyPrototypeStatus SpotifyPrototypeStatus::fromJson(const Json &json)
{
    using MusicJsonFields::strictText;
    SpotifyPrototypeStatus status;
    status.linked = MusicJsonFields::isExactlyTrue(json, "linked");
    status.spotifyUserId = strictText(json, "spotifyUserId");
    status.displayName = strictText(json, "displayName");
    status.product = strictText(json, "product");
    status.avatarUrl = strictText(json, "avatarUrl");
    status.linkedAt = MusicJsonFields::strictTime(json, "linkedAt");
    const auto devices = json.find("devices");
    // Anything but an array leaves the list empty, and elements that are not objects are skipped.
    // An object with a mistyped text field still throws and ends the whole read.
    if (devices != json.end() && devices->is_array()) {
        for (const Json &device : *devices) {
            if (device.is_object())
                status.devices.append(SpotifyPrototypeDevice::fromJson(device));
        }
    }
    status.deviceError = strictText(json, "deviceError");
    return status;
}
