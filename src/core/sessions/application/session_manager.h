#pragma once

#include "core/common/async_write_queue.h"
#include "core/common/clock.h"
#include "core/common/id_generator.h"
#include "core/platform/domain/platform_connection.h"
#include "core/platform/domain/stream_platform.h"
#include "core/sessions/domain/lumora_session.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class SessionRepository;

// Decides when a live session opens, continues, resumes, splits into a new
// platform stream or ends. It is driven by the connection lists of the
// connection manager and by a few maintenance operations of the application;
// it answers the event processor which session an incoming event belongs to.
// Memory changes first and synchronously; every change is written through a
// serial write queue, whose failures go to the error callback.
class SessionManager final : public QObject {
    Q_OBJECT

public:
    using ErrorCallback = AsyncWriteQueue::ErrorHandler;

    // The routing cache never holds more sessions than this.
    static constexpr qsizetype routingCacheLimit = 3;

    SessionManager(Clock &clock, IdGenerator &ids, ErrorCallback onError, SessionRepository &repository,
                   QObject *parent = nullptr);
    ~SessionManager() override;

    // Closes every unfinished stored session (a crash or a kill left it open)
    // and loads the newest stored session into the routing cache.
    QCoro::Task<> initialize();

    // Applies one connection list; synchronous, never fails.
    void handleConnections(const QList<PlatformConnection> &connections);

    // The session an incoming platform event belongs to; an in-memory scan.
    std::optional<QString> sessionIdForPlatformDelivery(StreamPlatform platform,
                                                        const std::optional<QString> &liveSessionId) const;

    const std::optional<LumoraSession> &activeSession() const { return _active; }
    std::optional<QString> activeSessionId() const;
    const std::optional<QString> &pendingResumeSessionId() const { return _pendingResumeId; }
    // The routing cache, oldest first.
    QList<LumoraSession> sessions() const { return _cache; }

    // Completes when every session write queued so far has finished.
    QCoro::Task<> pendingWrites();

    QCoro::Task<bool> startNewSession(QString sessionId);
    QCoro::Task<LumoraSession> prepareClosedSessionResume(QString sessionId);
    void cancelPreparedResume(const QString &sessionId);
    QCoro::Task<LumoraSession> mergeClosedSessions(QString sourceSessionId, QString targetSessionId);
    QCoro::Task<> deleteClosedSession(QString sessionId);
    QCoro::Task<> pruneOldHistory();

    // Waits for the queued writes, then closes the change stream.
    QCoro::Task<> dispose();
    bool isDisposed() const { return _closed; }

Q_SIGNALS:
    // The active session after each applied connection list; none when a
    // session ends. Delivered synchronously.
    void activeSessionChanged(const std::optional<LumoraSession> &session);
    // The change stream ended (dispose).
    void closed();

private:
    class Maintenance;

    static bool participates(const PlatformConnection &connection);
    bool startsNewBroadcast(const LumoraSession &session, const QList<PlatformConnection> &participating) const;
    std::optional<LumoraSession> takePendingResumeSession();
    std::optional<LumoraSession> findResumableSession(const QList<PlatformConnection> &participating) const;
    LumoraSession createSession(UtcTime now);
    PlatformStream newPlatformStream(const PlatformConnection &connection, UtcTime now);
    QList<PlatformStream> updatedStreams(const LumoraSession &session,
                                         const QList<PlatformConnection> &participating, UtcTime now);
    void endActiveSession(UtcTime now, std::optional<bool> autoResumeAllowed);
    static LumoraSession closedCopy(const LumoraSession &session, UtcTime now, std::optional<bool> autoResumeAllowed);
    void putInCache(const LumoraSession &session);
    void persist(const LumoraSession &session);
    void emitChange();
    void beginMaintenance();
    void finishMaintenance();
    QCoro::Task<> reloadCache();

    Clock &_clock;
    IdGenerator &_ids;
    SessionRepository &_repository;
    AsyncWriteQueue _writes;
    QList<LumoraSession> _cache;
    std::optional<LumoraSession> _active;
    std::optional<QString> _pendingResumeId;
    bool _maintenance = false;
    std::optional<QList<PlatformConnection>> _deferred;
    QList<PlatformConnection> _lastConnections;
    bool _closed = false;
};
