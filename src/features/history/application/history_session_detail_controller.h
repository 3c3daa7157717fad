#pragma once

#include "core/common/lifetime_guard.h"
#include "core/events/domain/session_event_statistics.h"
#include "core/events/domain/unified_event.h"
#include "core/sessions/domain/lumora_session.h"
#include "features/history/domain/history_event_filter.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class HistoryCore;

// One stored session: its counters and its events, paged backwards from
// the newest in pages of 100 for the chosen filter, and its merge and
// deletion. `initialize` and `changeFilter` start a new generation; a page
// of an older one (and anything after dispose) is dropped.
class HistorySessionDetailController final : public QObject {
    Q_OBJECT

public:
    static constexpr int pageSize = 100;

    HistorySessionDetailController(HistoryCore &core, QString sessionId, QObject *parent = nullptr);
    ~HistorySessionDetailController() override;

    // The session, its counters and the newest page; true on success.
    QCoro::Task<bool> initialize();
    // Puts the page before the oldest loaded event in front; true when it
    // held at least one event.
    QCoro::Task<bool> loadOlder();
    // The newest page for another filter; refused while a first page loads.
    QCoro::Task<bool> changeFilter(HistoryEventFilter filter);
    // The other session is the source: the merged session keeps this id.
    QCoro::Task<bool> mergeWith(QString otherSessionId);
    QCoro::Task<bool> deleteSession();
    void dispose();

    const QString &sessionId() const { return _sessionId; }
    const std::optional<LumoraSession> &session() const { return _session; }
    const SessionEventStatistics &statistics() const { return _statistics; }
    HistoryEventFilter filter() const { return _filter; }
    // Oldest first.
    const QList<UnifiedEvent> &events() const { return _events; }
    bool isLoading() const { return _isLoading; }
    bool isLoadingOlder() const { return _isLoadingOlder; }
    bool hasMoreOlder() const { return _hasMoreOlder; }
    bool isMerging() const { return _isMerging; }
    bool isDeleting() const { return _isDeleting; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<QString> &eventsError() const { return _eventsError; }
    const std::optional<QString> &actionError() const { return _actionError; }

Q_SIGNALS:
    void changed();

private:
    void notify();
    // The newest page of the current filter, with no first page loading any more.
    void showFirstPage(QList<UnifiedEvent> page);
    bool canAct() const;
    // A merge or a deletion: `busy` is up while `request` runs, a failure
    // becomes the action error; false when refused, failed or disposed.
    QCoro::Task<bool> runAction(bool &busy, std::function<QCoro::Task<void>(HistoryCore &)> request);

    HistoryCore &_core;
    QString _sessionId;
    std::optional<LumoraSession> _session;
    SessionEventStatistics _statistics;
    HistoryEventFilter _filter = HistoryEventFilter::timeline;
    QList<UnifiedEvent> _events;
    bool _isLoading = true;
    bool _isLoadingOlder = false;
    bool _hasMoreOlder = true;
    bool _isMerging = false;
    bool _isDeleting = false;
    std::optional<QString> _error;
    std::optional<QString> _eventsError;
    std::optional<QString> _actionError;
    quint64 _generation = 0;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
