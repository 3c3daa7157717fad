#pragma once

#include "core/events/domain/platform_user.h"

#include <QMetaType>

// A viewer with the streamer's override applied: `displayName` is the
// streamer's custom name when one is set, else the platform's display name.
// Built by the identity resolver, which repairs and trims the names.
class ResolvedPlatformUser {
public:
    ResolvedPlatformUser() = default;
    ResolvedPlatformUser(StreamPlatform platform, QString platformUserId, QString platformDisplayName,
                         QString displayName, std::optional<QString> avatarUrl = std::nullopt,
                         QList<PlatformUserRole> roles = {}, QList<PlatformUserBadge> badges = {});

    StreamPlatform platform() const { return _platform; }
    const QString &platformUserId() const { return _platformUserId; }
    const QString &platformDisplayName() const { return _platformDisplayName; }
    const QString &displayName() const { return _displayName; }
    const std::optional<QString> &avatarUrl() const { return _avatarUrl; }
    const QList<PlatformUserRole> &roles() const { return _roles; }
    const QList<PlatformUserBadge> &badges() const { return _badges; }

    QString key() const { return platformUserKey(_platform, _platformUserId); }
    bool hasCustomName() const { return _displayName != _platformDisplayName; }

private:
    StreamPlatform _platform = StreamPlatform::youtube;
    QString _platformUserId;
    QString _platformDisplayName;
    QString _displayName;
    std::optional<QString> _avatarUrl;
    QList<PlatformUserRole> _roles;
    QList<PlatformUserBadge> _badges;
};

Q_DECLARE_METATYPE(ResolvedPlatformUser)
