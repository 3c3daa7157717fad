/*
 * Passes the history pages' requests on to the account's core and keeps no data of its own. The
 * asynchronous methods are plain functions that return the core's task, so results and failures
 * reach the awaiting page unchanged. The one rule added here is in activeHistorySessionId, which
 * hides the active session while demo data is on. Pages learn of changes through subscribe and
 * then ask again.
 */
#include "app/presentation/history/desktop_history_core.h"

#include "app/runtime/desktop_core_facade.h"

DesktopHistoryCore::DesktopHistoryCore(DesktopCoreFacade &core) : _core(core) {}

QCoro::Task<QList<LumoraSession>> DesktopHistoryCore::historySessions(std::optional<qint64> startedBeforeUs, int limit)
{
    // Nothing is awaited here, so no second coroutine frame is made; the caller awaits the core's
    // own task.
    return _core.historySessions(startedBeforeUs, limit);
}

QCoro::Task<std::optional<LumoraSession>> DesktopHistoryCore::historySession(QString sessionId)
{
    return _core.historySession(std::move(sessionId));
}

QCoro::Task<QList<UnifiedEvent>> DesktopHistoryCore::historyEvents(QString sessionId, QList<UnifiedEventType> types,
                                                                   std::optional<qint64> beforeSequence)
{
    return _core.historyEvents(std::move(sessionId), std::move(types), beforeSequence);
}

QCoro::Task<SessionEventStatistics> DesktopHistoryCore::historyStatistics(QString sessionId)
{
    return _core.historyStatistics(std::move(sessionId));
}

QCoro::Task<LumoraSession> DesktopHistoryCore::mergeHistorySessions(QString sourceSessionId, QString targetSessionId)
{
    // The order of the two ids matters: the source comes first and the target second, and both are
    // strings, so the compiler would not notice a swap.
    return _core.mergeHistorySessions(std::move(sourceSessionId), std::move(targetSessionId));
}

QCoro::Task<void> DesktopHistoryCore::deleteHistorySession(QString sessionId)
{
    return _core.deleteHistorySession(std::move(sessionId));
}

QCoro::Task<void> DesktopHistoryCore::resumeHistorySession(QString sessionId)
{
    return _core.resumeHistorySession(std::move(sessionId));
}

std::optional<QString> DesktopHistoryCore::activeHistorySessionId() const
{
    // Demo data shows a made-up session: none counts as live then.
    if (_core.demoData())
        return std::nullopt;
    // Empty when no session is active, which callers see as the same nullopt as in demo mode.
    const std::optional<LumoraSession> active = _core.activeSession();
    return active ? std::optional<QString>(active->sessionId()) : std::nullopt;
}

bool DesktopHistoryCore::isAwaitingSessionResume() const { return _core.isAwaitingSessionResume(); }

QMetaObject::Connection DesktopHistoryCore::subscribe(QObject *context, std::function<void()> handler)
{
    // The connection ends when the context is destroyed or the returned handle is disconnected.
    // The handler gets no arguments, so it has to read again whatever it shows.
    return QObject::connect(&_core, &StreamWorkspaceFacade::changed, context, std::move(handler));
}

PlatformUser DesktopHistoryCore::resolveUser(const PlatformUser &user) const { return _core.resolveUser(user); }

QString DesktopHistoryCore::eventSummary(const UnifiedEvent &event) const { return _core.eventSummary(event); }

QString DesktopHistoryCore::resolvePlatformMediaUrl(const QString &url) const
{
    return _core.resolvePlatformMediaUrl(url);
}
