/*
 * Keeps a stored snapshot of the workspace, meaning its session and connected platforms, and
 * brings it back at the next start. restoreAtStart() reads the row and holds back sync() while
 * platforms wait to be reconnected. reconnectInBackground() then reconnects them, lifts that hold
 * and syncs. From there sync() derives the current snapshot from the hooks, and queue() writes it
 * when its signature has changed. Hooks are tested before use, except connectPlatform, which must
 * be set.
 */
#include "app/runtime/workspace_recovery.h"

#include "core/common/lumora_exception.h"
#include "core/sessions/data/session_repository.h"

#include <QStringList>

namespace {

// The texts are built outside the coroutines: g++ 12 miscompiles string
// literals in coroutine bodies.
QString workspaceRecoveryReadFailureText(const std::exception_ptr &error)
{
    return QStringLiteral("Could not read the previous workspace state: ") + exceptionText(error);
}

QString workspaceReconnectFailureText(const QList<StreamPlatform> &failed)
{
    QStringList names;
    for (const StreamPlatform platform : failed)
        names.append(displayLabel(platform));
    return QStringLiteral("Previous workspace restored. Automatic reconnect failed for: ") + names.join(u", ")
        + QStringLiteral(". You can retry manually.");
}

} // namespace

WorkspaceRecovery::WorkspaceRecovery(LumoraDatabase &database, Clock &clock, SessionRepository &sessions,
                                     WorkspaceRecoveryHooks hooks)
    : _store(database, clock),
      _sessions(sessions),
      _hooks(std::move(hooks)),
      _writes([this](const std::exception_ptr &error) { report(exceptionText(error)); })
{
    _writes.retryFailedWrites(clock);
}

WorkspaceRecovery::~WorkspaceRecovery() = default;

bool WorkspaceRecovery::isShutDown() const { return _hooks.isShutDown && _hooks.isShutDown(); }

void WorkspaceRecovery::report(const QString &text) const
{
    if (_hooks.report)
        _hooks.report(text);
}

