// The controller's session history members: stored sessions, their events and
// statistics, merging, deleting and resuming.

#include "app/runtime/desktop_core_controller.h"

#include "app/runtime/desktop_core_parts.h"
#include "app/runtime/live_workspace_projection.h"
#include "app/runtime/workspace_recovery.h"
#include "app/runtime/workspace_recovery_snapshot.h"
#include "core/common/lumora_exception.h"
#include "core/events/application/event_processor.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/application/session_manager.h"
#include "core/sessions/data/sqlite_session_repository.h"
#include "core/sessions/domain/platform_stream.h"

namespace {

// The page size of historyEvents; callers reach older events by passing beforeSequence.
constexpr int historyEventPageSize = 100;

} // namespace

// --- History --------------------------------------------------------------------

QCoro::Task<QList<LumoraSession>> DesktopCoreController::historySessions(std::optional<qint64> startedBeforeUs,
                                                                         int limit)
{
    // The repository is read only after the session manager's pending writes are done, so a
    // session that was just changed does not show up in its old state. historySession waits in the
    // same way.
    co_await _parts->runtime->sessionManager().pendingWrites();
    co_return co_await _parts->sessionRepository->page(limit, startedBeforeUs);
}

QCoro::Task<std::optional<LumoraSession>> DesktopCoreController::historySession(QString sessionId)
{
    co_await _parts->runtime->sessionManager().pendingWrites();
    co_return co_await _parts->sessionRepository->findById(std::move(sessionId));
}

QCoro::Task<QList<UnifiedEvent>> DesktopCoreController::historyEvents(QString sessionId,
                                                                     QList<UnifiedEventType> types,
                                                                     std::optional<qint64> beforeSequence)
{
    // An empty list means every type; the store reads an empty restriction
    // as "none of them".
    const std::optional<QList<UnifiedEventType>> wanted =
        types.isEmpty() ? std::nullopt : std::optional<QList<UnifiedEventType>>(types);
    co_return co_await _parts->eventRepository->pageForSession(std::move(sessionId), historyEventPageSize,
                                                              beforeSequence, wanted);
}

QCoro::Task<SessionEventStatistics> DesktopCoreController::historyStatistics(QString sessionId)
{
    co_return co_await _parts->eventRepository->statisticsForSession(std::move(sessionId));
}

QCoro::Task<LumoraSession> DesktopCoreController::mergeHistorySessions(QString sourceSessionId,
                                                                       QString targetSessionId)
{
    // Taken before the first await, because the controller may be gone by the time the merge has
    // finished.
    const LifetimeToken alive = _lifetime.token();
    LumoraCoreRuntime &core = *_parts->runtime;
    // The merge runs through the event processor's runExclusive, so it does not interleave with
    // other work in that section. The lambda is a coroutine and reads its captures from the
    // closure object, not from its own frame; the named local keeps that closure alive until the
    // await below is over.
    const std::function<QCoro::Task<LumoraSession>()> section = [&core, sourceSessionId,
                                                                  targetSessionId]() -> QCoro::Task<LumoraSession> {
        co_return co_await core.sessionManager().mergeClosedSessions(sourceSessionId, targetSessionId);
    };
    const LumoraSession merged = co_await core.eventProcessor().runExclusive<LumoraSession>(section);
    // The merge is already done at this point, so its result is returned even when the controller
    // is gone; only the view update is skipped.
    if (!alive)
        co_return merged;
    const std::optional<QString> projected = _projection->projectedSessionId();
    // If the workspace shows either of the two sessions, its content is out of date after the
    // merge and is replaced by the merged session. Any other projected session, or none, is left
    // alone.
    if (projected == sourceSessionId || projected == targetSessionId) {
        co_await _projection->replace(merged, true);
        if (!alive)
            co_return merged;
        // Recovery is synced after the projection was replaced, so it works from the new state.
        _recovery->sync();
    }
    co_return merged;
}

QCoro::Task<void> DesktopCoreController::deleteHistorySession(QString sessionId)
{
    const LifetimeToken alive = _lifetime.token();
    LumoraCoreRuntime &core = *_parts->runtime;
    // Same pattern as in mergeHistorySessions: exclusive section, ids captured by value, closure
    // kept in a local for the whole await.
    const std::function<QCoro::Task<>()> section = [&core, sessionId]() -> QCoro::Task<> {
        co_await core.sessionManager().deleteClosedSession(sessionId);
    };
    co_await core.eventProcessor().runExclusive(section);
    // Only a deleted session that is on display needs the projection emptied. The lifetime test
    // stands first, so _projection is not read after the controller is gone.
    if (!alive || _projection->projectedSessionId() != sessionId)
        co_return;
    co_await _projection->replace(std::nullopt);
    if (alive)
        _recovery->sync();
}

bool DesktopCoreController::isAwaitingSessionResume() const
{
    // Can be asked before the parts or the runtime exist; the answer is then false.
    return _parts && _parts->runtime && _parts->runtime->sessionManager().pendingResumeSessionId().has_value();
}

QCoro::Task<void> DesktopCoreController::resumeHistorySession(QString sessionId)
{
    const LifetimeToken alive = _lifetime.token();
    // An old message is removed first, so what is on the status line afterwards belongs to this
    // attempt.
    _statusMessage.reset();
    try {
        LumoraCoreRuntime &core = *_parts->runtime;
        const std::function<QCoro::Task<LumoraSession>()> section = [&core,
                                                                      sessionId]() -> QCoro::Task<LumoraSession> {
            co_return co_await core.sessionManager().prepareClosedSessionResume(sessionId);
        };
        const LumoraSession resumed = co_await core.eventProcessor().runExclusive<LumoraSession>(section);
        if (!alive)
            co_return;
        // Read after the exclusive section, since preparing the resume may have changed which
        // session is active.
        const std::optional<LumoraSession> active = core.sessionManager().activeSession();
        _projection->setActiveSession(active);
        QList<StreamPlatform> platforms;
        for (const PlatformStream &stream : resumed.platformStreams())
            platforms << stream.platform();
        // A session without platform streams gives recovery nothing to reconnect, so no snapshot
        // is queued for it.
        if (!platforms.isEmpty())
            _recovery->queue(WorkspaceRecoverySnapshot(resumed.sessionId(), platforms, true));
        // An active session takes precedence in the workspace; the prepared one is shown only when
        // there is none.
        const std::optional<LumoraSession> shown = active ? active : std::optional<LumoraSession>(resumed);
        co_await _projection->replace(shown);
        if (!alive)
            co_return;
        notifyUnlessShutDown();
    } catch (...) {
        // The error is both shown on the status line and passed on to the caller. When the
        // controller is gone, it is only passed on.
        const std::exception_ptr error = std::current_exception();
        if (alive) {
            _statusMessage = failureMessage(error);
            notifyUnlessShutDown();
        }
        std::rethrow_exception(error);
    }
}
