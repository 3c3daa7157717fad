#pragma once

#include "core/common/json.h"

#include <QString>

#include <optional>

// A Spotify Connect device of the linked account, as the product API lists it.
struct SpotifyPrototypeDevice {
    std::optional<QString> id;
    QString name = QStringLiteral("Spotify device");
    std::optional<QString> type;
    bool active = false;
    // The device refuses remote commands.
    bool restricted = false;

    // Active, not restricted, with an id that is not blank: the product API
    // can start and pause playback on it.
    bool isControllable() const { return active && !restricted && !id.value_or(QString()).trimmed().isEmpty(); }
    // Not restricted and with an id: seeing it play means a device is there.
    bool isUsable() const { return !restricted && !id.value_or(QString()).trimmed().isEmpty(); }
    // The id for diagnostics, else the name.
    QString label() const { return id && !id->isEmpty() ? *id : name; }

    // "name" missing or blank gives "Spotify device"; the flags are true only
    // for JSON true; text fields take text or null, another type throws
    // FormatException. "volumePercent" is ignored.
    static SpotifyPrototypeDevice fromJson(const Json &json);
};
