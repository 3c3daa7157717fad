#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"

#include <QString>
#include <QStringList>

#include <optional>

// The streamer's Twitch account link as the product API reports it
// (GET "platforms/twitch/status").
class TwitchLinkState {
public:
    // The default state: not linked, nothing known.
    TwitchLinkState() = default;
    TwitchLinkState(bool linked, std::optional<QString> twitchUserId, std::optional<QString> login,
                    std::optional<QString> displayName, std::optional<QString> avatarUrl, QStringList scopes,
                    bool reauthorizationRequired, bool scopeUpgradeAvailable, std::optional<UtcTime> linkedAt,
                    std::optional<UtcTime> updatedAt);

    // A value of another type under a text key throws TypeError; JSON null
    // reads as absent.
    static TwitchLinkState fromJson(const Json &json);

    bool linked() const { return _linked; }
    const std::optional<QString> &twitchUserId() const { return _twitchUserId; }
    const std::optional<QString> &login() const { return _login; }
    const std::optional<QString> &displayName() const { return _displayName; }
    const std::optional<QString> &avatarUrl() const { return _avatarUrl; }
    const QStringList &scopes() const { return _scopes; }
    bool reauthorizationRequired() const { return _reauthorizationRequired; }
    bool scopeUpgradeAvailable() const { return _scopeUpgradeAvailable; }
    const std::optional<UtcTime> &linkedAt() const { return _linkedAt; }
    const std::optional<UtcTime> &updatedAt() const { return _updatedAt; }

    // The display name when not blank, else the login (which may be absent).
    std::optional<QString> bestName() const;

private:
    bool _linked = false;
    std::optional<QString> _twitchUserId;
    std::optional<QString> _login;
    std::optional<QString> _displayName;
    std::optional<QString> _avatarUrl;
    QStringList _scopes;
    bool _reauthorizationRequired = false;
    bool _scopeUpgradeAvailable = false;
    std::optional<UtcTime> _linkedAt;
    std::optional<UtcTime> _updatedAt;
};
