#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"

#include <QString>

#include <optional>

// The streamer's Kick account link as the product service reports it.
// The default value is "not linked" (before the first status read and after
// an unlink).
class KickLinkState {
public:
    KickLinkState() = default;
    KickLinkState(bool linked, std::optional<QString> kickUserId, std::optional<QString> displayName,
                  std::optional<QString> channelSlug, std::optional<QString> avatarUrl,
                  std::optional<UtcTime> linkedAt, bool reauthorizationRequired, bool subscriptionsActive);

    // Reads the body of the status route. A missing key gives its default;
    // "displayName", "channelSlug" and "avatarUrl" of another type than text
    // (or null) throw TypeError.
    static KickLinkState fromJson(const Json &json);

    bool linked() const { return _linked; }
    const std::optional<QString> &kickUserId() const { return _kickUserId; }
    const std::optional<QString> &displayName() const { return _displayName; }
    const std::optional<QString> &channelSlug() const { return _channelSlug; }
    const std::optional<QString> &avatarUrl() const { return _avatarUrl; }
    const std::optional<UtcTime> &linkedAt() const { return _linkedAt; }
    bool reauthorizationRequired() const { return _reauthorizationRequired; }
    bool subscriptionsActive() const { return _subscriptionsActive; }

    // The account name shown for Kick: the display name, else the channel slug.
    std::optional<QString> bestName() const;

private:
    bool _linked = false;
    std::optional<QString> _kickUserId;
    std::optional<QString> _displayName;
    std::optional<QString> _channelSlug;
    std::optional<QString> _avatarUrl;
    std::optional<UtcTime> _linkedAt;
    bool _reauthorizationRequired = false;
    bool _subscriptionsActive = false;
};
