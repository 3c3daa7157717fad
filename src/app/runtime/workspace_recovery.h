#pragma once

#include "app/runtime/workspace_recovery_snapshot.h"
#include "app/runtime/workspace_recovery_store.h"
#include "core/common/async_write_queue.h"
#include "core/common/lifetime_guard.h"
#include "core/platform/domain/platform_connection.h"
#include "core/sessions/domain/lumora_session.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class LumoraDatabase;
class SessionRepository;

// What the recovery needs of its owner, the application controller.
struct WorkspaceRecoveryHooks {
    // The owner has begun shutting down.
    std::function<bool()> isShutDown;
    // The connection list the owner last took from the connection manager.
    std::function<QList<PlatformConnection>()> latestConnections;
    // The active session as last reported, or none.
    std::function<std::optional<LumoraSession>()> activeSession;
    // The id of the session the workspace projects, or none.
    std::function<std::optional<QString>()> projectedSessionId;
    // The history session waiting to be resumed by the next live
    // connection, or none.
    std::function<std::optional<QString>()> pendingHistoryResume;
    // A text for the owner's status line (a failed write, a failed read, the
    // reconnect summary).
    std::function<void(QString)> report;
    // The background reconnect has finished: the owner notifies.
    std::function<void()> changed;
    // Connects one platform (the connection manager's connect).
    std::function<QCoro::Task<void>(StreamPlatform)> connectPlatform;
    // Optional: completes when the speech audio output is ready; asked once
    // per platform that reconnects.
    std::function<QCoro::Task<void>()> audioOutputReady;
};

// Brings the workspace back after a restart. It keeps one row describing the
// workspace (the session shown, the platforms live), rewrites it through a
// serial write queue only when its signature changes, reads it once at start
// and reconnects its platforms in the background after the first frame. From
// a restore with platforms until that reconnect has finished, the row is
// left alone, so the start-up connection changes cannot overwrite it. A
// failed write (a full disk) is written again on the clock until it succeeds
// or a newer one replaces it.
class WorkspaceRecovery {
public:
    static inline const QString clearSignature = QStringLiteral("<clear>");

    // Waits for one platform's link initialisation; its failure is ignored.
    using InitializeLink = std::function<QCoro::Task<void>(StreamPlatform)>;

    WorkspaceRecovery(LumoraDatabase &database, Clock &clock, SessionRepository &sessions, WorkspaceRecoveryHooks hooks);
    ~WorkspaceRecovery();
    WorkspaceRecovery(const WorkspaceRecovery &) = delete;
    WorkspaceRecovery &operator=(const WorkspaceRecovery &) = delete;

    // At start, without an active session: reads the row and answers the
    // session to project again, or none. A read failure is reported ("Could
    // not read the previous workspace state: …"); a row that cannot be read
    // at all is cleared as well, so it is reported once rather than at every
    // start. A row naming a session that no longer exists is cleared.
    // Afterwards the signature is that of the restored snapshot (else
    // "<clear>"), and a snapshot with platforms waits for the reconnect.
    QCoro::Task<std::optional<LumoraSession>> restoreAtStart();
    // When the owner had an active session at start and so restored nothing.
    void skipRestore();

    // Derives the snapshot from the owner's state and queues it.
    void sync();
    // Queues a write of the snapshot (or a clear for none) unless its
    // signature is the one last queued.
    void queue(const std::optional<WorkspaceRecoverySnapshot> &snapshot);
    // Completes when every write queued so far has finished.
    QCoro::Task<void> pendingWrites();
    // Writes the row once more if its last write failed, then waits as
    // pendingWrites() does (at shutdown).
    QCoro::Task<void> flushWrites();

    // Reconnects the platforms of the restored snapshot that are linked and
    // not already on their way, after each platform's link initialisation
    // (all four at once), then reports the platforms that failed, syncs and
    // notifies. Without a restored snapshot nothing is connected. The TikTok
    // link function is also where the owner decides the panel visibility.
    QCoro::Task<void> reconnectInBackground(InitializeLink initializeLink);

    const std::optional<QString> &lastSignature() const { return _lastSignature; }
    const std::optional<WorkspaceRecoverySnapshot> &pendingRecovery() const { return _pendingRecovery; }
    bool awaitingSessionResume() const { return _awaitingSessionResume; }
    WorkspaceRecoveryStore &store() { return _store; }

private:
    bool isShutDown() const;
    void report(const QString &text) const;
    void queueClear();
    std::optional<PlatformConnection> connectionFor(StreamPlatform platform) const;
    QCoro::Task<void> reconnectPlatform(StreamPlatform platform, std::optional<WorkspaceRecoverySnapshot> snapshot,
                                        InitializeLink initializeLink, std::shared_ptr<QList<StreamPlatform>> failed);

    WorkspaceRecoveryStore _store;
    SessionRepository &_sessions;
    WorkspaceRecoveryHooks _hooks;
    AsyncWriteQueue _writes;
    std::optional<QString> _lastSignature;
    std::optional<WorkspaceRecoverySnapshot> _pendingRecovery;
    bool _awaitingSessionResume = false;
    LifetimeGuard _lifetime;
};
