/*
 * Pages through stored sessions to offer merge candidates for one target session, and tracks which
 * is selected. Loading is a coroutine that can be overtaken by a restart or by disposal while it
 * waits, so each load remembers a generation and a lifetime token and drops its result when either
 * is out of date. Views follow the state through the changed signal.
 */
#include "features/history/application/history_merge_controller.h"

#include "core/common/lumora_exception.h"
#include "features/history/application/history_core.h"

HistoryMergeController::HistoryMergeController(HistoryCore &core, QString targetSessionId, QObject *parent)
    : QObject(parent), _core(core), _target(std::move(targetSessionId))
{
}

HistoryMergeController::~HistoryMergeController() { dispose(); }

// Safe to repeat, as the destructor calls it too. Raising the generation and ending the lifetime
// make a suspended load stop at its next check.
void HistoryMergeController::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    ++_generation;
    _lifetime.dispose();
}

void HistoryMergeController::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

// Does not check the id against the candidates, and a reload leaves the selection as it is.
void HistoryMergeController::select(const QString &sessionId)
{
    if (_selected == sessionId)
        return;
    _selected = sessionId;
    notify();
}

QCoro::Task<void> HistoryMergeController::initialize() { return load(true); }

QCoro::Task<void> HistoryMergeController::loadMore() { return load(false); }

QCoro::Task<void> HistoryMergeController::load(bool reset)
{
    if (_disposed || (!reset && (_isLoadingMore || !_hasMore)))
        co_return;
    // A restart makes any load still waiting stale, so its old page cannot land in the cleared
    // list.
    if (reset)
        ++_generation;
    const quint64 generation = _generation;
    const LifetimeToken alive = _lifetime.token();
    if (reset) {
        _isLoading = true;
        _isLoadingMore = false;
        _error.reset();
        _candidates.clear();
        _cursor.reset();
        _hasMore = true;
    } else {
        _isLoadingMore = true;
        _error.reset();
    }
    notify();
    HistoryCore &core = _core;
    // The token is tested first: if the controller is gone, the short circuit avoids reading its
    // members.
    const auto stale = [&] { return !alive || _disposed || _generation != generation; };
    try {
        qsizetype lastPageSize = 0;
        // A full page may hold nothing usable, such as running sessions or the target itself, so
        // the next page is tried, up to a fixed number of rounds.
        for (int round = 0; round < pagesPerLoad; ++round) {
            const QList<LumoraSession> page = co_await core.historySessions(_cursor, pageSize);
            if (stale())
                co_return;
            ++_pagesFetched;
            lastPageSize = page.size();
            // Pages come newest first, so the last entry is the oldest and the next request
            // continues before it.
            if (!page.isEmpty())
                _cursor = page.constLast().startedAt().micros();
            int added = 0;
            for (const LumoraSession &session : page) {
                if (session.endedAt() && session.sessionId() != _target) {
                    _candidates.append(session);
                    ++added;
                }
            }
            if (page.size() < pageSize || added > 0)
                break;
        }
        // A full last page suggests more. If the total is an exact multiple of the page size, one
        // further load gets an empty page and ends the paging.
        _hasMore = lastPageSize == pageSize;
        _isLoading = false;
        _isLoadingMore = false;
        notify();
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        if (stale())
            co_return;
        // Candidates and cursor survive a failure, so a later loadMore resumes after the last page
        // received.
        _error = text;
        _isLoading = false;
        _isLoadingMore = false;
        notify();
    }
}
