#pragma once

#include "features/moderation/domain/moderation_relay_command.h"
#include "features/moderation/domain/moderator_scope.h"
#include "features/moderation/domain/moderator_user.h"

#include <optional>

// Which scope each remote command needs, and the desktop's own decision on
// whether a moderator may run it: the relay's checks are not relied on.
class ModeratorCommandAccess {
public:
    // The scopes a command needs, all of them. Commands that act on one
    // message or viewer also need viewMessages.
    static ModeratorScopeSet requiredScopes(ModerationRelayCommandType type);

    // None when `moderator` may run the command; otherwise the refusal sent
    // back to the moderator (ok false, code "permission_denied"). A moderator
    // who is unknown to the room, disabled or lacks a scope is refused.
    static std::optional<ModerationRelayCommandResult> refusal(const std::optional<ModeratorUser> &moderator,
                                                               ModerationRelayCommandType type);

    static QString deniedCode() { return QStringLiteral("permission_denied"); }
};
