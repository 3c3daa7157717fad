#include "core/sessions/domain/lumora_session.h"

#include <utility>

LumoraSession::LumoraSession(QString sessionId, UtcTime startedAt, std::optional<UtcTime> endedAt,
                             bool autoResumeAllowed, QList<PlatformStream> platformStreams)
    : _sessionId(std::move(sessionId)),
      _startedAt(startedAt),
      _endedAt(endedAt),
      _autoResumeAllowed(autoResumeAllowed),
      _platformStreams(std::move(platformStreams))
{
}

LumoraSession LumoraSession::copyWith(const Changes &changes) const
{
    LumoraSession copy = *this;
    if (changes.clearEndedAt)
        copy._endedAt.reset();
    else if (changes.endedAt)
        copy._endedAt = changes.endedAt;
    if (changes.autoResumeAllowed)
        copy._autoResumeAllowed = *changes.autoResumeAllowed;
    if (changes.platformStreams)
        copy._platformStreams = *changes.platformStreams;
    return copy;
}
