/*
 * Decides whether a remote moderator may run a command. decide() checks the age of the list, then
 * the moderator, then every scope from the two-argument requiredScopes(), which starts from the
 * fixed table by command type and adds what the target's current state asks for. The two refusal
 * functions turn a verdict into the code and the text key of the answer. Nothing is stored between
 * calls, so a verdict holds only for the list, moderator and subject passed in.
 */
#include "features/moderation/domain/moderator_command_access.h"

namespace {

using Type = ModerationRelayCommandType;
using Scope = ModeratorScope;
using Disposition = MessageModerationDisposition;

// The right that put a message into its disposition, and so the one it
// takes to move it out again.
std::optional<Scope> scopeThatMade(Disposition disposition)
{
    // A visible message needs no extra right to leave that state, so it gives none.
    switch (disposition) {
    case Disposition::hidden:
        return Scope::hideRestoreMessages;
    case Disposition::spoiler:
        return Scope::markSpoilers;
    case Disposition::visible:
        break;
    }
    return std::nullopt;
}

// The disposition a message command leaves the message in.
std::optional<Disposition> dispositionAfter(Type type)
{
    // Commands that leave the disposition alone, such as markImportant or skipTts, give nullopt
    // and so never gain a scope from it.
    switch (type) {
    case Type::hideMessage:
        return Disposition::hidden;
    case Type::markSpoiler:
        return Disposition::spoiler;
    case Type::restoreMessage:
    case Type::restoreSpoiler:
        return Disposition::visible;
    default:
        break;
    }
    return std::nullopt;
}

} // namespace

ModeratorScopeSet ModeratorCommandAccess::requiredScopes(ModerationRelayCommandType type)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new command type missing here. A value outside the enum reaches the return below the
    // switch and needs every scope.
    switch (type) {
    case Type::hideMessage:
    case Type::restoreMessage:
        return {Scope::hideRestoreMessages, Scope::viewMessages};
    case Type::markSpoiler:
    case Type::restoreSpoiler:
        return {Scope::markSpoilers, Scope::viewMessages};
    case Type::markImportant:
    case Type::removeImportant:
        return {Scope::manageImportant, Scope::viewMessages};
    case Type::setStreamerImportantMessagesVisible:
        return {Scope::manageImportant};
    // The blacklist decides what the overlays and the streamer's view show.
    case Type::addBlacklistWord:
    case Type::updateBlacklistWord:
    case Type::removeBlacklistWord:
        return {Scope::manageUserPolicies};
    case Type::skipTts:
        return {Scope::skipTts};
    case Type::clearTtsQueue:
        return {Scope::manageTts};
    case Type::setPin:
    case Type::clearPin:
        return {Scope::managePin};
    // A viewer's speech switch is speech management on one chat author.
    case Type::setUserTtsEnabled:
        return {Scope::manageTts, Scope::viewMessages};
    case Type::setUserWidgetMessagesEnabled:
    case Type::setUserMusicRequestsEnabled:
        return {Scope::manageUserPolicies, Scope::viewMessages};
    case Type::setUserVoiceOverride:
        return {Scope::manageUserVoice, Scope::viewMessages};
    case Type::renameUser:
        return {Scope::renameUsers, Scope::viewMessages};
    // Markers belong to the live timeline a moderator sees; a moderator's
    // marker is signed with their id and changes nothing anyone else made.
    case Type::createStreamMarker:
    case Type::updateStreamMarker:
    case Type::deleteStreamMarker:
        return {Scope::viewMessages};
    }
    return allModeratorScopes();
}

ModeratorScopeSet ModeratorCommandAccess::requiredScopes(ModerationRelayCommandType type,
                                                         const ModeratorCommandSubject &subject)
{
    ModeratorScopeSet scopes = requiredScopes(type);
    const std::optional<Disposition> after = dispositionAfter(type);
    // Only a real change of state adds a scope. Hiding a spoiler goes from spoiler to hidden, so
    // markSpoilers joins hideRestoreMessages and viewMessages; hiding an already hidden message
    // adds nothing. An empty disposition also adds nothing, so a verdict reached before the lookup
    // covers the base scopes only.
    if (after && subject.disposition && *subject.disposition != *after) {
        if (const std::optional<Scope> leaving = scopeThatMade(*subject.disposition))
            insertModeratorScope(scopes, *leaving);
    }
    const bool changesAMarker = type == Type::updateStreamMarker || type == Type::deleteStreamMarker;
    // An empty optional does not equal false, so full access is demanded only once the marker is
    // known to be someone else's. Writing !subject.markerByActingModerator would test for a
    // missing value instead.
    if (changesAMarker && subject.markerByActingModerator == false) {
        for (const Scope scope : allModeratorScopes())
            insertModeratorScope(scopes, scope);
    }
    return scopes;
}

ModeratorCommandVerdict ModeratorCommandAccess::decide(ModeratorListAge list,
                                                       const std::optional<ModeratorUser> &moderator,
                                                       ModerationRelayCommandType type,
                                                       const ModeratorCommandSubject &subject)
{
    // The age comes first because a stale list can answer neither whether the moderator exists nor
    // which scopes they hold. The null check must precede the uses of moderator below.
    if (list != ModeratorListAge::fresh)
        return ModeratorCommandVerdict::listStale;
    if (!moderator)
        return ModeratorCommandVerdict::unknownModerator;
    if (!moderator->active)
        return ModeratorCommandVerdict::disabledModerator;
    // All scopes are needed together; the first one not held refuses the command.
    for (const Scope scope : requiredScopes(type, subject)) {
        if (!moderator->holds(scope))
            return ModeratorCommandVerdict::notPermitted;
    }
    return ModeratorCommandVerdict::allowed;
}

QString ModeratorCommandAccess::refusalCode(ModeratorCommandVerdict verdict)
{
    // Every verdict but listStale gives the denied code, allowed included, so ask only after a
    // refusal.
    return verdict == ModeratorCommandVerdict::listStale ? failedCode() : deniedCode();
}

QString ModeratorCommandAccess::refusalMessageKey(ModeratorCommandVerdict verdict)
{
    switch (verdict) {
    case ModeratorCommandVerdict::listStale:
        return QStringLiteral("ui.theModerationCommandCouldNotBeCompleted_a26136");
    case ModeratorCommandVerdict::unknownModerator:
        return QStringLiteral("ui.thisModeratorIsNotKnownToThe_de64cc");
    case ModeratorCommandVerdict::disabledModerator:
        return QStringLiteral("ui.thisModeratorIsDisabled_3abcbb");
    case ModeratorCommandVerdict::notPermitted:
    // An allowed verdict has no text of its own and would get the not-permitted one.
    case ModeratorCommandVerdict::allowed:
        break;
    }
    return QStringLiteral("ui.thisModeratorIsNotAllowedToDo_5a1f45");
}
