#pragma once

#include "core/common/enum_names.h"

#include <QList>
#include <QString>

#include <optional>

// What a streamer lets one moderator do. Declaration order is the order of
// the editor's full-access preset and of the scope texts.
enum class ModeratorScope {
    viewMessages,
    hideRestoreMessages,
    markSpoilers,
    manageTts,
    skipTts,
    renameUsers,
    manageUserPolicies,
    manageImportant,
    managePin,
    manageUserVoice,
};

template<>
struct EnumNames<ModeratorScope> {
    static constexpr std::array<std::string_view, 10> names{
        "viewMessages", "hideRestoreMessages", "markSpoilers",    "manageTts",       "skipTts",
        "renameUsers",  "manageUserPolicies",  "manageImportant", "managePin",       "manageUserVoice",
    };
};

// An insertion-ordered set of scopes: no scope twice, first insertion wins.
using ModeratorScopeSet = QList<ModeratorScope>;

// "view_messages" and the like: the service's names.
QString moderatorScopeWireName(ModeratorScope scope);
std::optional<ModeratorScope> moderatorScopeFromWire(const QString &wireName);
// "ModeratorScope.viewMessages", for logs.
QString toString(ModeratorScope scope);

// Every scope, in declaration order.
ModeratorScopeSet allModeratorScopes();
// The scopes that act on single messages or viewers: useless without
// viewMessages.
bool moderatorScopeRequiresMessages(ModeratorScope scope);
// A copy without repeats, with viewMessages appended when a message scope
// is present and it is missing.
ModeratorScopeSet normalizeModeratorScopes(const ModeratorScopeSet &scopes);
// Adds `scope` at the end unless it is there already.
void insertModeratorScope(ModeratorScopeSet &scopes, ModeratorScope scope);
