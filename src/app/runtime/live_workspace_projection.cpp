#include "app/runtime/live_workspace_projection.h"

#include "core/common/lumora_exception.h"
#include "core/events/data/event_repository.h"
#include "features/stream/domain/stream_events_panel_projection.h"

#include <QDebug>

#include <utility>

namespace {

// One ranking's restore reads only the stored events of its own type.
StreamTopRankings::FetchPage projectionStoredPagesOfType(EventRepository &repository, QString sessionId,
                                                         UnifiedEventType type)
{
    return [&repository, sessionId = std::move(sessionId), type](std::optional<qint64> beforeSequence) {
        return repository.pageForSession(sessionId, StreamTopRankings::restorePageSize, beforeSequence,
                                         QList<UnifiedEventType>{type});
    };
}

QCoro::Task<void> projectionWithoutExtras() { co_return; }

} // namespace

LiveWorkspaceProjection::LiveWorkspaceProjection(EventRepository &repository, LiveWorkspaceProjectionHooks hooks)
    : _repository(repository), _hooks(std::move(hooks))
{
}

LiveWorkspaceProjection::~LiveWorkspaceProjection() = default;

std::optional<QString> LiveWorkspaceProjection::projectedSessionId() const
{
    if (!_projectedSession)
        return std::nullopt;
    return _projectedSession->sessionId();
}

bool LiveWorkspaceProjection::isShutDown() const { return _hooks.isShutDown && _hooks.isShutDown(); }

bool LiveWorkspaceProjection::isCurrent(qint64 generation, const QString &sessionId) const
{
    return !isShutDown() && generation == _generation && projectedSessionId() == sessionId;
}

void LiveWorkspaceProjection::notifyUnlessShutDown()
{
    if (!isShutDown() && _hooks.changed)
        _hooks.changed();
}

void LiveWorkspaceProjection::handleEvent(const UnifiedEvent &event)
{
    const std::optional<QString> projectedId = projectedSessionId();
    const std::optional<PlatformConnection> connection =
        _hooks.connectionFor ? _hooks.connectionFor(event.platform()) : std::nullopt;
    if (!LiveWorkspaceEventProjectionPolicy::allows(connection, event, projectedId))
        return;
    _events.append(event);
    _rankings.consumeLike(event, projectedId);
    _rankings.consumeGift(event, projectedId);
    // The bus subscription ends with the owner's shutdown, so this path
    // notifies without asking.
    if (_hooks.liveEventAdded)
        _hooks.liveEventAdded();
    else if (_hooks.changed)
        _hooks.changed();
}

QCoro::Task<void> LiveWorkspaceProjection::replace(std::optional<LumoraSession> session, bool forceReload)
{
    const LifetimeToken alive = _lifetime.token();
    const std::optional<QString> previousId = projectedSessionId();
    _projectedSession = std::move(session);
    const std::optional<QString> sessionId = projectedSessionId();
    if (previousId == sessionId && !forceReload) {
        // Only the record changed (an end time, a new stream): the lists stay.
        notifyUnlessShutDown();
        co_return;
    }

    const qint64 generation = ++_generation;
    _events.clear();
    _storedPanelEvents.clear();
    _rankings.reset();
    if (_hooks.projectionReplaced)
        _hooks.projectionReplaced();
    notifyUnlessShutDown();
    if (!sessionId)
        co_return;

    const QString id = *sessionId;
    const QList<UnifiedEvent> stored = co_await _repository.pageForSession(id, firstPageSize);
    if (!alive || !isCurrent(generation, id))
        co_return;
    // Events that arrived while the page was read are already in the list;
    // for an id in both, the live copy wins.
    _events.mergeStored(stored);

    // A busy chat fills the first page with messages alone: the events
    // panel's kinds are read on their own.
    // Named locals only: g++ 12 may destroy a converted temporary of a
    // co_await's arguments twice.
    const std::optional<QList<UnifiedEventType>> panelTypes = StreamEventsPanelProjection::shownTypes();
    const std::optional<qint64> fromNewest;
    QList<UnifiedEvent> panelEvents =
        co_await _repository.pageForSession(id, eventsPanelPageSize, fromNewest, panelTypes);
    if (!alive || !isCurrent(generation, id))
        co_return;
    _storedPanelEvents = std::move(panelEvents);

    co_await restoreLists(generation, id);
    if (!alive || !isCurrent(generation, id))
        co_return;
    notifyUnlessShutDown();
}

QCoro::Task<void> LiveWorkspaceProjection::restoreLists(qint64 generation, QString sessionId)
{
    const LifetimeToken alive = _lifetime.token();
    const StreamTopRankings::StillCurrent stillCurrent = [this, alive, generation, sessionId] {
        return alive && isCurrent(generation, sessionId);
    };
    // The three restores run side by side; each drops its result once the
    // projection has moved on.
    QCoro::Task<void> likes = _rankings.restoreLikes(
        projectionStoredPagesOfType(_repository, sessionId, UnifiedEventType::likeBatch), sessionId, stillCurrent);
    QCoro::Task<void> gifts = _rankings.restoreGifts(
        projectionStoredPagesOfType(_repository, sessionId, UnifiedEventType::gift), sessionId, stillCurrent);
    QCoro::Task<void> extras =
        _hooks.restoreSessionExtras ? _hooks.restoreSessionExtras(sessionId) : projectionWithoutExtras();

    // Every restore ends before the first failure is passed on.
    std::exception_ptr firstFailure;
    QCoro::Task<void> *restores[] = {&likes, &gifts, &extras};
    for (QCoro::Task<void> *restore : restores) {
        try {
            co_await *restore;
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

void LiveWorkspaceProjection::startReplace(std::optional<LumoraSession> session, bool forceReload)
{
    QCoro::Task<void> detached = runInBackground(std::move(session), forceReload);
}

QCoro::Task<void> LiveWorkspaceProjection::runInBackground(std::optional<LumoraSession> session, bool forceReload)
{
    const LifetimeToken alive = _lifetime.token();
    std::exception_ptr failure;
    try {
        co_await replace(std::move(session), forceReload);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (alive && _hooks.backgroundFailure)
        _hooks.backgroundFailure(failure);
    else
        qWarning().noquote() << "Workspace projection failed:" << exceptionText(failure);
}

void LiveWorkspaceProjection::handleActiveSessionChange(std::optional<LumoraSession> active,
                                                        const QList<LumoraSession> &knownSessions)
{
    const std::optional<LumoraSession> previous = std::exchange(_activeSession, active);
    if (active) {
        startReplace(std::move(active));
        return;
    }
    if (!previous)
        return;
    // The session just ended: keep showing it, now with its end time.
    for (auto it = knownSessions.crbegin(); it != knownSessions.crend(); ++it) {
        if (it->sessionId() == previous->sessionId()) {
            startReplace(*it);
            return;
        }
    }
}

QCoro::Task<QList<UnifiedEvent>> LiveWorkspaceProjection::olderLiveEvents(qint64 beforeSequence)
{
    const std::optional<QString> sessionId = projectedSessionId();
    if (!sessionId)
        co_return QList<UnifiedEvent>{};
    co_return co_await _repository.pageForSession(*sessionId, olderPageSize, beforeSequence);
}
