#pragma once

#include "core/events/domain/platform_user_badge.h"
#include "core/events/domain/platform_user_role.h"
#include "core/platform/domain/stream_platform.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// A viewer as a platform reports them.
class PlatformUser {
public:
    // The fields copyWith may replace; an absent field keeps its value.
    struct Changes {
        std::optional<QString> avatarUrl = std::nullopt;
        std::optional<QList<PlatformUserBadge>> badges = std::nullopt;
    };

    PlatformUser() = default;
    // `roles` is an insertion-ordered set: a repeated role is kept once, at its first place.
    PlatformUser(StreamPlatform platform, QString platformUserId, QString displayName,
                 std::optional<QString> avatarUrl = std::nullopt, QList<PlatformUserRole> roles = {},
                 QList<PlatformUserBadge> badges = {});

    StreamPlatform platform() const { return _platform; }
    const QString &platformUserId() const { return _platformUserId; }
    const QString &displayName() const { return _displayName; }
    const std::optional<QString> &avatarUrl() const { return _avatarUrl; }
    const QList<PlatformUserRole> &roles() const { return _roles; }
    bool hasRole(PlatformUserRole role) const { return _roles.contains(role); }
    const QList<PlatformUserBadge> &badges() const { return _badges; }

    // "<platform value name>:<platformUserId>", e.g. "twitch:12345": the key of
    // every per-viewer map and of the streamer's viewer overrides.
    QString key() const;

    // There is no way to clear the avatar through copyWith.
    PlatformUser copyWith(const Changes &changes) const;

private:
    StreamPlatform _platform = StreamPlatform::youtube;
    QString _platformUserId;
    QString _displayName;
    std::optional<QString> _avatarUrl;
    QList<PlatformUserRole> _roles;
    QList<PlatformUserBadge> _badges;
};

// The key of a viewer given by platform and id (see PlatformUser::key).
QString platformUserKey(StreamPlatform platform, const QString &platformUserId);

Q_DECLARE_METATYPE(PlatformUser)
