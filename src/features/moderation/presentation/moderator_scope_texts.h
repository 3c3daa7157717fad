#pragma once

#include "features/moderation/domain/moderator_scope.h"

#include <QString>

class Translator;

// The localization keys that name and describe each scope in the editor.
QString moderatorScopeLabelKey(ModeratorScope scope);
QString moderatorScopeDescriptionKey(ModeratorScope scope);
QString moderatorScopeLabel(ModeratorScope scope, const Translator &translator);
QString moderatorScopeDescription(ModeratorScope scope, const Translator &translator);
