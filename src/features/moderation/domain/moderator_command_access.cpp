#include "features/moderation/domain/moderator_command_access.h"

ModeratorScopeSet ModeratorCommandAccess::requiredScopes(ModerationRelayCommandType type)
{
    using Type = ModerationRelayCommandType;
    using Scope = ModeratorScope;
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
    // Markers belong to the live timeline a moderator sees.
    case Type::createStreamMarker:
    case Type::updateStreamMarker:
    case Type::deleteStreamMarker:
        return {Scope::viewMessages};
    }
    return allModeratorScopes();
}

std::optional<ModerationRelayCommandResult>
ModeratorCommandAccess::refusal(const std::optional<ModeratorUser> &moderator, ModerationRelayCommandType type)
{
    const auto refuse = [](const QString &message) {
        return ModerationRelayCommandResult{.ok = false, .code = deniedCode(), .message = message};
    };
    if (!moderator)
        return refuse(QStringLiteral("This moderator is not known to the streamer's Lumora."));
    if (!moderator->active)
        return refuse(QStringLiteral("This moderator is disabled."));
    for (const ModeratorScope scope : requiredScopes(type)) {
        if (!moderator->holds(scope))
            return refuse(QStringLiteral("This moderator is not allowed to do that."));
    }
    return std::nullopt;
}
