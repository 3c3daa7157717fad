#pragma once

#include "core/common/json.h"
#include "core/events/domain/platform_user.h"

#include <QList>
#include <QString>

#include <optional>

// The platform user object (a moderation target): "platform", "platformUserId",
// "displayName", "avatarUrl", "roles", "badges".
Json encodePlatformUser(const PlatformUser &user);

// A user from a decoded value, or nothing unless it is an object whose
// "platform" names one of the four platforms, whose "platformUserId" is a
// non-empty text and whose "displayName" is a text.
std::optional<PlatformUser> decodePlatformUser(const Json &value);

// Roles as a JSON list of value names, in the set's order (user_roles_json).
Json encodePlatformUserRoles(const QList<PlatformUserRole> &roles);
// Roles from a decoded value: the items that name a role, in order; viewer
// alone when the value is not a list or names none.
QList<PlatformUserRole> decodePlatformUserRoles(const Json &value);
