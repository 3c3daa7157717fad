#include "features/stream/domain/stream_timeline_model.h"

#include <algorithm>

namespace {

bool bySequence(const UnifiedEvent &a, const UnifiedEvent &b) { return a.sequence() < b.sequence(); }

} // namespace

bool StreamTimelineModel::setSession(const std::optional<QString> &sessionKey, bool demoDataActive,
                                     const QList<UnifiedEvent> &live)
{
    if (sessionKey == _sessionKey && demoDataActive == _demoDataActive)
        return false;
    _sessionKey = sessionKey;
    _demoDataActive = demoDataActive;
    _following = true;
    reset(live);
    return true;
}

void StreamTimelineModel::reset(const QList<UnifiedEvent> &live)
{
    ++_generation;
    _older.clear();
    _olderIds.clear();
    _retained.clear();
    _retainedIds.clear();
    _lastLive = live;
    _loadingOlder = false;
    _hasMoreOlder = true;
    _olderCursor.reset();
    _newerRowsReleased = false;
}

void StreamTimelineModel::liveEventsChanged(const QList<UnifiedEvent> &live)
{
    // Once newer rows were released, rows leaving the live list would sit
    // beyond that gap: they are not kept either.
    if (!_following && !_lastLive.isEmpty() && !_newerRowsReleased) {
        QSet<QString> stillLive;
        for (const UnifiedEvent &event : live)
            stillLive.insert(event.eventId());
        bool added = false;
        for (const UnifiedEvent &event : std::as_const(_lastLive)) {
            const QString &id = event.eventId();
            if (stillLive.contains(id) || _olderIds.contains(id) || _retainedIds.contains(id))
                continue;
            _retainedIds.insert(id);
            _retained.append(event);
            added = true;
        }
        if (added) {
            std::stable_sort(_retained.begin(), _retained.end(), bySequence);
            enforceRetentionLimit();
        }
    }
    _lastLive = live;
}

bool StreamTimelineModel::setFollowingLiveEdge(bool following, const QList<UnifiedEvent> &live)
{
    if (following == _following)
        return false;
    _following = following;
    if (following)
        reset(live);
    return true;
}

QList<UnifiedEvent> StreamTimelineModel::projectedEvents(const QList<UnifiedEvent> &live,
                                                         const StreamTimelineVisibilityPolicy &policy,
                                                         const WorkspaceFilter &inWorkspace) const
{
    QHash<QString, qsizetype> indexById;
    QList<UnifiedEvent> events;
    const auto take = [&](const QList<UnifiedEvent> &source) {
        for (const UnifiedEvent &event : source) {
            if (!policy.allows(event) || (inWorkspace && !inWorkspace(event)))
                continue;
            if (const auto it = indexById.constFind(event.eventId()); it != indexById.cend()) {
                events[*it] = event; // the later copy wins
            } else {
                indexById.insert(event.eventId(), events.size());
                events.append(event);
            }
        }
    };
    take(_retained);
    take(_older);
    take(live);
    std::stable_sort(events.begin(), events.end(), bySequence);
    return events;
}

QList<StreamTimelineRow> StreamTimelineModel::projectedRows(const QList<UnifiedEvent> &live,
                                                            const QList<SummaryChatEntry> &summaries,
                                                            const StreamTimelineVisibilityPolicy &policy,
                                                            const WorkspaceFilter &inWorkspace) const
{
    QList<StreamTimelineRow> rows;
    for (const UnifiedEvent &event : projectedEvents(live, policy, inWorkspace))
        rows.append(StreamTimelineRow{event, QStringLiteral("event:") + event.eventId(), event.sequence(), 0, {}, {}});
    for (const SummaryChatEntry &summary : summaries)
        rows.append(StreamTimelineRow{std::nullopt, QStringLiteral("summary:") + summary.requestId, summary.sequenceAnchor,
                                      summary.localOrder, summary.assistantName, summary.text});
    std::stable_sort(rows.begin(), rows.end(), [](const StreamTimelineRow &a, const StreamTimelineRow &b) {
        if (a.sequence != b.sequence)
            return a.sequence < b.sequence;
        if (a.isSummary() != b.isSummary())
            return !a.isSummary();
        return a.localOrder < b.localOrder;
    });
    return rows;
}

bool StreamTimelineModel::shouldLoadOlder(double offset, double minExtent) const
{
    if (_following || _loadingOlder || !_hasMoreOlder)
        return false;
    return offset <= minExtent + loadOlderDistance;
}

