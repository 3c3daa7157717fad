/*
 * Merges the live events, the rows retained while scrolled up and the older pages into one
 * timeline ordered by sequence. Callers pass in the live list, and the model remembers the
 * previous one to see what left it. liveEventsChanged fills the retained rows, loadOlder the older
 * ones, and enforceRetentionLimit trims both. rows() patches its cached result when the changes
 * noted since its previous call allow that, and otherwise projects everything again. A generation
 * number lets a suspended page load notice that the model was reset meanwhile.
 */
#include "features/stream/domain/stream_timeline_model.h"

#include <algorithm>
#include <limits>

namespace {

bool bySequence(const UnifiedEvent &a, const UnifiedEvent &b) { return a.sequence() < b.sequence(); }

// Events are immutable values: two copies of one event share their payload
// object. An event the controller replaced by a new one differs here.
bool sameTimelineEventCopy(const UnifiedEvent &a, const UnifiedEvent &b)
{
    // The quick answer for the usual case; copies with separate records go through the field
    // comparison, where a changed policy decision also counts as a different event.
    if (a.sharesRecordWith(b))
        return true;
    const EventPolicyDecision &p = a.policy();
    const EventPolicyDecision &q = b.policy();
    return a.sequence() == b.sequence() && a.payload() == b.payload() && a.type() == b.type() &&
           a.eventId() == b.eventId() && a.receivedAt() == b.receivedAt() &&
           p.visibleInChatWidget == q.visibleInChatWidget && p.ttsAllowed == q.ttsAllowed &&
           p.summaryAllowed == q.summaryAllowed && p.flaggedAsSpam == q.flaggedAsSpam &&
           p.blacklistedWord == q.blacklistedWord;
}

bool sameTimelineSummaries(const QList<SummaryChatEntry> &a, const QList<SummaryChatEntry> &b)
{
    // Compares the fields that projectedRows puts into a summary row, position by position, so the
    // same summaries in another order count as changed.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].requestId != b[i].requestId || a[i].sequenceAnchor != b[i].sequenceAnchor ||
            a[i].localOrder != b[i].localOrder || a[i].text != b[i].text || a[i].assistantName != b[i].assistantName)
            return false;
    }
    return true;
}

// How many events at the start of `before` left when `after` continues the
// rest of it unchanged (what a live list does as chat arrives), or -1 when
// `after` is not such a continuation.
qsizetype timelineEventsDroppedBefore(const QList<UnifiedEvent> &before, const QList<UnifiedEvent> &after)
{
    // Starts as if nothing overlapped, which stands when `after` is empty or begins with an
    // unknown id. With A B C before and B C D after, B is found at 1, B and C are compared, and
    // the result is 1.
    qsizetype dropped = before.size();
    if (!after.isEmpty()) {
        const QString &first = after.first().eventId();
        for (qsizetype i = 0; i < before.size(); ++i) {
            if (before[i].eventId() == first) {
                dropped = i;
                break;
            }
        }
    }
    const qsizetype overlap = before.size() - dropped;
    // The remainder must reappear whole: A B C followed by just B leaves an overlap of 2 against a
    // size of 1.
    if (overlap > after.size())
        return -1;
    for (qsizetype i = 0; i < overlap; ++i)
        if (!sameTimelineEventCopy(before[dropped + i], after[i]))
            return -1;
    return dropped;
}

} // namespace

