/*
 * Copies four text keys of a decoded profile answer one to one into the optional profile fields.
 */
#include "features/twitch/domain/twitch_user_profile.h"

#include "features/twitch/domain/twitch_json.h"

TwitchUserProfile TwitchUserProfile::fromJson(const Json &json)
{
    using namespace twitch_json;
    return TwitchUserProfile{textAt(json, "id"), textAt(json, "login"), textAt(json, "displayName"),
                             textAt(json, "avatarUrl")};
}
