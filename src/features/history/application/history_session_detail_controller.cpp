/*
 * Loads one stored session with its counters and a window of events, extends that window
 * backwards, and runs the merge or deletion of the session. initialize has to succeed first:
 * canAct needs the loaded session, and loadOlder needs a first event to take its cursor from.
 * Loads remember _generation before they suspend and compare it on resuming, so a reply to a
 * superseded load changes nothing. Actions go through runAction and rely on the lifetime token
 * alone. State changes are announced through notify, which is silent after dispose.
 */
#include "features/history/application/history_session_detail_controller.h"

#include "core/common/lumora_exception.h"
#include "features/history/application/history_core.h"

#include <exception>

HistorySessionDetailController::HistorySessionDetailController(HistoryCore &core, QString sessionId, QObject *parent)
    : QObject(parent), _core(core), _sessionId(std::move(sessionId))
{
}

HistorySessionDetailController::~HistorySessionDetailController() { dispose(); }

void HistorySessionDetailController::dispose()
{
    // Callable more than once: the destructor calls it again after an explicit dispose.
    if (_disposed)
        return;
    _disposed = true;
    ++_generation;
    _lifetime.dispose();
}

void HistorySessionDetailController::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

QCoro::Task<bool> HistorySessionDetailController::initialize()
{
    if (_disposed)
        co_return false;
    const quint64 generation = ++_generation;
    const LifetimeToken alive = _lifetime.token();
    _isLoading = true;
    _error.reset();
    _eventsError.reset();
    _actionError.reset();
    notify();
    // The core reference, id and types are locals because the statistics and events requests start
    // after the first await, when this object may already be gone.
    HistoryCore &core = _core;
    const QString id = _sessionId;
    const QList<UnifiedEventType> types = historyEventFilterTypes(_filter);
    // The token is tested first, so the short circuit avoids reading members of a destroyed
    // controller.
    const auto stale = [&] { return !alive || _disposed || _generation != generation; };
    try {
        const std::optional<LumoraSession> session = co_await core.historySession(id);
        if (!session)
            throw StateError(QStringLiteral("Session no longer exists."));
        // Both requests run together.
        QCoro::Task<SessionEventStatistics> statisticsRequest = core.historyStatistics(id);
        QCoro::Task<QList<UnifiedEvent>> eventsRequest = core.historyEvents(id, types, std::nullopt);
        // Each request is awaited in its own try, so a failure of the statistics does not leave
        // the events request unawaited. If both fail, the statistics failure is the one reported.
        std::exception_ptr firstFailure;
        SessionEventStatistics statistics;
        QList<UnifiedEvent> page;
        try {
            statistics = co_await statisticsRequest;
        } catch (...) {
            firstFailure = std::current_exception();
        }
        try {
            page = co_await eventsRequest;
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
        if (firstFailure)
            std::rethrow_exception(firstFailure);
        if (stale())
            co_return false;
        // Session, counters and events are stored together after the last await, so listeners do
        // not see a mix of old and new data.
        _session = session;
        _statistics = statistics;
        showFirstPage(std::move(page));
        co_return true;
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        if (stale())
            co_return false;
        _error = text;
        _isLoading = false;
        notify();
        co_return false;
    }
}

QCoro::Task<bool> HistorySessionDetailController::loadOlder()
{
    // An empty list is refused because there is no oldest event to page from; this also covers the
    // time after changeFilter has cleared the events.
    if (_disposed || _events.isEmpty() || _isLoadingOlder || !_hasMoreOlder)
        co_return false;
    // The generation is read, not raised: an older page belongs to the current first page and is
    // dropped once a new one starts.
    const quint64 generation = _generation;
    const LifetimeToken alive = _lifetime.token();
    const qint64 cursor = _events.constFirst().sequence();
    _isLoadingOlder = true;
    _eventsError.reset();
    notify();
    HistoryCore &core = _core;
    const auto stale = [&] { return !alive || _disposed || _generation != generation; };
    try {
        QList<UnifiedEvent> page = co_await core.historyEvents(_sessionId, historyEventFilterTypes(_filter), cursor);
        if (stale())
            co_return false;
        const bool any = !page.isEmpty();
        _hasMoreOlder = page.size() == pageSize;
        // The older page goes in front to keep the list oldest first. With 100 events loaded and
        // 100 fetched, the list holds 200 and the next cursor comes from the new first event.
        page.append(_events);
        _events = std::move(page);
        _isLoadingOlder = false;
        notify();
        co_return any;
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        if (stale())
            co_return false;
        _eventsError = text;
        _isLoadingOlder = false;
        // No further older page until the filter changes or the detail reopens.
        _hasMoreOlder = false;
        notify();
        co_return false;
    }
}

QCoro::Task<bool> HistorySessionDetailController::changeFilter(HistoryEventFilter filter)
{
    if (_disposed || filter == _filter || _isLoading)
        co_return false;
    const quint64 generation = ++_generation;
    const LifetimeToken alive = _lifetime.token();
    _filter = filter;
    _isLoading = true;
    // A loadOlder still in flight is now stale and returns without clearing its flag, so it is
    // cleared here; otherwise later calls would be refused.
    _isLoadingOlder = false;
    _eventsError.reset();
    _events.clear();
    _hasMoreOlder = true;
    notify();
    HistoryCore &core = _core;
    const auto stale = [&] { return !alive || _disposed || _generation != generation; };
    try {
        QList<UnifiedEvent> page = co_await core.historyEvents(_sessionId, historyEventFilterTypes(filter), std::nullopt);
        if (stale())
            co_return false;
        showFirstPage(std::move(page));
        co_return true;
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        if (stale())
            co_return false;
        _eventsError = text;
        _isLoading = false;
        notify();
        co_return false;
    }
}

void HistorySessionDetailController::showFirstPage(QList<UnifiedEvent> page)
{
    // A full page is taken to mean more may exist: 100 events leave it true, 99 make it false.
    // With exactly 100 stored, one further read returns an empty page and ends the paging.
    _hasMoreOlder = page.size() == pageSize;
    _events = std::move(page);
    _isLoading = false;
    notify();
}

bool HistorySessionDetailController::canAct() const
{
    // Requires a loaded session that has ended and neither action running, so a merge and a
    // deletion exclude each other.
    return !_disposed && _session && _session->endedAt() && !_isMerging && !_isDeleting;
}

QCoro::Task<bool> HistorySessionDetailController::mergeWith(QString otherSessionId)
{
    // This lambda is a coroutine, and its captures live in the closure, not in the coroutine
    // frame. runAction holds the closure in its by-value request parameter until the await ends,
    // which keeps both ids valid.
    return runAction(_isMerging, [otherSessionId, target = _sessionId](HistoryCore &core) -> QCoro::Task<void> {
        co_await core.mergeHistorySessions(otherSessionId, target);
    });
}

QCoro::Task<bool> HistorySessionDetailController::deleteSession()
{
    return runAction(_isDeleting, [id = _sessionId](HistoryCore &core) { return core.deleteHistorySession(id); });
}

QCoro::Task<bool> HistorySessionDetailController::runAction(bool &busy,
                                                            std::function<QCoro::Task<void>(HistoryCore &)> request)
{
    if (!canAct())
        co_return false;
    // No generation is compared: a filter change during the action must not stop busy from being
    // lowered.
    const LifetimeToken alive = _lifetime.token();
    busy = true;
    _actionError.reset();
    notify();
    try {
        co_await request(_core);
        // busy refers to a member of this object, so it may be written only after the token check.
        if (!alive)
            co_return false;
        // Success leaves the loaded session, counters and events as they were; showing the result
        // takes another initialize.
        busy = false;
        notify();
        co_return true;
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        if (!alive)
            co_return false;
        busy = false;
        _actionError = text;
        notify();
        co_return false;
    }
}
