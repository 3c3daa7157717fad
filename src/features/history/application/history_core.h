#pragma once

#include "core/events/domain/session_event_statistics.h"
#include "core/events/domain/unified_event.h"
#include "core/sessions/domain/lumora_session.h"

#include <QList>
#include <QMetaObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class QObject;

// What the history pages read and do through the account's runtime. The
// history owns no storage: the application implements this over its
// session and event stores; tests implement it over a real database.
class HistoryCore {
public:
    virtual ~HistoryCore() = default;

    // At most `limit` stored sessions that started strictly before the
    // time (microseconds since the epoch) when given, newest first.
    virtual QCoro::Task<QList<LumoraSession>> historySessions(std::optional<qint64> startedBeforeUs, int limit) = 0;
    virtual QCoro::Task<std::optional<LumoraSession>> historySession(QString sessionId) = 0;
    // A page of at most 100 events of those types (empty: every type), the
    // newest below `beforeSequence` when given, oldest first.
    virtual QCoro::Task<QList<UnifiedEvent>> historyEvents(QString sessionId, QList<UnifiedEventType> types,
                                                           std::optional<qint64> beforeSequence) = 0;
    virtual QCoro::Task<SessionEventStatistics> historyStatistics(QString sessionId) = 0;
    // The source's streams and events move into the target, which keeps its id.
    virtual QCoro::Task<LumoraSession> mergeHistorySessions(QString sourceSessionId, QString targetSessionId) = 0;
    virtual QCoro::Task<void> deleteHistorySession(QString sessionId) = 0;
    // The next live connection continues the session instead of opening one.
    virtual QCoro::Task<void> resumeHistorySession(QString sessionId) = 0;

    // The live session's id; none while demo data is shown.
    virtual std::optional<QString> activeHistorySessionId() const = 0;
    virtual bool isAwaitingSessionResume() const = 0;
    // Calls `handler` after every change of the two above (and of anything
    // else the runtime announces) for as long as `context` lives.
    virtual QMetaObject::Connection subscribe(QObject *context, std::function<void()> handler) = 0;

    // For the event rows: the viewer as the streamer named them, a one-line
    // summary of a non-chat event, and a loadable address of platform media.
    virtual PlatformUser resolveUser(const PlatformUser &user) const = 0;
    virtual QString eventSummary(const UnifiedEvent &event) const = 0;
    virtual QString resolvePlatformMediaUrl(const QString &url) const = 0;
};
