/*
 * Converts platform users and their role lists between domain objects and JSON. A user is built
 * only when its platform, id and display name are usable; roles and badges are delegated to their
 * own decoders, which tolerate a missing list.
 */
#include "core/storage/serialization/platform_user_codec.h"

#include "core/storage/serialization/json_field_reads.h"
#include "core/storage/serialization/platform_user_badge_codec.h"

using namespace json_fields;

Json encodePlatformUserRoles(const QList<PlatformUserRole> &roles)
{
    Json list = Json::array();
    for (const PlatformUserRole role : roles)
        list.push_back(role);
    return list;
}

QList<PlatformUserRole> decodePlatformUserRoles(const Json &value)
{
    QList<PlatformUserRole> roles;
    if (value.is_array()) {
        for (const Json &item : value) {
            if (!item.is_string())
                continue;
            // get_ref() throws on anything but a string, hence the check above. The view points
            // into the item, and names that match no role are skipped.
            if (const auto role = fromName<PlatformUserRole>(std::string_view(item.get_ref<const std::string &>())))
                roles.append(*role);
        }
    }
    // The result is never empty: ["unknown"], [] and null all give viewer alone.
    if (roles.isEmpty())
        roles.append(PlatformUserRole::viewer);
    return roles;
}

Json encodePlatformUser(const PlatformUser &user)
{
    Json badges = Json::array();
    for (const PlatformUserBadge &badge : user.badges())
        badges.push_back(encodePlatformUserBadge(badge));
    return Json{{"platform", user.platform()},
                {"platformUserId", user.platformUserId()},
                {"displayName", user.displayName()},
                {"avatarUrl", textOrNull(user.avatarUrl())},
                {"roles", encodePlatformUserRoles(user.roles())},
                {"badges", std::move(badges)}};
}

std::optional<PlatformUser> decodePlatformUser(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const Json &platformName = field(value, "platform");
    const auto platform = platformName.is_string()
                              ? fromName<StreamPlatform>(std::string_view(platformName.get_ref<const std::string &>()))
                              : std::nullopt;
    const auto userId = textIfString(value, "platformUserId");
    const auto displayName = textIfString(value, "displayName");
    // An empty display name is accepted, an empty user id is not.
    if (!platform || !userId || userId->isEmpty() || !displayName)
        return std::nullopt;
    // A wrongly typed avatarUrl just reads as absent, but a wrongly typed badge label still throws
    // TypeError through this call.
    return PlatformUser(*platform, *userId, *displayName, textIfString(value, "avatarUrl"),
                        decodePlatformUserRoles(field(value, "roles")),
                        decodePlatformUserBadges(field(value, "badges")));
}
