#pragma once

#include "core/common/clock.h"
#include "core/sessions/data/session_repository.h"

#include <QList>

#include <exception>
#include <optional>

// Sessions kept in memory for the session manager's tests: what was written,
// how often, and writes or merges that fail or wait on the clock when told.
class InMemorySessionRepository final : public SessionRepository {
public:
    explicit InMemorySessionRepository(Clock &clock) : _clock(clock) {}

    QCoro::Task<void> upsert(LumoraSession session) override;
    QCoro::Task<std::optional<LumoraSession>> findById(QString sessionId) override;
    QCoro::Task<QList<LumoraSession>> page(int limit, std::optional<qint64> beforeStartedAtUs) override;
    QCoro::Task<void> closeUnfinishedSessions(UtcTime now) override;
    QCoro::Task<void> merge(QString sourceSessionId, QString targetSessionId) override;
    QCoro::Task<void> deleteById(QString sessionId) override;
    QCoro::Task<void> trimHistory() override;

    // Stores a session as if an earlier run had written it.
    void seed(const LumoraSession &session) { store(session); }
    std::optional<LumoraSession> stored(const QString &sessionId) const;
    int upserts() const { return _upserts; }
    // The next upsert fails with this error.
    void failNextUpsert(std::exception_ptr error) { _upsertFailure = std::move(error); }
    // merge() waits this long on the clock before it completes.
    void delayMerge(Clock::Duration delay) { _mergeDelay = delay; }
    // page() waits this long on the clock before it completes.
    void delayPage(Clock::Duration delay) { _pageDelay = delay; }

private:
    void store(const LumoraSession &session);

    Clock &_clock;
    QList<LumoraSession> _sessions;
    int _upserts = 0;
    std::exception_ptr _upsertFailure;
    Clock::Duration _mergeDelay{0};
    Clock::Duration _pageDelay{0};
};
