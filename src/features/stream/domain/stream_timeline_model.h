#pragma once

#include "core/common/lifetime_guard.h"
#include "core/events/domain/unified_event.h"
#include "features/ai_summary/domain/summary_chat_entry.h"
#include "features/stream/domain/stream_timeline_visibility_policy.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

// One row of the chat timeline: an event, or a summary posted into the chat.
struct StreamTimelineRow {
    std::optional<UnifiedEvent> event;
    QString key; // "event:<id>" or "summary:<request id>"
    qint64 sequence = 0;
    qint64 localOrder = 0;
    QString assistantName;
    QString text;

    bool isSummary() const { return !event.has_value(); }
};

// The chat timeline's data, without widgets: it merges the live events,
// the rows kept after they left the live list while the streamer was
// scrolled up, and the older pages loaded from the store, and pages older
// events in as the top is approached.
//
// What is kept while scrolled up is bounded: past `retentionLimit` rows of
// retained and older events together, rows far from where the streamer is
// reading are released. The oldest go first (the older-page cursor moves up
// to the oldest kept row, so they come back from the store when the
// streamer scrolls up to them again); a quarter of the limit above the
// reading position is never released. When that is not enough (the
// streamer reads at the very top while chat pours in), the newest kept rows
// go and newerRowsReleased() says so: scrolling down to them returns to the
// live end, which the jump button does anyway.
class StreamTimelineModel {
public:
    static constexpr int pageSize = 120;
    static constexpr int maxPagesPerRun = 4;
    static constexpr double loadOlderDistance = 140;
    static constexpr qsizetype defaultRetentionLimit = 3000;

    // Up to 120 events of the session with a smaller sequence, oldest first.
    using FetchOlder = std::function<QCoro::Task<QList<UnifiedEvent>>(qint64 beforeSequence)>;
    // Whether the controller shows an event in the workspace at all (a
    // Twitch shared-chat message is left out while shared chat is off).
    using WorkspaceFilter = std::function<bool(const UnifiedEvent &)>;

    explicit StreamTimelineModel(qsizetype retentionLimit = defaultRetentionLimit) : _retentionLimit(retentionLimit) {}

    // The session (none for demo data or no session) and the demo flag.
    // A change of either resets everything and follows the live end again.
    // Returns whether it changed.
    bool setSession(const std::optional<QString> &sessionKey, bool demoDataActive, const QList<UnifiedEvent> &live);
    const std::optional<QString> &sessionKey() const { return _sessionKey; }

    // Keeps the rows that left the live list while not following.
    void liveEventsChanged(const QList<UnifiedEvent> &live);
    // The list reports whether it follows its live end; returning to it
    // drops every older and retained row. Returns whether it changed.
    bool setFollowingLiveEdge(bool following, const QList<UnifiedEvent> &live);
    bool followingLiveEdge() const { return _following; }

    QList<UnifiedEvent> projectedEvents(const QList<UnifiedEvent> &live, const StreamTimelineVisibilityPolicy &policy,
                                        const WorkspaceFilter &inWorkspace) const;
    QList<StreamTimelineRow> projectedRows(const QList<UnifiedEvent> &live, const QList<SummaryChatEntry> &summaries,
                                           const StreamTimelineVisibilityPolicy &policy,
                                           const WorkspaceFilter &inWorkspace) const;
    // The same rows as projectedRows(), patched from the previous call when
    // all that happened since is the usual change of a busy chat: events
    // arrived at the newest end, the oldest left the live list (kept or
    // dropped) or kept rows were released. Anything else (another session,
    // older pages, a change of the summaries, the policy or the workspace
    // filter, an event replaced or inserted in between) projects everything
    // again. `filterRevision` must change whenever `inWorkspace` may answer
    // differently for an event it answered before.
    const QList<StreamTimelineRow> &rows(const QList<UnifiedEvent> &live, const QList<SummaryChatEntry> &summaries,
                                         const StreamTimelineVisibilityPolicy &policy,
                                         const WorkspaceFilter &inWorkspace, quint64 filterRevision);
    // What the last rows() call changed when it patched: the rows before
    // it (`before` of them) lost `removedKeys` (`removedFromStart` of them at
    // the start) and gained `appended` rows at the end.
    struct RowsPatch {
        qsizetype before = 0;
        qsizetype removedFromStart = 0;
        QSet<QString> removedKeys;
        qsizetype appended = 0;
    };
    // Whether the last rows() call patched the rows before it.
    bool lastRowsPatched() const { return _rowCache.patched; }
    const RowsPatch &lastRowsPatch() const { return _rowCache.patch; }

    // Whether a scroll to `offset` (the top is `minExtent`) should load older pages.
    bool shouldLoadOlder(double offset, double minExtent) const;
    // Loads older pages (at most 4 per run) unless a run is going, there is
    // no session, nothing is shown or nothing more is left.
    QCoro::Task<void> loadOlder(FetchOlder fetch, QList<UnifiedEvent> live, StreamTimelineVisibilityPolicy policy,
                                WorkspaceFilter inWorkspace);

    // The sequence of the first row in view, as the list reports it.
    void setReadingPosition(std::optional<qint64> firstVisibleSequence) { _reading = firstVisibleSequence; }
    bool newerRowsReleased() const { return _newerRowsReleased; }

    bool isLoadingOlder() const { return _loadingOlder; }
    bool hasMoreOlder() const { return _hasMoreOlder; }
    qsizetype keptRowCount() const { return _older.size() + _retained.size(); }
    std::optional<qint64> olderCursor() const { return _olderCursor; }

private:
    // The rows last given by rows() and what they were projected from.
    struct RowCache {
        bool valid = false;
        bool patched = false;
        bool showModerationEvents = false;
        quint64 filterRevision = 0;
        QList<UnifiedEvent> live;
        QList<SummaryChatEntry> summaries;
        QList<StreamTimelineRow> rows;
        QSet<QString> eventIds; // of the event rows
        RowsPatch patch;
    };

    void reset(const QList<UnifiedEvent> &live);
    void enforceRetentionLimit();
    // Applies the changes since the last rows() call; false when they are
    // not of the kinds it can follow.
    bool patchRows(const QList<UnifiedEvent> &live, const StreamTimelineVisibilityPolicy &policy,
                   const WorkspaceFilter &inWorkspace);
    // The kept rows changed in a way the patch cannot follow.
    void forgetRows()
    {
        _rowCache.valid = false;
        _retainedSinceRows.clear();
        _releasedSinceRows.clear();
    }
    void noteKeptRowChange(QSet<QString> &changes, const QString &id);

    qsizetype _retentionLimit;
    std::optional<QString> _sessionKey;
    bool _demoDataActive = false;
    bool _following = true;
    QList<UnifiedEvent> _older;
    QSet<QString> _olderIds;
    QList<UnifiedEvent> _retained;
    QSet<QString> _retainedIds;
    QList<UnifiedEvent> _lastLive;
    bool _loadingOlder = false;
    bool _hasMoreOlder = true;
    int _generation = 0;
    std::optional<qint64> _olderCursor;
    std::optional<qint64> _reading;
    bool _newerRowsReleased = false;
    RowCache _rowCache;
    // Ids that left the live list into the retained rows, and ids of kept
    // rows released, since the last rows() call.
    QSet<QString> _retainedSinceRows;
    QSet<QString> _releasedSinceRows;
    LifetimeGuard _lifetime;
};