// Without the hook, or without an entry for the platform, the answer is nullopt, and the reconnect
// treats that as nothing to connect.
std::optional<PlatformConnection> WorkspaceRecovery::connectionFor(StreamPlatform platform) const
{
    if (!_hooks.latestConnections)
        return std::nullopt;
    for (const PlatformConnection &connection : _hooks.latestConnections()) {
        if (connection.platform() == platform)
            return connection;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<LumoraSession>> WorkspaceRecovery::restoreAtStart()
{
    const LifetimeToken alive = _lifetime.token();
    std::optional<WorkspaceRecoverySnapshot> snapshot;
    std::exception_ptr readFailure;
    bool unreadable = false;
    try {
        snapshot = co_await _store.read();
    } catch (const FormatException &) {
        readFailure = std::current_exception();
        unreadable = true;
    } catch (...) {
        readFailure = std::current_exception();
    }
    if (!alive)
        co_return std::nullopt;
    // The baseline when nothing is restored: queue() compares against it and skips a state with
    // the same signature.
    _lastSignature = clearSignature;
    if (readFailure) {
        report(workspaceRecoveryReadFailureText(readFailure));
        if (unreadable) {
            // The row will never read: drop it so the next start is quiet.
            queueClear();
            co_await _writes.idle();
        }
        co_return std::nullopt;
    }
    if (!snapshot)
        co_return std::nullopt;

    std::optional<LumoraSession> session;
    // A snapshot may lack a session id. The returned session is then empty, but its platforms are
    // still put up for reconnecting below.
    if (snapshot->sessionId()) {
        std::exception_ptr lookupFailure;
        try {
            session = co_await _sessions.findById(*snapshot->sessionId());
        } catch (...) {
            lookupFailure = std::current_exception();
        }
        if (!alive)
            co_return std::nullopt;
        if (lookupFailure) {
            // The row itself is fine; leave it for a later start.
            report(workspaceRecoveryReadFailureText(lookupFailure));
            co_return std::nullopt;
        }
        if (!session) {
            // The session was deleted meanwhile: nothing to bring back.
            queueClear();
            co_await _writes.idle();
            co_return std::nullopt;
        }
    }
    // Recording what the row already holds keeps sync() from rewriting an identical snapshot.
    _lastSignature = workspaceRecoverySignature(snapshot);
    if (!snapshot->platforms().isEmpty()) {
        _pendingRecovery = snapshot;
        // Without this hold, a sync() before the reconnect would find no session and no live
        // platform, and would clear the row still needed.
        _awaitingSessionResume = true;
    }
    co_return session;
}

void WorkspaceRecovery::skipRestore()
{
    // A signature set by an earlier restore is kept.
    if (!_lastSignature)
        _lastSignature = clearSignature;
}

void WorkspaceRecovery::queueClear()
{
    _writes.add([store = &_store] { return store->clear(); });
}

void WorkspaceRecovery::queue(const std::optional<WorkspaceRecoverySnapshot> &snapshot)
{
    const QString signature = workspaceRecoverySignature(snapshot);
    if (_lastSignature == signature)
        return;
    // Updated when the write is queued, not when it finishes, so the states A, A, B queue two
    // writes.
    _lastSignature = signature;
    if (!snapshot) {
        queueClear();
        return;
    }
    _writes.add([store = &_store, written = *snapshot] { return store->write(written); });
}

void WorkspaceRecovery::sync()
{
    if (isShutDown() || _awaitingSessionResume)
        return;
    QList<StreamPlatform> live;
    if (_hooks.latestConnections) {
        for (const PlatformConnection &connection : _hooks.latestConnections()) {
            if (isActiveConnectionStatus(connection.status()))
                live.append(connection.platform());
        }
    }
    std::optional<WorkspaceRecoverySnapshot> snapshot;
    const std::optional<LumoraSession> active = _hooks.activeSession ? _hooks.activeSession() : std::nullopt;
    // With an active session and Twitch live, the row holds that session, Twitch and true. Without
    // a session it holds the projected id, if there is one, and false. With neither a projected
    // session nor a live platform the snapshot stays empty, and queue() clears the row.
    if (active) {
        if (live.isEmpty())
            return; // a live session between connections keeps its row
        snapshot = WorkspaceRecoverySnapshot(active->sessionId(), live, true);
    } else {
        if (_hooks.pendingHistoryResume && _hooks.pendingHistoryResume())
            return; // the resume queued its own snapshot
        const std::optional<QString> projected =
            _hooks.projectedSessionId ? _hooks.projectedSessionId() : std::nullopt;
        if (projected || !live.isEmpty())
            snapshot = WorkspaceRecoverySnapshot(projected, live, false);
    }
    queue(snapshot);
}

QCoro::Task<void> WorkspaceRecovery::pendingWrites() { return _writes.idle(); }
QCoro::Task<void> WorkspaceRecovery::flushWrites() { return _writes.finish(); }

QCoro::Task<void> WorkspaceRecovery::reconnectInBackground(InitializeLink initializeLink)
{
    const LifetimeToken alive = _lifetime.token();
    const std::optional<WorkspaceRecoverySnapshot> snapshot = _pendingRecovery;
    const auto failed = std::make_shared<QList<StreamPlatform>>();
    // QCoro tasks start when called, so the four platforms proceed side by side and the loop
    // merely waits for them all. The shared list collects names in the order in which they failed.
    QCoro::Task<void> platforms[] = {
        reconnectPlatform(StreamPlatform::tiktok, snapshot, initializeLink, failed),
        reconnectPlatform(StreamPlatform::twitch, snapshot, initializeLink, failed),
        reconnectPlatform(StreamPlatform::kick, snapshot, initializeLink, failed),
        reconnectPlatform(StreamPlatform::youtube, snapshot, initializeLink, failed),
    };
    for (QCoro::Task<void> &platform : platforms)
        co_await platform;
    // On shutdown the hold stays in place, so the stored row survives for the next start.
    if (!alive || isShutDown())
        co_return;

    _pendingRecovery.reset();
    // Must be lifted before sync(), which otherwise returns at once.
    _awaitingSessionResume = false;
    if (!failed->isEmpty())
        report(workspaceReconnectFailureText(*failed));
    sync();
    if (_hooks.changed)
        _hooks.changed();
}

QCoro::Task<void> WorkspaceRecovery::reconnectPlatform(StreamPlatform platform,
                                                       std::optional<WorkspaceRecoverySnapshot> snapshot,
                                                       InitializeLink initializeLink,
                                                       std::shared_ptr<QList<StreamPlatform>> failed)
{
    const LifetimeToken alive = _lifetime.token();
    // Link initialisation runs for a platform even when there is no snapshot or it is not listed
    // there; the checks after it concern just the reconnect.
    if (initializeLink) {
        try {
            co_await initializeLink(platform);
        } catch (...) {
            // The platform's card shows its own link failure.
        }
    }
    if (!alive || isShutDown() || !snapshot || !snapshot->platforms().contains(platform))
        co_return;
    // Looked up after the link step, because that step can change the status.
    const std::optional<PlatformConnection> connection = connectionFor(platform);
    if (!connection || connection->status() == PlatformConnectionStatus::unlinked
        || isActiveConnectionStatus(connection->status()))
        co_return; // not linked, or already connected or on its way
    try {
        // Inside the try, so a failing audio output also counts as a failed reconnect of this
        // platform.
        if (_hooks.audioOutputReady) {
            co_await _hooks.audioOutputReady();
            if (!alive || isShutDown())
                co_return;
        }
        co_await _hooks.connectPlatform(platform);
    } catch (...) {
        // Touches only the shared list, not a member, so it is valid even if this object is gone
        // by now.
        failed->append(platform);
    }
}
