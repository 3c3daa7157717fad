#pragma once

#include "core/common/lifetime_guard.h"
#include "core/events/domain/session_event_statistics.h"
#include "core/sessions/domain/lumora_session.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

class HistoryCore;

// The stored sessions of the account, newest first, in pages of 25 with
// each session's counters, and the resume of the newest ended session.
// A first-page load starts a new generation: the results of an older one
// (or any that arrive after dispose) change nothing.
class HistorySessionListController final : public QObject {
    Q_OBJECT

public:
    static constexpr int pageSize = 25;

    explicit HistorySessionListController(HistoryCore &core, QObject *parent = nullptr);
    ~HistorySessionListController() override;

    // Loads the first page, dropping everything loaded before (also the retry).
    QCoro::Task<void> initialize();
    // Loads the page after the last loaded session; at most one at a time.
    QCoro::Task<void> loadMore();
    // Completes when the core has prepared the resume; fails with its failure.
    QCoro::Task<void> resumeSession(QString sessionId);
    void dispose();

    const QList<LumoraSession> &sessions() const { return _sessions; }
    SessionEventStatistics statisticsFor(const QString &sessionId) const;
    // Only the newest stored session, once ended, while none is live and no
    // resume is pending.
    bool canResume(const LumoraSession &session, qsizetype index) const;

    bool isLoading() const { return _isLoading; }
    bool isLoadingMore() const { return _isLoadingMore; }
    bool hasMore() const { return _hasMore; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<QString> &loadMoreError() const { return _loadMoreError; }
    const std::optional<QString> &resumingSessionId() const { return _resumingSessionId; }
    const std::optional<QString> &activeSessionId() const { return _activeSessionId; }
    bool isAwaitingResume() const { return _isAwaitingResume; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> load(bool reset);
    void handleCoreChanged();
    void notify();

    HistoryCore &_core;
    QList<LumoraSession> _sessions;
    QHash<QString, SessionEventStatistics> _statistics;
    bool _isLoading = true;
    bool _isLoadingMore = false;
    bool _hasMore = true;
    std::optional<QString> _error;
    std::optional<QString> _loadMoreError;
    std::optional<QString> _resumingSessionId;
    std::optional<QString> _activeSessionId;
    bool _isAwaitingResume = false;
    quint64 _generation = 0;
    bool _disposed = false;
    QMetaObject::Connection _coreConnection;
    LifetimeGuard _lifetime;
};
