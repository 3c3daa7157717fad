#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"

#include <QString>

#include <optional>

// One browser a moderator enrolled. Revoked when `revokedAt` is set.
struct ModeratorDevice {
    QString id;
    UtcTime createdAt;
    std::optional<QString> deviceName;
    std::optional<QString> ipAddress;
    std::optional<QString> userAgent;
    std::optional<QString> acceptLanguage;
    std::optional<QString> clientPlatform;
    std::optional<QString> timezone;
    std::optional<UtcTime> lastUsedAt;
    std::optional<UtcTime> revokedAt;

    bool isActive() const { return !revokedAt; }
    static ModeratorDevice fromJson(const Json &json);
};

// An invitation: the code a moderator's browser redeems before it expires.
struct ModeratorEnrollment {
    QString token;
    UtcTime expiresAt;

    static ModeratorEnrollment fromJson(const Json &json);
};
