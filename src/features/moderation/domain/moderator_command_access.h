#pragma once

#include "core/live/domain/message_moderation_state.h"
#include "features/moderation/domain/moderation_relay_command.h"
#include "features/moderation/domain/moderator_scope.h"
#include "features/moderation/domain/moderator_user.h"

#include <optional>

// What a command would act on, as it is at the moment the command acts.
// Empty before the command has looked its target up.
struct ModeratorCommandSubject {
    // The message's disposition, for the hide, restore and spoiler commands.
    std::optional<MessageModerationDisposition> disposition;
    // For the marker update and delete commands: whether the acting
    // moderator is the marker's author.
    std::optional<bool> markerByActingModerator;
};

// How far the desktop's copy of the streamer's moderator list can be
// trusted: read within the age limit with no sign of a change since, or not.
enum class ModeratorListAge { fresh, stale };

enum class ModeratorCommandVerdict {
    allowed,
    // The list is too old (or the room may have changed) and no newer one
    // has arrived: nothing runs on a list that may be out of date.
    listStale,
    unknownModerator,
    disabledModerator,
    notPermitted,
};

template<>
struct EnumNames<ModeratorCommandVerdict> {
    static constexpr std::array<std::string_view, 5> names{"allowed", "listStale", "unknownModerator",
                                                           "disabledModerator", "notPermitted"};
};

// The desktop's one table of what a remote moderator may do: command ×
// the message's (or marker's) current state × the moderator's rights × the
// age of the moderator list. The relay's own checks are not relied on.
//
// A command that moves a message from one disposition to another needs the
// right that made the old one as well as its own: a spoiler is taken off
// only with markSpoilers, a hide only with hideRestoreMessages. Otherwise
// "restore spoiler" would undo a hide, "mark spoiler" would turn a hidden
// message into a readable one, and hiding a spoiler would let a hide-only
// moderator restore it as a plain message. A marker someone else made (the
// streamer, the system, another moderator) is changed or deleted only by a
// moderator with full access; viewMessages lets a moderator add markers and
// change their own.
class ModeratorCommandAccess {
public:
    // The scopes a command needs whatever it acts on, all of them. Commands
    // that act on one message or viewer also need viewMessages.
    static ModeratorScopeSet requiredScopes(ModerationRelayCommandType type);
    // The scopes it needs on that subject: requiredScopes(type) and the
    // rights its current state asks for.
    static ModeratorScopeSet requiredScopes(ModerationRelayCommandType type, const ModeratorCommandSubject &subject);

    static ModeratorCommandVerdict decide(ModeratorListAge list, const std::optional<ModeratorUser> &moderator,
                                          ModerationRelayCommandType type, const ModeratorCommandSubject &subject = {});

    // The answer of a refused command: ok false and this code; the message
    // is the localized text of refusalMessageKey(). A stale list answers as
    // any command that could not be completed ("command_failed"): the
    // moderator may send it again once the list is read.
    static QString deniedCode() { return QStringLiteral("permission_denied"); }
    static QString failedCode() { return QStringLiteral("command_failed"); }
    static QString refusalCode(ModeratorCommandVerdict verdict);
    static QString refusalMessageKey(ModeratorCommandVerdict verdict);
};