bool StreamTimelineModel::setSession(const std::optional<QString> &sessionKey, bool demoDataActive,
                                     const QList<UnifiedEvent> &live)
{
    // With the same session and flag a different `live` is ignored here; it comes in through
    // liveEventsChanged.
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
    // A loadOlder suspended in its fetch compares this number when it resumes and then leaves the
    // new state alone.
    ++_generation;
    forgetRows();
    _older.clear();
    _olderIds.clear();
    _retained.clear();
    _retainedIds.clear();
    // Becomes the baseline for the next liveEventsChanged, so events of the previous session are
    // not taken for rows that just left and retained.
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
        // Usually the new list continues the last one after its oldest
        // events: those are the ones that left. Otherwise every old id is
        // looked up in the new list.
        const qsizetype dropped = timelineEventsDroppedBefore(_lastLive, live);
        // With A B C D before and C D E now, two were dropped and 3 - (4 - 2) = 1 arrived.
        const qsizetype arrived = dropped < 0 ? 0 : live.size() - (_lastLive.size() - dropped);
        QSet<QString> stillLive;
        // With few arrivals, scanning them for each dropped event costs less than building a set
        // of the whole live list on every change.
        const bool shifted = dropped >= 0 && arrived <= 32;
        if (!shifted)
            for (const UnifiedEvent &event : live)
                stillLive.insert(event.eventId());
        // An id that left the front may have come back among the newest events; it is still live
        // then and must not be retained as well.
        const auto arrivedAgain = [&](const QString &id) {
            for (qsizetype i = live.size() - arrived; i < live.size(); ++i)
                if (live[i].eventId() == id)
                    return true;
            return false;
        };
        bool added = false;
        const qsizetype keptBefore = _retained.size();
        // Without a clean shift any old event may have left, so the whole list is checked against
        // the ids still live.
        const qsizetype candidates = shifted ? dropped : _lastLive.size();
        for (qsizetype i = 0; i < candidates; ++i) {
            const UnifiedEvent &event = _lastLive[i];
            const QString &id = event.eventId();
            if ((shifted ? arrivedAgain(id) : stillLive.contains(id)) || _olderIds.contains(id) ||
                _retainedIds.contains(id))
                continue;
            _retainedIds.insert(id);
            // Tells patchRows that this row moved from the live list to the retained ones since
            // the last rows() call, which it can follow.
            noteKeptRowChange(_retainedSinceRows, id);
            _retained.append(event);
            added = true;
        }
        // The order check begins at the last row kept before, so it covers the seam and the new
        // rows without walking the whole list.
        if (added) {
            // What leaves the live list is usually newer than all kept rows.
            if (!std::is_sorted(_retained.cbegin() + std::max<qsizetype>(0, keptBefore - 1), _retained.cend(), bySequence))
                std::stable_sort(_retained.begin(), _retained.end(), bySequence);
            // Its binary searches need `_retained` in ascending order, and unlike `_older` it does
            // not check that list itself.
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
    // Leaving the live end needs no more than the flag: `_lastLive` is current already, because
    // liveEventsChanged records the list in both modes.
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
    // The order decides which copy of an event is shown: a live one replaces an older page's copy,
    // and that one replaces a retained copy.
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
    // At the same sequence an event precedes a summary, so a summary anchored at 50 follows event
    // 50; summaries sharing an anchor go by their local order.
    std::stable_sort(rows.begin(), rows.end(), [](const StreamTimelineRow &a, const StreamTimelineRow &b) {
        if (a.sequence != b.sequence)
            return a.sequence < b.sequence;
        if (a.isSummary() != b.isSummary())
            return !a.isSummary();
        return a.localOrder < b.localOrder;
    });
    return rows;
}

const QList<StreamTimelineRow> &StreamTimelineModel::rows(const QList<UnifiedEvent> &live,
                                                         const QList<SummaryChatEntry> &summaries,
                                                         const StreamTimelineVisibilityPolicy &policy,
                                                         const WorkspaceFilter &inWorkspace, quint64 filterRevision)
{
    // A change in one of these can alter rows that are already shown, which patchRows would miss
    // because it looks at the live and kept events.
    const bool patchable = _rowCache.valid && _rowCache.showModerationEvents == policy.showsModerationEvents() &&
                           _rowCache.filterRevision == filterRevision &&
                           sameTimelineSummaries(_rowCache.summaries, summaries);
    _rowCache.patched = patchable && patchRows(live, policy, inWorkspace);
    if (!_rowCache.patched) {
        _rowCache.rows = projectedRows(live, summaries, policy, inWorkspace);
        _rowCache.eventIds.clear();
        for (const StreamTimelineRow &row : std::as_const(_rowCache.rows))
            if (!row.isSummary())
                _rowCache.eventIds.insert(row.event->eventId());
        _rowCache.valid = true;
        _rowCache.patch = RowsPatch{};
        _rowCache.showModerationEvents = policy.showsModerationEvents();
        _rowCache.filterRevision = filterRevision;
        _rowCache.summaries = summaries;
    }
    // Recorded on both paths, together with clearing the two change sets, so that the next patch
    // is measured from exactly the rows returned here.
    _rowCache.live = live;
    _retainedSinceRows.clear();
    _releasedSinceRows.clear();
    // The reference points into the cache, so the next rows() call changes the list behind it.
    return _rowCache.rows;
}

void StreamTimelineModel::noteKeptRowChange(QSet<QString> &changes, const QString &id)
{
    // Without valid cached rows there is nothing to patch, and the next rows() call projects
    // everything anyway.
    if (!_rowCache.valid)
        return;
    // Nobody asked for rows for a long while: project again when they do.
    if (changes.size() >= std::max<qsizetype>(_retentionLimit, 4096)) {
        // This also empties both change sets, so they stay bounded: at the default limit of 3000 a
        // set holds no more than 4096 ids.
        forgetRows();
        return;
    }
    changes.insert(id);
}

// Every refusal comes before the first change to the cached rows and ids, so returning false
// leaves nothing half applied. Keep new checks above the point where rows are removed.
bool StreamTimelineModel::patchRows(const QList<UnifiedEvent> &live, const StreamTimelineVisibilityPolicy &policy,
                                    const WorkspaceFilter &inWorkspace)
{
    const QList<UnifiedEvent> &before = _rowCache.live;
    const qsizetype dropped = timelineEventsDroppedBefore(before, live);
    if (dropped < 0)
        return false;
    // Appending matches the order of a full projection only if the live sequences strictly ascend;
    // a tie or a step back needs the sort.
    for (qsizetype i = 1; i < live.size(); ++i)
        if (live[i].sequence() <= live[i - 1].sequence())
            return false;
    QList<StreamTimelineRow> &rows = _rowCache.rows;
    QSet<QString> &shown = _rowCache.eventIds;

    // Arrived: new ids only, sorting after every row.
    const qsizetype overlap = before.size() - dropped;
    // The last row may be a summary, and its anchor counts too: after a summary at 90, an arriving
    // event 90 belongs before it and cannot be appended.
    qint64 newest = rows.isEmpty() ? std::numeric_limits<qint64>::min() : rows.last().sequence;
    QList<StreamTimelineRow> arrived;
    for (qsizetype i = overlap; i < live.size(); ++i) {
        const UnifiedEvent &event = live[i];
        const QString &id = event.eventId();
        // Such an id would replace the copy already held instead of adding a row at the end.
        if (shown.contains(id) || _olderIds.contains(id) || _retainedIds.contains(id))
            return false;
        // Hidden events are skipped before the comparison with `newest`, so they neither raise it
        // nor force a full projection through it.
        if (!policy.allows(event) || (inWorkspace && !inWorkspace(event)))
            continue;
        if (event.sequence() <= newest)
            return false;
        newest = event.sequence();
        arrived.append(StreamTimelineRow{event, QStringLiteral("event:") + id, event.sequence(), 0, {}, {}});
    }

    // Left the live list: kept as they are, or gone.
    QSet<QString> leaving;
    QSet<QString> droppedIds;
    for (qsizetype i = 0; i < dropped; ++i) {
        const UnifiedEvent &event = before[i];
        const QString &id = event.eventId();
        // Noted even for events that are not shown, because liveEventsChanged retains events
        // without asking the policy or the filter, and the check below expects to find those ids
        // here.
        droppedIds.insert(id);
        if (!shown.contains(id))
            continue;
        if (_olderIds.contains(id))
            return false; // the older page's copy shows from now on
        if (_retainedIds.contains(id)) {
            // The shown row may stay only if the retained copy equals it. The search goes by
            // sequence, so if another event with the same sequence comes first, the comparison
            // fails and everything is projected again.
            const auto kept = std::lower_bound(_retained.cbegin(), _retained.cend(), event, bySequence);
            if (!_retainedSinceRows.contains(id) || kept == _retained.cend() || !sameTimelineEventCopy(*kept, event))
                return false;
            continue;
        }
        // Neither kept list holds the event, as happens while following the live end, so its row
        // goes.
        leaving.insert(id);
    }
    // Only what left the live list since the last rows is newly retained
    // (an event that came and went in between was never shown here).
    for (const QString &id : std::as_const(_retainedSinceRows))
        if (!droppedIds.contains(id))
            return false;

    // Released kept rows go unless another copy stays.
    if (!_releasedSinceRows.isEmpty()) {
        QSet<QString> liveIds;
        for (const UnifiedEvent &event : live)
            liveIds.insert(event.eventId());
        for (const QString &id : std::as_const(_releasedSinceRows)) {
            if (!shown.contains(id) || liveIds.contains(id))
                continue;
            // The copy that remains may differ from the one shown, and a full projection is what
            // picks it up.
            if (_olderIds.contains(id) || _retainedIds.contains(id))
                return false;
            leaving.insert(id);
        }
    }

    RowsPatch patch;
    patch.before = rows.size();
    if (!leaving.isEmpty()) {
        const auto leaves = [&](const StreamTimelineRow &row) {
            return !row.isSummary() && leaving.contains(row.event->eventId());
        };
        // Usually the oldest rows go: cut them off the start.
        qsizetype fromStart = 0;
        while (fromStart < rows.size() && leaves(rows[fromStart]))
            ++fromStart;
        for (qsizetype i = 0; i < fromStart; ++i)
            patch.removedKeys.insert(rows[i].key);
        // One cut suffices if the run at the start holds everything that leaves. If 1, 2 and 3
        // leave but a summary sits before 3, the run stops at 2, the whole list is scanned and
        // removedFromStart stays 0.
        if (fromStart == leaving.size()) {
            rows.remove(0, fromStart);
            patch.removedFromStart = fromStart;
        } else {
            rows.removeIf([&](const StreamTimelineRow &row) {
                if (!leaves(row))
                    return false;
                patch.removedKeys.insert(row.key);
                return true;
            });
        }
        for (const QString &id : std::as_const(leaving))
            shown.remove(id);
    }
    patch.appended = arrived.size();
    for (StreamTimelineRow &row : arrived) {
        shown.insert(row.event->eventId());
        rows.append(std::move(row));
    }
    _rowCache.patch = std::move(patch);
    return true;
}

bool StreamTimelineModel::shouldLoadOlder(double offset, double minExtent) const
{
    // While following there is no point in loading, since older rows are dropped on the return to
    // the live end.
    if (_following || _loadingOlder || !_hasMoreOlder)
        return false;
    // With the top at -500, an offset of -360 or less starts a load.
    return offset <= minExtent + loadOlderDistance;
}

void StreamTimelineModel::enforceRetentionLimit()
{
    const qsizetype kept = keptRowCount();
    const qsizetype excess = kept - _retentionLimit;
    if (excess <= 0)
        return;
    // Both lists ascend by sequence, so this runs in steps of the excess,
    // not of the rows kept (it runs for every notification at the limit).
    if (!std::is_sorted(_older.cbegin(), _older.cend(), bySequence))
        std::stable_sort(_older.begin(), _older.end(), bySequence);
    const auto countBelow = [](const QList<UnifiedEvent> &events, qint64 sequence) {
        return std::partition_point(events.cbegin(), events.cend(),
                                    [sequence](const UnifiedEvent &event) { return event.sequence() < sequence; }) -
               events.cbegin();
    };
    // Rows above the reading position, less a protected quarter of the
    // limit, may go from the top; the rest of the excess goes from the bottom.
    const qsizetype readingIndex = _reading ? countBelow(_older, *_reading) + countBelow(_retained, *_reading) : kept;
    // Without a reading position all kept rows count as above it. With a limit of 100, 110 rows
    // kept and 30 above the reader, 30 - 25 = 5 may go from the top, and the other 5 of the excess
    // go from the bottom.
    const qsizetype releasableAbove = std::max<qsizetype>(0, readingIndex - _retentionLimit / 4);
    const qsizetype fromTop = std::min(excess, releasableAbove);
    const qsizetype fromBottom = excess - fromTop;
    // The n-th smallest and n-th largest sequence of both lists together.
    const auto nthFromTop = [&](qsizetype n) {
        // Steps through both lists as a merge would, taking the smaller front each time: for 1 4
        // and 2 3, the third step gives 3.
        qsizetype a = 0;
        qsizetype b = 0;
        qint64 sequence = 0;
        for (qsizetype step = 0; step < n; ++step) {
            const bool fromOlder = b >= _retained.size() ||
                                   (a < _older.size() && _older[a].sequence() <= _retained[b].sequence());
            sequence = fromOlder ? _older[a++].sequence() : _retained[b++].sequence();
        }
        return sequence;
    };
    const auto nthFromBottom = [&](qsizetype n) {
        // The same walk from the newest end: for 1 4 and 2 3, two steps take 4 and then 3.
        qsizetype a = _older.size();
        qsizetype b = _retained.size();
        qint64 sequence = 0;
        for (qsizetype step = 0; step < n; ++step) {
            const bool fromOlder =
                b == 0 || (a > 0 && _older[a - 1].sequence() >= _retained[b - 1].sequence());
            sequence = fromOlder ? _older[--a].sequence() : _retained[--b].sequence();
        }
        return sequence;
    };
    // Releasing by sequence instead of by count lets copies of an event in both lists go together;
    // with equal sequences at a threshold, somewhat more than the excess may go.
    const std::optional<qint64> topThreshold = fromTop > 0 ? std::optional<qint64>(nthFromTop(fromTop)) : std::nullopt;
    const std::optional<qint64> bottomThreshold =
        fromBottom > 0 ? std::optional<qint64>(nthFromBottom(fromBottom)) : std::nullopt;
    // Released: a run at the start (up to the top threshold) and one at the end.
    const auto release = [&](QList<UnifiedEvent> &events, QSet<QString> &ids) {
        const qsizetype head =
            topThreshold ? std::partition_point(events.cbegin(), events.cend(),
                                                [&](const UnifiedEvent &event) { return event.sequence() <= *topThreshold; }) -
                               events.cbegin()
                         : 0;
        // Never before `head`, so the two runs cannot overlap when the thresholds meet, and the
        // sizes removed below stay valid.
        const qsizetype tail = std::max(
            head, bottomThreshold ? countBelow(events, *bottomThreshold) : events.size());
        const auto forget = [&](qsizetype from, qsizetype to) {
            for (qsizetype i = from; i < to; ++i) {
                ids.remove(events[i].eventId());
                noteKeptRowChange(_releasedSinceRows, events[i].eventId());
            }
        };
        // The ids are read while the events still exist. The end is cut before the start, because
        // cutting the start first would shift `tail`.
        forget(0, head);
        forget(tail, events.size());
        events.remove(tail, events.size() - tail);
        events.remove(0, head);
    };
    release(_older, _olderIds);
    release(_retained, _retainedIds);
    if (fromTop > 0) {
        qint64 oldestKept = std::numeric_limits<qint64>::max();
        if (!_older.isEmpty())
            oldestKept = std::min(oldestKept, _older.first().sequence());
        if (!_retained.isEmpty())
            oldestKept = std::min(oldestKept, _retained.first().sequence());
        // The maximum stands for no kept rows, and the cursor then stays as it was. Otherwise, if
        // 101 to 105 were released and 106 is now the oldest, the next fetch asks for events
        // before 106.
        if (oldestKept != std::numeric_limits<qint64>::max())
            _olderCursor = oldestKept;
        // The released rows can be fetched again, even if an earlier run had reached the end of
        // the store.
        _hasMoreOlder = true;
    }
    // Stays set until the next reset, and liveEventsChanged retains nothing more meanwhile.
    if (fromBottom > 0)
        _newerRowsReleased = true;
}

// The parameters are taken by value because they are used after a suspension, when the caller's
// own objects may be gone.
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
    // An earlier cursor goes before the oldest shown row: it has already moved past pages whose
    // events were hidden, which would otherwise be fetched again.
    qint64 cursor = _olderCursor.value_or(shown.first().sequence());
    _loadingOlder = true;

    bool completed = false;
    qsizetype lastPageSize = 0;
    try {
        for (int page = 0; page < maxPagesPerRun; ++page) {
            const QList<UnifiedEvent> events = co_await fetch(cursor);
            // `alive` is tested first, since the other two read members that no longer exist once
            // the model is destroyed.
            if (!alive || _generation != generation || _sessionKey != session)
                break;
            lastPageSize = events.size();
            // Pages come oldest first, so the first event bounds the next fetch. It is taken
            // before filtering, so a page of hidden events still moves the cursor on.
            if (!events.isEmpty())
                cursor = events.first().sequence();
            bool addedAny = false;
            for (const UnifiedEvent &event : events) {
                // Ids that are live or retained are not excluded here; projectedEvents merges such
                // copies into one.
                if (!policy.allows(event) || (inWorkspace && !inWorkspace(event)) || _olderIds.contains(event.eventId()))
                    continue;
                _olderIds.insert(event.eventId());
                _older.append(event);
                addedAny = true;
                forgetRows();
            }
            // A short page means the store is exhausted, and one added event is enough for this
            // run. A full page of 120 that adds nothing leads on to the next page.
            if (lastPageSize < pageSize || addedAny) {
                completed = true;
                break;
            }
            // Four full pages without a new row still count as completed, so the cursor is saved
            // and the next run continues beyond those 480 events.
            if (page == maxPagesPerRun - 1)
                completed = true;
        }
    } catch (...) {
        // A failed fetch stops further paging until a reset or a release from the top sets this
        // flag again; the stored cursor does not move.
        if (alive && _generation == generation && _sessionKey == session)
            _hasMoreOlder = false;
    }
    // After a reset `_loadingOlder` may belong to a newer run, so an outdated one must return
    // without clearing it.
    if (!alive || _generation != generation)
        co_return;
    if (completed && _sessionKey == session) {
        _olderCursor = cursor;
        // A later page holds smaller sequences but was appended behind the earlier ones.
        std::stable_sort(_older.begin(), _older.end(), bySequence);
        // Set before the limit is enforced, because that step may turn it back to true and move
        // the cursor just stored.
        _hasMoreOlder = lastPageSize == pageSize;
        enforceRetentionLimit();
    }
    _loadingOlder = false;
}
