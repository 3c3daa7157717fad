/*
 * Puts the account's core behind the HistoryCore interface, so the history pages can work without
 * knowing the core's type. Loading and changing sessions gives tasks to await, while the remaining
 * queries answer at once from the core's current state.
 */
#pragma once

#include "features/history/application/history_core.h"

#include <QPointer>

class DesktopCoreFacade;

// The history pages' view of the signed-in account's runtime.
class DesktopHistoryCore final : public HistoryCore {
public:
    explicit DesktopHistoryCore(DesktopCoreFacade &core);

    QCoro::Task<QList<LumoraSession>> historySessions(std::optional<qint64> startedBeforeUs, int limit) override;
    QCoro::Task<std::optional<LumoraSession>> historySession(QString sessionId) override;
    // The id and the types come by value because a task can outlive the call that started it, and
    // a reference could dangle by then.
    QCoro::Task<QList<UnifiedEvent>> historyEvents(QString sessionId, QList<UnifiedEventType> types,
                                                   std::optional<qint64> beforeSequence) override;
    QCoro::Task<SessionEventStatistics> historyStatistics(QString sessionId) override;
    QCoro::Task<LumoraSession> mergeHistorySessions(QString sourceSessionId, QString targetSessionId) override;
    QCoro::Task<void> deleteHistorySession(QString sessionId) override;
    QCoro::Task<void> resumeHistorySession(QString sessionId) override;
    std::optional<QString> activeHistorySessionId() const override;
    bool isAwaitingSessionResume() const override;
    QMetaObject::Connection subscribe(QObject *context, std::function<void()> handler) override;
    PlatformUser resolveUser(const PlatformUser &user) const override;
    QString eventSummary(const UnifiedEvent &event) const override;
    QString resolvePlatformMediaUrl(const QString &url) const override;

private:
    // Not owned and not guarded: the core must outlive this object and any call made through it.
    DesktopCoreFacade &_core;
};
