/*
 * Moves the by-value strings and lists into the fields, so a caller that hands over temporaries
 * pays for no second copy. Nothing is checked or trimmed here: an empty name or id is kept as
 * given.
 */
#include "core/events/domain/resolved_platform_user.h"

#include <utility>

ResolvedPlatformUser::ResolvedPlatformUser(StreamPlatform platform, QString platformUserId,
                                           QString platformDisplayName, QString displayName,
                                           std::optional<QString> avatarUrl, QList<PlatformUserRole> roles,
                                           QList<PlatformUserBadge> badges)
    : _platform(platform),
      _platformUserId(std::move(platformUserId)),
      _platformDisplayName(std::move(platformDisplayName)),
      _displayName(std::move(displayName)),
      _avatarUrl(std::move(avatarUrl)),
      _roles(std::move(roles)),
      _badges(std::move(badges))
{
}
