#pragma once

#include "features/history/application/history_core.h"

#include "core/common/completion.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/sessions/data/sqlite_session_repository.h"
#include "core/storage/database/lumora_database.h"

#include <QHash>
#include <QObject>
#include <QTemporaryDir>

#include <memory>

class Clock;

// The history's view of an account over a real temporary database: the
// session and event stores the application reads. A call can be made to
// fail (`failures`) or to wait until released (`holds`), by its name.
class SqliteHistoryCore : public QObject, public HistoryCore {
    Q_OBJECT

public:
    explicit SqliteHistoryCore(Clock &clock);
    ~SqliteHistoryCore() override;

    void addSession(const LumoraSession &session);
    void addEvent(const UnifiedEvent &event);
    QCoro::Task<void> appendEvent(UnifiedEvent event);
    // A chat message or another event of the session at `sequence`.
    static UnifiedEvent event(const QString &sessionId, qint64 sequence,
                              UnifiedEventType type = UnifiedEventType::chatMessage,
                              StreamPlatform platform = StreamPlatform::twitch);

    QCoro::Task<QList<LumoraSession>> historySessions(std::optional<qint64> startedBeforeUs, int limit) override;
    QCoro::Task<std::optional<LumoraSession>> historySession(QString sessionId) override;
    QCoro::Task<QList<UnifiedEvent>> historyEvents(QString sessionId, QList<UnifiedEventType> types,
                                                   std::optional<qint64> beforeSequence) override;
    QCoro::Task<SessionEventStatistics> historyStatistics(QString sessionId) override;
    QCoro::Task<LumoraSession> mergeHistorySessions(QString sourceSessionId, QString targetSessionId) override;
    QCoro::Task<void> deleteHistorySession(QString sessionId) override;
    QCoro::Task<void> resumeHistorySession(QString sessionId) override;
    std::optional<QString> activeHistorySessionId() const override { return activeId; }
    bool isAwaitingSessionResume() const override { return awaitingResume; }
    QMetaObject::Connection subscribe(QObject *context, std::function<void()> handler) override;
    PlatformUser resolveUser(const PlatformUser &user) const override;
    QString eventSummary(const UnifiedEvent &event) const override;
    QString resolvePlatformMediaUrl(const QString &url) const override { return url; }

    // Changes what the runtime reports and announces it.
    void setActive(std::optional<QString> id, bool awaiting);

    std::optional<QString> activeId;
    bool awaitingResume = false;
    // Custom names by platform user id.
    QHash<QString, QString> customNames;
    // Call name ("historySessions", "historyStatistics", …) -> the failure's text.
    QHash<QString, QString> failures;
    // Call name -> a completion the call waits for before it answers.
    QHash<QString, Completion> holds;
    // How often each call ran.
    QHash<QString, int> calls;
    QStringList resumed;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> enter(QString name);

    QTemporaryDir _folder;
    std::unique_ptr<LumoraDatabase> _database;
    std::unique_ptr<SqliteSessionRepository> _sessions;
    std::unique_ptr<SqliteEventRepository> _events;
};
