/*
 * Names the moderator scopes for the relay and keeps scope sets free of duplicates. A
 * ModeratorScopeSet is an ordered list, so uniqueness comes from adding through
 * insertModeratorScope(), which normalizeModeratorScopes() uses to rebuild a set.
 */
#include "features/moderation/domain/moderator_scope.h"

namespace {

// Indexed by the enumerator's numeric value, so the order must match the declaration of
// ModeratorScope; a scope added there needs its name at the same position here.
constexpr std::array<const char *, 10> moderatorScopeWireNames{
    "view_messages", "hide_restore_messages", "mark_spoilers",        "manage_tts", "skip_tts",
    "rename_users",  "manage_user_policies",  "manage_important",     "manage_pin", "manage_user_voice",
};

} // namespace

QString moderatorScopeWireName(ModeratorScope scope)
{
    return QString::fromLatin1(moderatorScopeWireNames[static_cast<std::size_t>(scope)]);
}

std::optional<ModeratorScope> moderatorScopeFromWire(const QString &wireName)
{
    for (const ModeratorScope scope : enumValues<ModeratorScope>()) {
        if (wireName == QLatin1String(moderatorScopeWireNames[static_cast<std::size_t>(scope)]))
            return scope;
    }
    return std::nullopt;
}

QString toString(ModeratorScope scope) { return QStringLiteral("ModeratorScope.") + toName(scope); }

ModeratorScopeSet allModeratorScopes()
{
    ModeratorScopeSet scopes;
    for (const ModeratorScope scope : enumValues<ModeratorScope>())
        scopes.append(scope);
    return scopes;
}

bool moderatorScopeRequiresMessages(ModeratorScope scope)
{
    // These scopes act on messages or their authors, so they make normalizeModeratorScopes() add
    // viewMessages.
    switch (scope) {
    case ModeratorScope::hideRestoreMessages:
    case ModeratorScope::markSpoilers:
    case ModeratorScope::renameUsers:
    case ModeratorScope::manageUserPolicies:
    case ModeratorScope::manageImportant:
    case ModeratorScope::manageUserVoice:
        return true;
    case ModeratorScope::viewMessages:
    case ModeratorScope::manageTts:
    case ModeratorScope::skipTts:
    case ModeratorScope::managePin:
        return false;
    }
    return false;
}

void insertModeratorScope(ModeratorScopeSet &scopes, ModeratorScope scope)
{
    if (!scopes.contains(scope))
        scopes.append(scope);
}

ModeratorScopeSet normalizeModeratorScopes(const ModeratorScopeSet &scopes)
{
    // Order of first appearance is kept: manageTts, renameUsers, manageTts becomes manageTts,
    // renameUsers, viewMessages. An empty set stays empty.
    ModeratorScopeSet normalized;
    bool needsMessages = false;
    for (const ModeratorScope scope : scopes) {
        insertModeratorScope(normalized, scope);
        needsMessages = needsMessages || moderatorScopeRequiresMessages(scope);
    }
    if (needsMessages)
        insertModeratorScope(normalized, ModeratorScope::viewMessages);
    return normalized;
}
