#pragma once

#include "core/common/json.h"

#include <QString>

#include <optional>

// A viewer's Twitch profile (GET "platforms/twitch/users/<id>"); only the
// avatar is used.
struct TwitchUserProfile {
    std::optional<QString> id;
    std::optional<QString> login;
    std::optional<QString> displayName;
    std::optional<QString> avatarUrl;

    // A non-text value under one of the keys throws TypeError.
    static TwitchUserProfile fromJson(const Json &json);
};

// One chat badge image of the channel's badge catalog.
struct TwitchBadgeArtwork {
    QString setId;
    QString versionId;
    QString imageUrl;
};
