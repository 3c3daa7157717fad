#pragma once

#include "core/common/json.h"
#include "core/events/domain/platform_user.h"

// The acting user of an EventSub event: the anonymous user, the moderator
// of a moderation, the chatter with roles and badges, the first named user
// of the event, or the channel itself.
class TwitchPlatformUserNormalizer {
public:
    // Throws TypeError for a non-text id or name.
    PlatformUser normalize(const QString &subscriptionType, const Json &event) const;

    // Types whose acting user is the moderator named by "moderator_user_id".
    static bool isModeratorActedType(const QString &subscriptionType);
    // The anonymous viewer of a hidden cheer or gift.
    static PlatformUser anonymousUser();
};
