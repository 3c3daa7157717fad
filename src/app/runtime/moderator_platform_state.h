#pragma once

#include "core/platform/domain/platform_connection.h"
#include "core/sessions/domain/lumora_session.h"
#include "features/moderation/domain/moderator_runtime_state.h"

#include <optional>

// One platform's line of the moderators' runtime state: the connection,
// with the stream of the active session (else the projected, ended one)
// that carries the connection's live session id. With an active session an
// ended stream does not count.
ModeratorPlatformRuntimeState moderatorPlatformRuntimeState(const PlatformConnection &connection,
                                                            const std::optional<LumoraSession> &activeSession,
                                                            const std::optional<LumoraSession> &projectedSession);