void StreamTimelineModel::enforceRetentionLimit()
{
    const qsizetype excess = keptRowCount() - _retentionLimit;
    if (excess <= 0)
        return;
    QList<qint64> sequences;
    sequences.reserve(keptRowCount());
    for (const UnifiedEvent &event : std::as_const(_older))
        sequences.append(event.sequence());
    for (const UnifiedEvent &event : std::as_const(_retained))
        sequences.append(event.sequence());
    std::sort(sequences.begin(), sequences.end());
    // Rows above the reading position, less a protected quarter of the
    // limit, may go from the top; the rest of the excess goes from the bottom.
    const qsizetype readingIndex =
        _reading ? std::lower_bound(sequences.begin(), sequences.end(), *_reading) - sequences.begin() : sequences.size();
    const qsizetype releasableAbove = std::max<qsizetype>(0, readingIndex - _retentionLimit / 4);
    const qsizetype fromTop = std::min(excess, releasableAbove);
    const qsizetype fromBottom = excess - fromTop;
    const std::optional<qint64> topThreshold = fromTop > 0 ? std::optional<qint64>(sequences[fromTop - 1]) : std::nullopt;
    const std::optional<qint64> bottomThreshold =
        fromBottom > 0 ? std::optional<qint64>(sequences[sequences.size() - fromBottom]) : std::nullopt;
    const auto released = [&](const UnifiedEvent &event) {
        return (topThreshold && event.sequence() <= *topThreshold) || (bottomThreshold && event.sequence() >= *bottomThreshold);
    };
    const auto release = [&](QList<UnifiedEvent> &events, QSet<QString> &ids) {
        events.removeIf([&](const UnifiedEvent &event) {
            if (!released(event))
                return false;
            ids.remove(event.eventId());
            return true;
        });
    };
    release(_older, _olderIds);
    release(_retained, _retainedIds);
    if (fromTop > 0) {
        qint64 oldestKept = std::numeric_limits<qint64>::max();
        if (!_older.isEmpty())
            oldestKept = std::min(oldestKept, _older.first().sequence());
        if (!_retained.isEmpty())
            oldestKept = std::min(oldestKept, _retained.first().sequence());
        if (oldestKept != std::numeric_limits<qint64>::max())
            _olderCursor = oldestKept;
        _hasMoreOlder = true;
    }
    if (fromBottom > 0)
        _newerRowsReleased = true;
}

QCoro::Task<void> StreamTimelineModel::loadOlder(FetchOlder fetch, QList<UnifiedEvent> live,
                                                 StreamTimelineVisibilityPolicy policy, WorkspaceFilter inWorkspace)
{
    if (!_sessionKey || _loadingOlder || !_hasMoreOlder)
        co_return;
    const QList<UnifiedEvent> shown = projectedEvents(live, policy, inWorkspace);
    if (shown.isEmpty())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const int generation = _generation;
    const std::optional<QString> session = _sessionKey;
    qint64 cursor = _olderCursor.value_or(shown.first().sequence());
    _loadingOlder = true;

    bool completed = false;
    qsizetype lastPageSize = 0;
    try {
        for (int page = 0; page < maxPagesPerRun; ++page) {
            const QList<UnifiedEvent> events = co_await fetch(cursor);
            if (!alive || _generation != generation || _sessionKey != session)
                break;
            lastPageSize = events.size();
            if (!events.isEmpty())
                cursor = events.first().sequence();
            bool addedAny = false;
            for (const UnifiedEvent &event : events) {
                if (!policy.allows(event) || (inWorkspace && !inWorkspace(event)) || _olderIds.contains(event.eventId()))
                    continue;
                _olderIds.insert(event.eventId());
                _older.append(event);
                addedAny = true;
            }
            if (lastPageSize < pageSize || addedAny) {
                completed = true;
                break;
            }
            if (page == maxPagesPerRun - 1)
                completed = true;
        }
    } catch (...) {
        if (alive && _generation == generation && _sessionKey == session)
            _hasMoreOlder = false;
    }
    if (!alive || _generation != generation)
        co_return;
    if (completed && _sessionKey == session) {
        _olderCursor = cursor;
        std::stable_sort(_older.begin(), _older.end(), bySequence);
        _hasMoreOlder = lastPageSize == pageSize;
        enforceRetentionLimit();
    }
    _loadingOlder = false;
}
