/*
 * Pages through the stored sessions, pairs each with its counters, and follows the core's active
 * session and pending resume. initialize and loadMore both run load, which publishes a page only
 * when the sessions and all their statistics have arrived. A first-page load raises _generation,
 * which makes loads in flight stale. Core changes arrive through the subscription made in the
 * constructor and may trigger a reload, while resumeSession runs independently of the loads.
 */
#include "features/history/application/history_session_list_controller.h"

#include "core/common/lumora_exception.h"
#include "features/history/application/history_core.h"

#include <exception>
#include <vector>

HistorySessionListController::HistorySessionListController(HistoryCore &core, QObject *parent)
    : QObject(parent), _core(core)
{
    // Both values are read before subscribing, so handleCoreChanged has a baseline to compare
    // with.
    _activeSessionId = _core.activeHistorySessionId();
    _isAwaitingResume = _core.isAwaitingSessionResume();
    _coreConnection = _core.subscribe(this, [this] { handleCoreChanged(); });
}

HistorySessionListController::~HistorySessionListController() { dispose(); }

void HistorySessionListController::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    ++_generation;
    QObject::disconnect(_coreConnection);
    _lifetime.dispose();
}

void HistorySessionListController::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

SessionEventStatistics HistorySessionListController::statisticsFor(const QString &sessionId) const
{
    // An unknown id yields default-constructed statistics, since QHash::value does not insert or
    // fail.
    return _statistics.value(sessionId);
}

bool HistorySessionListController::canResume(const LumoraSession &session, qsizetype index) const
{
    // The index must be the position in the whole list: sessions are newest first, so 0 is the
    // newest.
    return index == 0 && session.endedAt().has_value() && !_activeSessionId && !_isAwaitingResume;
}

QCoro::Task<void> HistorySessionListController::initialize() { return load(true); }

QCoro::Task<void> HistorySessionListController::loadMore() { return load(false); }

QCoro::Task<void> HistorySessionListController::load(bool reset)
{
    if (_disposed || (!reset && (_isLoadingMore || !_hasMore)))
        co_return;
    if (reset)
        ++_generation;
    const quint64 generation = _generation;
    const LifetimeToken alive = _lifetime.token();
    if (reset) {
        _isLoading = true;
        // A loadMore made stale by this reset returns without touching its flag, so the flag is
        // lowered here.
        _isLoadingMore = false;
        _hasMore = true;
        _error.reset();
        _loadMoreError.reset();
        _sessions.clear();
        _statistics.clear();
    } else {
        _isLoadingMore = true;
        _loadMoreError.reset();
    }
    notify();

    std::optional<qint64> cursor;
    // Paging continues from the start time of the last loaded session; without a cursor the read
    // begins at the newest.
    if (!reset && !_sessions.isEmpty())
        cursor = _sessions.constLast().startedAt().micros();
    HistoryCore &core = _core;
    const auto stale = [&] { return !alive || _disposed || _generation != generation; };
    try {
        const QList<LumoraSession> page = co_await core.historySessions(cursor, pageSize);
        if (stale())
            co_return;
        // Every request starts before the first is awaited; the page fails
        // when any of them fails.
        std::vector<QCoro::Task<SessionEventStatistics>> requests;
        requests.reserve(static_cast<size_t>(page.size()));
        for (const LumoraSession &session : page)
            requests.push_back(core.historyStatistics(session.sessionId()));
        QList<SessionEventStatistics> statistics;
        std::exception_ptr firstFailure;
        // Every request is awaited even after a failure, and the first failure in page order is
        // kept.
        for (QCoro::Task<SessionEventStatistics> &request : requests) {
            try {
                statistics.append(co_await request);
            } catch (...) {
                if (!firstFailure)
                    firstFailure = std::current_exception();
            }
        }
        // A failed request adds no entry, so the two lists line up by index only if nothing
        // failed. Rethrowing here keeps the loop below from reading past the end of statistics.
        if (firstFailure)
            std::rethrow_exception(firstFailure);
        if (stale())
            co_return;
        for (qsizetype i = 0; i < page.size(); ++i) {
            _sessions.append(page.at(i));
            _statistics.insert(page.at(i).sessionId(), statistics.at(i));
        }
        // 25 sessions mean another page may follow; 24 or fewer end the paging.
        _hasMore = page.size() == pageSize;
        _isLoading = false;
        _isLoadingMore = false;
        notify();
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        if (stale())
            co_return;
        // A failed first page and a failed further page are reported separately. The latter keeps
        // the loaded sessions and _hasMore, so loadMore can be called again from the same cursor.
        if (reset) {
            _error = text;
            _isLoading = false;
        } else {
            _loadMoreError = text;
            _isLoadingMore = false;
        }
        notify();
    }
}

void HistorySessionListController::handleCoreChanged()
{
    if (_disposed)
        return;
    const std::optional<QString> active = _core.activeHistorySessionId();
    const bool awaiting = _core.isAwaitingSessionResume();
    if (active == _activeSessionId && awaiting == _isAwaitingResume)
        return;
    // Has to be computed before _activeSessionId is overwritten.
    const bool activeChanged = active != _activeSessionId;
    _activeSessionId = active;
    _isAwaitingResume = awaiting;
    // A generation of 0 means nothing was loaded yet, so there is no list to refresh. The reload
    // notifies by itself, and its coroutine runs on after the local task is destroyed. A change of
    // the pending resume alone needs only a notification.
    if (activeChanged && _generation > 0) {
        QCoro::Task<void> reload = initialize();
        return;
    }
    notify();
}

QCoro::Task<void> HistorySessionListController::resumeSession(QString sessionId)
{
    // A second call while one is running completes normally without resuming anything.
    if (_resumingSessionId || _disposed)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _resumingSessionId = sessionId;
    notify();
    HistoryCore &core = _core;
    try {
        co_await core.resumeHistorySession(sessionId);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The id is cleared before rethrowing so that another attempt is accepted. Only the token
        // is checked, because a reload during the resume raises _generation and must not leave the
        // id set. The caller gets the failure even when the controller is gone.
        if (alive) {
            _resumingSessionId.reset();
            notify();
        }
        std::rethrow_exception(failure);
    }
    if (alive) {
        _resumingSessionId.reset();
        notify();
    }
}
