#pragma once

#include "core/common/lifetime_guard.h"
#include "core/sessions/domain/lumora_session.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

class HistoryCore;

// The sessions the detail's session can be merged with: ended ones other
// than the target, newest first. One load reads pages of 50 until one
// yields a candidate, a page is short, or four pages were read.
class HistoryMergeController final : public QObject {
    Q_OBJECT

public:
    static constexpr int pageSize = 50;
    static constexpr int pagesPerLoad = 4;

    HistoryMergeController(HistoryCore &core, QString targetSessionId, QObject *parent = nullptr);
    ~HistoryMergeController() override;

    QCoro::Task<void> initialize();
    QCoro::Task<void> loadMore();
    // Notifies only when the selection changes.
    void select(const QString &sessionId);
    void dispose();

    const QList<LumoraSession> &sessions() const { return _candidates; }
    const std::optional<QString> &selectedSessionId() const { return _selected; }
    bool isLoading() const { return _isLoading; }
    bool isLoadingMore() const { return _isLoadingMore; }
    bool hasMore() const { return _hasMore; }
    const std::optional<QString> &error() const { return _error; }
    // How many pages the store was asked for so far.
    int pagesFetched() const { return _pagesFetched; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> load(bool reset);
    void notify();

    HistoryCore &_core;
    QString _target;
    QList<LumoraSession> _candidates;
    std::optional<QString> _selected;
    bool _isLoading = true;
    bool _isLoadingMore = false;
    bool _hasMore = true;
    std::optional<QString> _error;
    std::optional<qint64> _cursor;
    int _pagesFetched = 0;
    quint64 _generation = 0;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
