#pragma once

#include "core/common/utc_time.h"
#include "core/sessions/domain/lumora_session.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The store of live sessions and of the history maintenance that touches
// several tables at once. Every change is atomic: a failure leaves nothing
// of it behind. Implemented by SqliteSessionRepository.
class SessionRepository {
public:
    // Sessions kept by the history trim.
    static constexpr int keptSessions = 30;

    virtual ~SessionRepository() = default;

    // Writes the session and its streams (replacing the stored streams), then
    // trims the history to the newest sessions.
    virtual QCoro::Task<void> upsert(LumoraSession session) = 0;
    virtual QCoro::Task<std::optional<LumoraSession>> findById(QString sessionId) = 0;
    // Newest start first; only sessions started before the bound when given.
    virtual QCoro::Task<QList<LumoraSession>> page(int limit, std::optional<qint64> beforeStartedAtUs = std::nullopt) = 0;
    // Closes every open session, and every open stream of them, at `now`.
    virtual QCoro::Task<void> closeUnfinishedSessions(UtcTime now) = 0;
    // Moves the source's events, streams and markers into the target, widens
    // the target to cover both and deletes the source. Both must be closed.
    // Fails with ArgumentError "Cannot merge a session into itself.", StateError
    // "Both sessions must exist before merge." or "Only completed sessions can be merged.".
    virtual QCoro::Task<void> merge(QString sourceId, QString targetId) = 0;
    // Deletes a closed session with its events. Fails with StateError
    // "Session not found." or "An active session cannot be deleted.".
    virtual QCoro::Task<void> deleteById(QString sessionId) = 0;
    // Keeps the newest sessions (open ones count first) and deletes the rest
    // with their events.
    virtual QCoro::Task<void> trimHistory() = 0;
};
