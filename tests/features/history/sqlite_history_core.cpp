/*
 * Answers the history's calls from a temporary SQLite database through the real session and event
 * repositories, so a test works against actual storage. The calls that return a history result or
 * change a session first pass through enter, which counts them and can hold or fail them, and only
 * then do their work. Seeding through addSession, addEvent and appendEvent skips that gate and
 * leaves the counts alone. The active session and the resume flag live in memory only, and
 * setActive announces them to subscribers.
 */
#include "sqlite_history_core.h"

#include "support/await_task.h"

#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"

SqliteHistoryCore::SqliteHistoryCore(Clock &clock)
{
    // The open must finish first, because both repositories are built on the same database object.
    _database = awaitTask(LumoraDatabase::openAt(_folder.filePath(QStringLiteral("lumora.sqlite"))));
    _sessions = std::make_unique<SqliteSessionRepository>(*_database, clock);
    _events = std::make_unique<SqliteEventRepository>(*_database);
}

// Runs before any member is destroyed, so the database closes while the repositories and the
// temporary folder still exist.
SqliteHistoryCore::~SqliteHistoryCore() { awaitTask(_database->close()); }

void SqliteHistoryCore::addSession(const LumoraSession &session) { awaitTask(_sessions->upsert(session)); }

void SqliteHistoryCore::addEvent(const UnifiedEvent &event) { awaitTask(_events->append(event)); }

QCoro::Task<void> SqliteHistoryCore::appendEvent(UnifiedEvent event) { co_await _events->append(std::move(event)); }

UnifiedEvent SqliteHistoryCore::event(const QString &sessionId, qint64 sequence, UnifiedEventType type,
                                      StreamPlatform platform)
{
    // One second per sequence step, so time order and sequence order agree: sequence 3 lies
    // 3'000'000 microseconds after the base.
    const UtcTime at = UtcTime::fromMicros(1'700'000'000'000'000 + sequence * 1'000'000);
    // Seven viewers take turns, so sequences 1 and 8 both come from viewer-1.
    const PlatformUser user(platform, QStringLiteral("viewer-%1").arg(sequence % 7),
                            QStringLiteral("Viewer %1").arg(sequence % 7));
    // Stays null for every type except a chat message.
    EventPayloadPtr payload;
    if (type == UnifiedEventType::chatMessage)
        payload = std::make_shared<ChatMessagePayload>(QStringLiteral("message %1").arg(sequence));
    return UnifiedEvent(QStringLiteral("event-%1-%2").arg(sessionId).arg(sequence), 1, type, platform,
                        QStringLiteral("platform-%1-%2").arg(sessionId).arg(sequence), std::nullopt, sessionId, at,
                        at, sequence, user, payload, EventPolicyDecision());
}

// The order matters: the call is counted before it waits, so a test can see that a held call has
// arrived, and the failure is looked up after the wait, so it can still be set while the call is
// held.
QCoro::Task<void> SqliteHistoryCore::enter(QString name)
{
    calls[name] += 1;
    if (holds.contains(name)) {
        // A copy kept in the coroutine, since the hash may change while the call is suspended.
        const Completion hold = holds.value(name);
        co_await hold.wait();
    }
    if (failures.contains(name))
        throw StateError(failures.value(name));
}

QCoro::Task<QList<LumoraSession>> SqliteHistoryCore::historySessions(std::optional<qint64> startedBeforeUs, int limit)
{
    co_await enter(QStringLiteral("historySessions"));
    co_return co_await _sessions->page(limit, startedBeforeUs);
}

QCoro::Task<std::optional<LumoraSession>> SqliteHistoryCore::historySession(QString sessionId)
{
    co_await enter(QStringLiteral("historySession"));
    co_return co_await _sessions->findById(sessionId);
}

QCoro::Task<QList<UnifiedEvent>> SqliteHistoryCore::historyEvents(QString sessionId, QList<UnifiedEventType> types,
                                                                  std::optional<qint64> beforeSequence)
{
    co_await enter(QStringLiteral("historyEvents"));
    // No types means no filter, passed on as nullopt instead of an empty list.
    const std::optional<QList<UnifiedEventType>> wanted =
        types.isEmpty() ? std::nullopt : std::optional<QList<UnifiedEventType>>(types);
    co_return co_await _events->pageForSession(sessionId, 100, beforeSequence, wanted);
}

QCoro::Task<SessionEventStatistics> SqliteHistoryCore::historyStatistics(QString sessionId)
{
    co_await enter(QStringLiteral("historyStatistics"));
    co_return co_await _events->statisticsForSession(sessionId);
}

QCoro::Task<LumoraSession> SqliteHistoryCore::mergeHistorySessions(QString sourceSessionId, QString targetSessionId)
{
    co_await enter(QStringLiteral("mergeHistorySessions"));
    co_await _sessions->merge(sourceSessionId, targetSessionId);
    // Read again after the merge, so the caller gets the target as it is now stored.
    const std::optional<LumoraSession> merged = co_await _sessions->findById(targetSessionId);
    if (!merged)
        throw StateError(QStringLiteral("Lumora Session no longer exists."));
    co_return *merged;
}

QCoro::Task<void> SqliteHistoryCore::deleteHistorySession(QString sessionId)
{
    co_await enter(QStringLiteral("deleteHistorySession"));
    co_await _sessions->deleteById(sessionId);
}

QCoro::Task<void> SqliteHistoryCore::resumeHistorySession(QString sessionId)
{
    co_await enter(QStringLiteral("resumeHistorySession"));
    // Reached only when enter neither holds nor fails the call, so a failed resume is not
    // recorded.
    resumed.append(sessionId);
    setActive(activeId, true);
}

QMetaObject::Connection SqliteHistoryCore::subscribe(QObject *context, std::function<void()> handler)
{
    return connect(this, &SqliteHistoryCore::changed, context, std::move(handler));
}

// Looks up by platform user id alone, so one custom name applies to that id on every platform. A
// missing and an empty name both leave the user unchanged.
PlatformUser SqliteHistoryCore::resolveUser(const PlatformUser &user) const
{
    const QString custom = customNames.value(user.platformUserId());
    if (custom.isEmpty())
        return user;
    return PlatformUser(user.platform(), user.platformUserId(), custom, user.avatarUrl(), user.roles(), user.badges());
}

QString SqliteHistoryCore::eventSummary(const UnifiedEvent &event) const
{
    return QStringLiteral("%1 event").arg(toName(event.type()));
}

// Both values are set before the signal, so handlers read the new state. It fires even when
// nothing differs.
void SqliteHistoryCore::setActive(std::optional<QString> id, bool awaiting)
{
    activeId = std::move(id);
    awaitingResume = awaiting;
    Q_EMIT changed();
}
