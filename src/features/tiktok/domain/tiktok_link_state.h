#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"

#include <QString>
#include <QStringList>

#include <optional>

// The TikTok link of the signed-in account as the product API reports it.
class TikTokLinkState {
public:
    // The empty state: not linked, nothing known.
    TikTokLinkState() = default;
    TikTokLinkState(bool linked, std::optional<QString> tiktokOpenId, std::optional<QString> username,
                    std::optional<QString> displayName, std::optional<QString> avatarUrl, QStringList scopes,
                    bool reauthorizationRequired, std::optional<UtcTime> tokenExpiresAt = std::nullopt,
                    std::optional<UtcTime> refreshTokenExpiresAt = std::nullopt,
                    std::optional<UtcTime> linkedAt = std::nullopt, std::optional<UtcTime> updatedAt = std::nullopt);

    // Reads the status answer. "linked" and "reauthorizationRequired" count
    // only as JSON true; the texts must be text or absent (another type
    // throws TypeError); times are read leniently (unparsable is absent).
    static TikTokLinkState fromJson(const Json &object);

    bool linked() const { return _linked; }
    const std::optional<QString> &tiktokOpenId() const { return _tiktokOpenId; }
    const std::optional<QString> &username() const { return _username; }
    const std::optional<QString> &displayName() const { return _displayName; }
    const std::optional<QString> &avatarUrl() const { return _avatarUrl; }
    const QStringList &scopes() const { return _scopes; }
    bool reauthorizationRequired() const { return _reauthorizationRequired; }
    const std::optional<UtcTime> &tokenExpiresAt() const { return _tokenExpiresAt; }
    const std::optional<UtcTime> &refreshTokenExpiresAt() const { return _refreshTokenExpiresAt; }
    const std::optional<UtcTime> &linkedAt() const { return _linkedAt; }
    const std::optional<UtcTime> &updatedAt() const { return _updatedAt; }

    // The trimmed display name, else "@" and the trimmed username, else nothing.
    std::optional<QString> bestName() const;

private:
    bool _linked = false;
    std::optional<QString> _tiktokOpenId;
    std::optional<QString> _username;
    std::optional<QString> _displayName;
    std::optional<QString> _avatarUrl;
    QStringList _scopes;
    bool _reauthorizationRequired = false;
    std::optional<UtcTime> _tokenExpiresAt;
    std::optional<UtcTime> _refreshTokenExpiresAt;
    std::optional<UtcTime> _linkedAt;
    std::optional<UtcTime> _updatedAt;
};
