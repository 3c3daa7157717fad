#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"
#include "features/music/domain/spotify_prototype_device.h"

#include <QList>
#include <QString>

#include <optional>

// The link status of the streamer's Spotify account with its devices.
struct SpotifyPrototypeStatus {
    bool linked = false;
    std::optional<QString> spotifyUserId;
    std::optional<QString> displayName;
    // The account's Spotify product as the service names it ("premium").
    std::optional<QString> product;
    std::optional<QString> avatarUrl;
    std::optional<UtcTime> linkedAt;
    QList<SpotifyPrototypeDevice> devices;
    // The service's explanation why no device can be used.
    std::optional<QString> deviceError;

    // Not linked, no devices, nothing else known.
    static SpotifyPrototypeStatus unlinked() { return {}; }

    // The first controllable device, if any.
    std::optional<SpotifyPrototypeDevice> firstControllableDevice() const;
    // The first active device, if any.
    std::optional<SpotifyPrototypeDevice> firstActiveDevice() const;

    // "linked" true only for JSON true; "linkedAt" an ISO-8601 text (else
    // none); "devices" keeps the objects of an array. Text fields take text or
    // null, another type throws FormatException.
    static SpotifyPrototypeStatus fromJson(const Json &json);
};
