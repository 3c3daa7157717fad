/*
 * Builds viewers with their roles made unique, copies them with a new avatar or badges, and forms
 * the text key that identifies a viewer.
 */
#include "core/events/domain/platform_user.h"

#include <utility>

namespace {

// Keeps the first place of each role: {vip, viewer, vip} becomes {vip, viewer}. The linear search
// stays short because the result can hold no more entries than there are roles.
QList<PlatformUserRole> withoutRepeats(QList<PlatformUserRole> roles)
{
    QList<PlatformUserRole> unique;
    unique.reserve(roles.size());
    for (const PlatformUserRole role : roles) {
        if (!unique.contains(role))
            unique.append(role);
    }
    return unique;
}

} // namespace

PlatformUser::PlatformUser(StreamPlatform platform, QString platformUserId, QString displayName,
                           std::optional<QString> avatarUrl, QList<PlatformUserRole> roles,
                           QList<PlatformUserBadge> badges)
    : _platform(platform),
      _platformUserId(std::move(platformUserId)),
      _displayName(std::move(displayName)),
      _avatarUrl(std::move(avatarUrl)),
      _roles(withoutRepeats(std::move(roles))),
      _badges(std::move(badges))
{
}

QString PlatformUser::key() const { return platformUserKey(_platform, _platformUserId); }

PlatformUser PlatformUser::copyWith(const Changes &changes) const
{
    PlatformUser copy = *this;
    if (changes.avatarUrl)
        copy._avatarUrl = changes.avatarUrl;
    // An empty list that is present clears the badges, while an absent one keeps them.
    if (changes.badges)
        copy._badges = *changes.badges;
    return copy;
}

// PlatformUser::key() calls this too, so a key made from a bare id equals the one of the full
// user. The platform name in front keeps equal ids of two platforms apart.
QString platformUserKey(StreamPlatform platform, const QString &platformUserId)
{
    return toName(platform) + QLatin1Char(':') + platformUserId;
}
