/*
 * Turns successive connection lists into one active session with a stream record per platform
 * broadcast, and tells which session a platform event belongs to. handleConnections() is the
 * entry: it ends, resumes or creates the active session, folds the connections into its streams,
 * then caches it, queues a write and signals. The cache keeps the newest session last and serves
 * both automatic resuming and the routing of late events. Starting, resuming, merging and deleting
 * on request hold a Maintenance guard, which parks incoming lists and replays the latest one
 * afterwards. initialize() belongs before the first list.
 */
#include "core/sessions/application/session_manager.h"

#include "core/common/lumora_exception.h"
#include "core/sessions/data/session_repository.h"

#include <QPointer>

#include <algorithm>

namespace {

// A live id counts only when it holds more than blanks; comparisons use the
// trimmed value.
std::optional<QString> stableLiveId(const std::optional<QString> &liveId)
{
    if (!liveId)
        return std::nullopt;
    // An id of three blanks counts as none, and " abc " equals "abc".
    QString trimmed = liveId->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// The last stream of a platform in the list (open or closed), or -1.
qsizetype lastStreamOf(const QList<PlatformStream> &streams, StreamPlatform platform)
{
    for (qsizetype i = streams.size() - 1; i >= 0; --i) {
        if (streams[i].platform() == platform)
            return i;
    }
    return -1;
}

// Like lastStreamOf, but skips ended streams, so the result is -1 when the platform has closed
// ones only.
qsizetype lastOpenStreamOf(const QList<PlatformStream> &streams, StreamPlatform platform)
{
    for (qsizetype i = streams.size() - 1; i >= 0; --i) {
        if (streams[i].platform() == platform && !streams[i].endedAt())
            return i;
    }
    return -1;
}

// Meant for open streams: on an ended one it would replace the earlier end time, which is why
// callers test endedAt() first.
PlatformStream closedStream(const PlatformStream &stream, UtcTime now)
{
    PlatformStream::Changes changes;
    changes.endedAt = now;
    return stream.copyWith(changes);
}

PlatformStream withMediaStart(const PlatformStream &stream, std::optional<UtcTime> mediaStartedAt, bool reopen)
{
    PlatformStream::Changes changes;
    changes.mediaStartedAt = mediaStartedAt;
    changes.clearEndedAt = reopen;
    return stream.copyWith(changes);
}

// The given id must already be trimmed, as it is compared with trimmed stream ids. Closed streams
// count too, so events arriving after a stream's end still find their session.
bool containsLiveId(const LumoraSession &session, StreamPlatform platform, const QString &liveId)
{
    return std::any_of(session.platformStreams().begin(), session.platformStreams().end(),
                       [&](const PlatformStream &stream) {
                           return stream.platform() == platform && stableLiveId(stream.liveSessionId()) == liveId;
                       });
}

// Called after a suspension, during which the manager may have been destroyed or disposed. The
// null test comes first, since a destroyed manager cannot be asked anything.
void throwIfGone(const QPointer<SessionManager> &self)
{
    if (!self || self->isDisposed())
        throw StateError(QStringLiteral("The session manager was disposed."));
}

} // namespace

SessionManager::SessionManager(Clock &clock, IdGenerator &ids, ErrorCallback onError,
                               SessionRepository &repository, QObject *parent)
    : QObject(parent), _clock(clock), _ids(ids), _repository(repository), _writes(std::move(onError))
{
}

SessionManager::~SessionManager() = default;

QCoro::Task<> SessionManager::initialize()
{
    QPointer<SessionManager> self(this);
    // Closes sessions left open by an earlier run before the newest one is read, so the cached
    // copy carries its end time and handleConnections() can reopen it.
    co_await _repository.closeUnfinishedSessions(_clock.now());
    throwIfGone(self);
    auto newest = co_await _repository.page(1, std::nullopt);
    throwIfGone(self);
    _cache = newest;
    _active.reset();
}

std::optional<QString> SessionManager::activeSessionId() const
{
    if (!_active)
        return std::nullopt;
    return _active->sessionId();
}

// Being connected is enough, with or without a live id. A YouTube connection waiting for its
// stream takes part only when it already has a usable id; this keeps its stream open during the
// wait instead of closing it.
bool SessionManager::participates(const PlatformConnection &connection)
{
    if (connection.isConnected())
        return true;
    return connection.platform() == StreamPlatform::youtube
           && connection.status() == PlatformConnectionStatus::waitingForStream
           && stableLiveId(connection.liveSessionId()).has_value();
}

void SessionManager::handleConnections(const QList<PlatformConnection> &connections)
{
    // Stored before the early returns, because startNewSession() replays this list.
    _lastConnections = connections;
    if (_closed)
        return;
    if (_maintenance) {
        // A later list replaces an earlier one: each describes the whole state, so only the latest
        // matters.
        _deferred = connections;
        return;
    }
    const UtcTime now = _clock.now();
    QList<PlatformConnection> participating;
    for (const auto &connection : connections) {
        if (participates(connection))
            participating.append(connection);
    }
    if (participating.isEmpty()) {
        // Nobody is live. No resume flag is passed, unlike the false used below for a new
        // broadcast.
        endActiveSession(now, std::nullopt);
        return;
    }
    // The false bars the old session from automatic resuming; otherwise the search below could
    // consider it again.
    if (_active && startsNewBroadcast(*_active, participating))
        endActiveSession(now, false);
    if (!_active) {
        // A session the user prepared goes before an automatic match, and a new one is made when
        // neither exists. The pending id is consumed here even if its session is no longer cached.
        if (auto pending = takePendingResumeSession())
            _active = std::move(pending);
        else if (auto resumable = findResumableSession(participating))
            _active = std::move(resumable);
        else
            _active = createSession(now);
    }
    if (_active->endedAt()) { // a pending or resumable session opens again under its old id
        LumoraSession::Changes reopen;
        reopen.clearEndedAt = true;
        // Allows automatic resuming again, also for a session that was ended with false and then
        // resumed by hand.
        reopen.autoResumeAllowed = true;
        _active = _active->copyWith(reopen);
    }
    LumoraSession::Changes update;
    update.platformStreams = updatedStreams(*_active, participating, now);
    _active = _active->copyWith(update);
    // Cache and write queue are updated before the signal, so listeners that query the manager see
    // the new state. This runs for every participating list, even when nothing in the session
    // changed.
    putInCache(*_active);
    persist(*_active);
    emitChange();
}

// True when some platform shows a different live id and no platform continues an open stream. If
// the session has open stream "a" and the connection reports "b", a new session begins; if another
// platform is still on its open stream "t", the session goes on and updatedStreams() swaps "a" for
// "b" inside it.
bool SessionManager::startsNewBroadcast(const LumoraSession &session,
                                        const QList<PlatformConnection> &participating) const
{
    bool change = false;
    bool continuation = false;
    for (const auto &connection : participating) {
        const qsizetype index = lastStreamOf(session.platformStreams(), connection.platform());
        // A platform new to the session, or an id missing on either side, proves nothing and has
        // no vote.
        if (index < 0)
            continue;
        const auto &stream = session.platformStreams()[index];
        const auto streamId = stableLiveId(stream.liveSessionId());
        const auto connectionId = stableLiveId(connection.liveSessionId());
        if (!streamId || !connectionId)
            continue;
        if (*streamId != *connectionId)
            change = true;
        else if (!stream.endedAt())
            continuation = true;
    }
    return change && !continuation;
}

// Hands out the prepared session once. The id is cleared before the search, so a session missing
// from the cache is not looked for again with the next list.
std::optional<LumoraSession> SessionManager::takePendingResumeSession()
{
    if (!_pendingResumeId)
        return std::nullopt;
    const QString id = *_pendingResumeId;
    _pendingResumeId.reset();
    for (qsizetype i = _cache.size() - 1; i >= 0; --i) {
        if (_cache[i].sessionId() == id)
            return _cache[i];
    }
    return std::nullopt;
}

// Considers the last cached session alone. At least one platform must report the live id of its
// latest stream there, and a single differing id rejects the session, even after another platform
// matched.
std::optional<LumoraSession> SessionManager::findResumableSession(const QList<PlatformConnection> &participating) const
{
    if (_cache.isEmpty())
        return std::nullopt;
    const LumoraSession &candidate = _cache.last();
    if (!candidate.autoResumeAllowed())
        return std::nullopt;
    bool matched = false;
    for (const auto &connection : participating) {
        const auto liveId = stableLiveId(connection.liveSessionId());
        if (!liveId)
            continue;
        const qsizetype index = lastStreamOf(candidate.platformStreams(), connection.platform());
        if (index < 0)
            continue;
        // A recorded stream without a usable id also differs from a real id, and so rejects the
        // candidate.
        if (stableLiveId(candidate.platformStreams()[index].liveSessionId()) != liveId)
            return std::nullopt;
        matched = true;
    }
    if (!matched)
        return std::nullopt;
    return candidate;
}

LumoraSession SessionManager::createSession(UtcTime now)
{
    LumoraSession session(_ids.next(QStringLiteral("session")), now, std::nullopt, true, {});
    // Appended at the newest end; the limit is then kept by dropping the oldest entries from the
    // front.
    _cache.append(session);
    while (_cache.size() > routingCacheLimit)
        _cache.removeFirst();
    return session;
}

// Records two times: when the platform says the broadcast began, which may be absent, and now,
// when this manager first saw it.
PlatformStream SessionManager::newPlatformStream(const PlatformConnection &connection, UtcTime now)
{
    return PlatformStream(_ids.next(QStringLiteral("platform-stream")), connection.platform(), connection.liveSessionId(),
                          connection.streamStartedAt(), now, std::nullopt);
}

// Works per connection in three ways: adjust the platform's open stream, reopen a closed one with
// the same live id, or append a new record. Streams of platforms that no longer take part are
// closed at the end.
QList<PlatformStream> SessionManager::updatedStreams(const LumoraSession &session,
                                                     const QList<PlatformConnection> &participating, UtcTime now)
{
    QList<PlatformStream> streams = session.platformStreams();
    for (const auto &connection : participating) {
        const auto liveId = stableLiveId(connection.liveSessionId());
        const auto &mediaStart = connection.streamStartedAt();
        const qsizetype open = lastOpenStreamOf(streams, connection.platform());
        if (open >= 0) {
            // A copy, because the slot is overwritten below while the old values are still being
            // read.
            const PlatformStream current = streams[open];
            const auto currentId = stableLiveId(current.liveSessionId());
            // The platform moved to another broadcast: the old record ends at the same instant the
            // new one starts.
            if (currentId && liveId && *currentId != *liveId) {
                streams[open] = closedStream(current, now);
                streams.append(newPlatformStream(connection, now));
            } else if (!currentId && liveId) {
                // The stream was opened before its live id was known. The id is filled in under
                // the same stream id and start time, so no second record appears for one
                // broadcast; a known media start survives if the connection has none.
                streams[open] = PlatformStream(current.streamId(), current.platform(), *liveId,
                                               mediaStart ? mediaStart : current.mediaStartedAt(),
                                               current.startedAt(), current.endedAt());
            } else if (mediaStart && mediaStart != current.mediaStartedAt()) {
                streams[open] = withMediaStart(current, mediaStart, false);
            }
            continue;
        }
        qsizetype closed = -1;
        // Without a live id a closed stream cannot be recognised, so a fresh record is appended
        // instead of reopening one.
        if (liveId) {
            for (qsizetype i = streams.size() - 1; i >= 0; --i) {
                if (streams[i].platform() == connection.platform() && streams[i].endedAt()
                    && stableLiveId(streams[i].liveSessionId()) == liveId) {
                    closed = i;
                    break;
                }
            }
        }
        if (closed >= 0)
            streams[closed] = withMediaStart(streams[closed], mediaStart, true);
        else
            streams.append(newPlatformStream(connection, now));
    }
    // Records appended above belong to participating platforms, so this pass leaves them open.
    for (auto &stream : streams) {
        if (stream.endedAt())
            continue;
        const bool stillLive = std::any_of(participating.begin(), participating.end(),
                                           [&](const PlatformConnection &c) { return c.platform() == stream.platform(); });
        if (!stillLive)
            stream = closedStream(stream, now);
    }
    return streams;
}

// Ends the streams that are still open and leaves the others alone: a stream ended at 10:05 keeps
// that time when its session ends at 10:30.
LumoraSession SessionManager::closedCopy(const LumoraSession &session, UtcTime now,
                                         std::optional<bool> autoResumeAllowed)
{
    QList<PlatformStream> streams = session.platformStreams();
    for (auto &stream : streams) {
        if (!stream.endedAt())
            stream = closedStream(stream, now);
    }
    LumoraSession::Changes changes;
    changes.endedAt = now;
    changes.autoResumeAllowed = autoResumeAllowed;
    changes.platformStreams = streams;
    return session.copyWith(changes);
}

// Without an active session it neither writes nor signals. The closed copy stays cached, so late
// events can still be routed to it.
void SessionManager::endActiveSession(UtcTime now, std::optional<bool> autoResumeAllowed)
{
    if (!_active)
        return;
    const LumoraSession closed = closedCopy(*_active, now, autoResumeAllowed);
    putInCache(closed);
    persist(closed);
    _active.reset();
    emitChange();
}

void SessionManager::putInCache(const LumoraSession &session)
{
    // A known session is replaced in its place, which preserves the order that
    // findResumableSession() relies on.
    for (auto &entry : _cache) {
        if (entry.sessionId() == session.sessionId()) {
            entry = session;
            return;
        }
    }
    _cache.append(session);
    while (_cache.size() > routingCacheLimit)
        _cache.removeFirst();
}

void SessionManager::persist(const LumoraSession &session)
{
    SessionRepository *repository = &_repository;
    // The session is captured by value, so the queued write stores this state even if _active
    // changes before it runs.
    _writes.add([repository, session]() -> QCoro::Task<> { co_await repository->upsert(session); });
}

void SessionManager::emitChange()
{
    if (!_closed)
        Q_EMIT activeSessionChanged(_active);
}

// Looks in the active session first, then in the cache from newest to oldest. If S1 had live id
// "a" and the active S2 has "b", a late event for "a" goes to S1.
std::optional<QString> SessionManager::sessionIdForPlatformDelivery(StreamPlatform platform,
                                                                    const std::optional<QString> &liveSessionId) const
{
    const auto liveId = stableLiveId(liveSessionId);
    if (liveId) {
        if (_active && containsLiveId(*_active, platform, *liveId))
            return _active->sessionId();
        for (qsizetype i = _cache.size() - 1; i >= 0; --i) {
            const auto &session = _cache[i];
            // The active session was tested above, and its cached copy need not be searched again.
            if (_active && session.sessionId() == _active->sessionId())
                continue;
            if (containsLiveId(session, platform, *liveId))
                return session.sessionId();
        }
    }
    // An event with no usable id, or with one no cached session knows, falls to the active
    // session, or to none.
    return activeSessionId();
}

QCoro::Task<> SessionManager::pendingWrites() { return _writes.idle(); }

void SessionManager::beginMaintenance()
{
    if (_maintenance)
        throw StateError(QStringLiteral("Session maintenance is already in progress."));
    _maintenance = true;
}

void SessionManager::finishMaintenance()
{
    // Cleared before the replay, or handleConnections() would just defer the list again.
    _maintenance = false;
    if (_deferred) {
        const QList<PlatformConnection> deferred = *_deferred;
        _deferred.reset();
        handleConnections(deferred);
    }
}

// Ends maintenance when an operation leaves early (failure or success), once.
class SessionManager::Maintenance {
public:
    // If another operation is running, beginMaintenance() throws and the destructor is not run, so
    // that operation's flag stays set.
    explicit Maintenance(SessionManager *manager) : _manager(manager) { manager->beginMaintenance(); }
    ~Maintenance() { finish(); }
    void finish()
    {
        if (_manager) {
            auto *manager = _manager.data();
            // Emptied before the call, so the destructor does not finish a second time. The
            // QPointer is already null if the manager was destroyed during the operation.
            _manager = nullptr;
            manager->finishMaintenance();
        }
    }

private:
    QPointer<SessionManager> _manager;
};

QCoro::Task<> SessionManager::reloadCache()
{
    QPointer<SessionManager> self(this);
    auto newest = co_await _repository.page(routingCacheLimit, std::nullopt);
    throwIfGone(self);
    // The page arrives newest first, while the cache needs the newest last: S3, S2, S1 becomes S1,
    // S2, S3.
    std::reverse(newest.begin(), newest.end());
    _cache = newest;
}

// Ends the named session for good and lets the next one begin. Gives false, changing nothing, if
// that session is no longer the active one after the wait.
QCoro::Task<bool> SessionManager::startNewSession(QString sessionId)
{
    QPointer<SessionManager> self(this);
    Maintenance maintenance(this);
    // Writes queued earlier must land first, or an older open state could overwrite the closed
    // session stored directly below.
    co_await pendingWrites();
    throwIfGone(self);
    if (!_active || _active->sessionId() != sessionId) {
        maintenance.finish();
        co_return false;
    }
    const LumoraSession closed = closedCopy(*_active, _clock.now(), false);
    // Stored before memory changes: if the write fails, the exception leaves the session active.
    co_await _repository.upsert(closed);
    throwIfGone(self);
    putInCache(closed);
    _active.reset();
    _pendingResumeId.reset();
    emitChange();
    // A list that arrived during maintenance is already waiting and is used as it is.
    if (!_deferred)
        _deferred = _lastConnections;
    // Applies the last connection list, so a platform that is still live opens a fresh session at once.
    maintenance.finish();
    // Waits for the write of the session that the replay may have opened.
    co_await pendingWrites();
    co_return true;
}

// Does not reopen anything itself; it marks the session, and the next list with a participating
// connection reopens it. Preparing the same session twice is allowed.
QCoro::Task<LumoraSession> SessionManager::prepareClosedSessionResume(QString sessionId)
{
    if (_maintenance)
        throw StateError(QStringLiteral("Session maintenance is already in progress."));
    if (_active)
        throw StateError(QStringLiteral("Finish the active Lumora Session before resuming history."));
    if (_pendingResumeId && *_pendingResumeId != sessionId)
        throw StateError(QStringLiteral("Another historical session is already waiting to resume."));
    QPointer<SessionManager> self(this);
    Maintenance maintenance(this);
    co_await pendingWrites();
    throwIfGone(self);
    const auto session = co_await _repository.findById(sessionId);
    throwIfGone(self);
    if (!session)
        throw StateError(QStringLiteral("Session not found."));
    if (!session->endedAt())
        throw StateError(QStringLiteral("Only a completed Lumora Session can be resumed."));
    // Asks the store, not the cache, which session is newest.
    const auto newest = co_await _repository.page(1, std::nullopt);
    throwIfGone(self);
    if (newest.isEmpty())
        throw StateError(QStringLiteral("Session not found."));
    if (newest.first().sessionId() != sessionId)
        throw StateError(QStringLiteral("Only the newest Lumora Session can be resumed."));
    _pendingResumeId = sessionId;
    // takePendingResumeSession() searches the cache alone, so the session must be there before the
    // guard is released.
    const bool cached = std::any_of(_cache.begin(), _cache.end(),
                                    [&](const LumoraSession &entry) { return entry.sessionId() == sessionId; });
    if (!cached)
        putInCache(*session);
    // May replay a deferred list and reopen the session at once; the returned value is still the
    // closed copy read above.
    maintenance.finish();
    co_return *session;
}

void SessionManager::cancelPreparedResume(const QString &sessionId)
{
    // A cancel for another id leaves the waiting one alone.
    if (_pendingResumeId == sessionId)
        _pendingResumeId.reset();
}

// The target's id survives and the source is folded into it. Both must be closed, and neither may
// be active or waiting to resume.
QCoro::Task<LumoraSession> SessionManager::mergeClosedSessions(QString sourceSessionId, QString targetSessionId)
{
    if (sourceSessionId == targetSessionId)
        throw ArgumentError(QStringLiteral("Cannot merge a session into itself."));
    if (_maintenance)
        throw StateError(QStringLiteral("Session maintenance is already in progress."));
    const auto activeId = activeSessionId();
    if (activeId == targetSessionId || activeId == sourceSessionId)
        throw StateError(QStringLiteral("The active Lumora Session cannot be merged."));
    if (_pendingResumeId == targetSessionId || _pendingResumeId == sourceSessionId)
        throw StateError(QStringLiteral("A Lumora Session waiting to resume cannot be merged."));
    QPointer<SessionManager> self(this);
    Maintenance maintenance(this);
    co_await pendingWrites();
    throwIfGone(self);
    const auto target = co_await _repository.findById(targetSessionId);
    throwIfGone(self);
    const auto source = co_await _repository.findById(sourceSessionId);
    throwIfGone(self);
    if (!target || !source)
        throw StateError(QStringLiteral("Session not found."));
    if (!target->endedAt() || !source->endedAt())
        throw StateError(QStringLiteral("Only completed sessions can be merged."));
    co_await _repository.merge(sourceSessionId, targetSessionId);
    throwIfGone(self);
    QList<PlatformStream> streams = target->platformStreams() + source->platformStreams();
    // A stable sort, so streams with equal start times keep the target's before the source's.
    std::stable_sort(streams.begin(), streams.end(),
                     [](const PlatformStream &a, const PlatformStream &b) { return a.startedAt() < b.startedAt(); });
    // Spans both sessions: 10:00-11:00 and 12:00-13:30 give 10:00-13:30, gap included. Automatic
    // resuming stays allowed only if both allowed it.
    const LumoraSession merged(targetSessionId, std::min(source->startedAt(), target->startedAt()),
                               std::max(*source->endedAt(), *target->endedAt()),
                               source->autoResumeAllowed() && target->autoResumeAllowed(), streams);
    // Reloaded before the guard is released, so a deferred list is not matched against the
    // sessions as they were before the merge.
    co_await reloadCache();
    throwIfGone(self);
    maintenance.finish();
    co_return merged;
}

QCoro::Task<> SessionManager::deleteClosedSession(QString sessionId)
{
    if (_maintenance)
        throw StateError(QStringLiteral("Session maintenance is already in progress."));
    if (activeSessionId() == sessionId || _pendingResumeId == sessionId)
        throw StateError(QStringLiteral("An active or pending Lumora Session cannot be deleted."));
    QPointer<SessionManager> self(this);
    Maintenance maintenance(this);
    co_await pendingWrites();
    throwIfGone(self);
    std::exception_ptr failure;
    try {
        co_await _repository.deleteById(sessionId);
    } catch (...) {
        // Kept for later, because co_await is not allowed inside a catch block and the reload must
        // still run.
        failure = std::current_exception();
    }
    throwIfGone(self);
    // The cache is reloaded after a refusal too, so it never names a session the store no longer has.
    co_await reloadCache();
    throwIfGone(self);
    maintenance.finish();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> SessionManager::pruneOldHistory()
{
    QPointer<SessionManager> self(this);
    co_await pendingWrites();
    throwIfGone(self);
    // Runs after the queued writes, so the trimming works on up-to-date rows. No guard is taken,
    // and connection lists are still handled meanwhile.
    co_await _repository.trimHistory();
}

QCoro::Task<> SessionManager::dispose()
{
    QPointer<SessionManager> self(this);
    co_await pendingWrites();
    // Tested after the wait: of two overlapping calls, the one that resumes second finds _closed
    // set and does not signal again.
    if (!self || _closed)
        co_return;
    _closed = true;
    Q_EMIT closed();
}
