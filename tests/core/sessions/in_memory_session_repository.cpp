/*
 * Implements the session repository over a plain list in memory, with settings that delay or fail
 * its calls. Delays wait on the clock before the list is read, and a refused call leaves the list
 * as it was. No history limit applies here, since trimming does nothing.
 */
#include "in_memory_session_repository.h"

#include "core/common/lumora_exception.h"

#include <algorithm>

void InMemorySessionRepository::store(const LumoraSession &session)
{
    // A known id is replaced in place, so the session keeps its position and gets no second entry.
    for (auto &entry : _sessions) {
        if (entry.sessionId() == session.sessionId()) {
            entry = session;
            return;
        }
    }
    _sessions.append(session);
}

std::optional<LumoraSession> InMemorySessionRepository::stored(const QString &sessionId) const
{
    for (const auto &entry : _sessions) {
        if (entry.sessionId() == sessionId)
            return entry;
    }
    return std::nullopt;
}

QCoro::Task<void> InMemorySessionRepository::upsert(LumoraSession session)
{
    // The attempt counts even if it fails. The exchange clears the planted failure before throwing
    // it, so it hits one upsert, which stores nothing, and the next one goes through.
    ++_upserts;
    if (auto failure = std::exchange(_upsertFailure, nullptr))
        std::rethrow_exception(failure);
    store(session);
    co_return;
}

QCoro::Task<std::optional<LumoraSession>> InMemorySessionRepository::findById(QString sessionId)
{
    co_return stored(sessionId);
}

QCoro::Task<QList<LumoraSession>> InMemorySessionRepository::page(int limit, std::optional<qint64> beforeStartedAtUs)
{
    if (_pageDelay > Clock::Duration{0})
        co_await _clock.sleep(_pageDelay);
    // Built after the wait, so sessions stored or removed meanwhile affect the page.
    QList<LumoraSession> sorted;
    for (const auto &entry : std::as_const(_sessions)) {
        if (!beforeStartedAtUs || entry.startedAt().micros() < *beforeStartedAtUs)
            sorted.append(entry);
    }
    // The stable sort leaves sessions with equal starts in list order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const LumoraSession &a, const LumoraSession &b) { return a.startedAt() > b.startedAt(); });
    co_return sorted.mid(0, limit);
}

QCoro::Task<void> InMemorySessionRepository::closeUnfinishedSessions(UtcTime now)
{
    for (auto &entry : _sessions) {
        if (entry.endedAt())
            continue;
        QList<PlatformStream> streams;
        for (const auto &stream : entry.platformStreams()) {
            // A stream that has already ended gets empty changes and so keeps its own end.
            PlatformStream::Changes close;
            if (!stream.endedAt())
                close.endedAt = now;
            streams.append(stream.copyWith(close));
        }
        LumoraSession::Changes changes;
        changes.endedAt = now;
        changes.platformStreams = streams;
        entry = entry.copyWith(changes);
    }
    co_return;
}

QCoro::Task<void> InMemorySessionRepository::merge(QString sourceSessionId, QString targetSessionId)
{
    if (_mergeDelay > Clock::Duration{0})
        co_await _clock.sleep(_mergeDelay);
    const auto source = stored(sourceSessionId);
    const auto target = stored(targetSessionId);
    if (!source || !target)
        throw StateError(QStringLiteral("Both sessions must exist before merge."));
    LumoraSession::Changes changes;
    changes.endedAt = std::max(*source->endedAt(), *target->endedAt());
    changes.autoResumeAllowed = source->autoResumeAllowed() && target->autoResumeAllowed();
    // The target's streams come first, without sorting by start.
    changes.platformStreams = target->platformStreams() + source->platformStreams();
    // The merged target is stored before the source is deleted. A source of 50 to 300 and a target
    // of 100 to 200 give 50 to 300.
    store(LumoraSession(targetSessionId, std::min(source->startedAt(), target->startedAt()))
              .copyWith(changes));
    co_await deleteById(sourceSessionId);
}

QCoro::Task<void> InMemorySessionRepository::deleteById(QString sessionId)
{
    const auto session = stored(sessionId);
    if (!session)
        throw StateError(QStringLiteral("Session not found."));
    if (!session->endedAt())
        throw StateError(QStringLiteral("An active session cannot be deleted."));
    _sessions.removeIf([&](const LumoraSession &entry) { return entry.sessionId() == sessionId; });
    co_return;
}

QCoro::Task<void> InMemorySessionRepository::trimHistory() { co_return; }
