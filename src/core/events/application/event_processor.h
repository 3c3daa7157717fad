#pragma once

#include "core/common/clock.h"
#include "core/events/domain/event_policy_decision.h"
#include "core/events/domain/normalized_platform_event.h"
#include "core/events/domain/resolved_platform_user.h"
#include "core/events/domain/unified_event.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EventRepository;
class IdGenerator;
class UnifiedEventBus;

// The one place where normalized platform events become unified events. Events
// finish strictly in the order they were handed over: each is checked against
// its platform, resolved, judged, identified, matched against stored
// deliveries and numbered by the store as it is stored, then published on the
// bus. The stored events waiting when the store is free go to it as one group
// write (one transaction), and each is published only after that commit.
// An exclusive section lets session maintenance run while new events wait.
class EventProcessor final : public QObject {
    Q_OBJECT

public:
    // The identity resolver's resolve() and the policy engine's evaluate().
    using ViewerResolver = std::function<ResolvedPlatformUser(const PlatformUser &)>;
    using PolicyJudge = std::function<EventPolicyDecision(const NormalizedPlatformEvent &, const ResolvedPlatformUser &)>;
    using ActiveSessionLookup = std::function<std::optional<QString>()>;
    using DeliverySessionLookup = std::function<std::optional<QString>(const NormalizedPlatformEvent &)>;
    // The result of one event: the event, or the failure (exactly one is set).
    using Completion = std::function<void(const UnifiedEvent *event, std::exception_ptr error)>;

    EventProcessor(Clock &clock, EventRepository &store, UnifiedEventBus &bus, ViewerResolver resolveViewer,
                   PolicyJudge judge, IdGenerator &ids, ActiveSessionLookup activeSession,
                   DeliverySessionLookup deliverySession, qint64 lastSequence, QObject *parent = nullptr);
    ~EventProcessor() override;

    // Stores and publishes a connector's event. Yields the stored event, or
    // the stored event that this delivery repeats (then nothing is published).
    QCoro::Task<UnifiedEvent> process(NormalizedPlatformEvent event);
    // The same road without de-duplication, session routing or storage: the
    // event is numbered, resolved, judged, identified and published.
    QCoro::Task<UnifiedEvent> processEphemeral(NormalizedPlatformEvent event);
    // process() with a callback in place of a coroutine, for hot callers.
    void submit(NormalizedPlatformEvent event, Completion done);

    // Runs `action` while no event is processed: waits for any other exclusive
    // section, then for every event handed over before, runs the action and
    // closes the section (also when the action fails). Events handed over
    // meanwhile wait and follow in arrival order.
    QCoro::Task<> runExclusive(std::function<QCoro::Task<>()> action);
    template <typename T>
    QCoro::Task<T> runExclusive(std::function<QCoro::Task<T>()> action)
    {
        auto result = std::make_shared<std::optional<T>>();
        co_await runExclusive(storingInto(result, std::move(action)));
        co_return std::move(**result);
    }

    // Completes when every event handed over so far has been processed.
    QCoro::Task<> idle();

    // The most events stored in one write. The events handed over in one
    // turn of the event loop, and under load those queued while the store
    // was busy, go as one group (one transaction); a lone event is written
    // on the next turn.
    static constexpr int maxGroupSize = 128;

    qint64 lastSequence() const { return _lastSequence; }
    // Events accepted but not yet finished (waiting, held or in progress).
    qsizetype pendingCount() const { return static_cast<qsizetype>(_queue.size() + _held.size()); }

private:
    struct Job {
        NormalizedPlatformEvent event;
        UtcTime receivedAt;
        std::optional<QString> sessionId;
        bool ephemeral = false;
        Completion done;
    };
    class Waiter;

    // Kept out of coroutine bodies: GCC 12 miscompiles lambdas there that copy locals.
    template <typename T>
    static std::function<QCoro::Task<>()> storingInto(std::shared_ptr<std::optional<T>> result,
                                                      std::function<QCoro::Task<T>()> action)
    {
        return [result = std::move(result), action = std::move(action)]() -> QCoro::Task<> {
            result->emplace(co_await action());
        };
    }

    void accept(NormalizedPlatformEvent event, bool ephemeral, Completion done);
    void enqueue(Job job);
    QCoro::Task<> drain();
    std::vector<Job> takeGroup();
    QCoro::Task<> storeGroup(std::vector<Job> group);
    bool runEphemeral(Job &job);
    bool failJob(Job &job, std::exception_ptr error);
    UnifiedEvent build(const Job &job, qint64 sequence);
    void finishJob();
    QCoro::Task<> acquireExclusive();
    void releaseExclusive();
    QCoro::Task<UnifiedEvent> awaitResult(NormalizedPlatformEvent event, bool ephemeral);

    Clock &_clock;
    EventRepository &_store;
    UnifiedEventBus &_bus;
    ViewerResolver _resolveViewer;
    PolicyJudge _judge;
    IdGenerator &_ids;
    ActiveSessionLookup _activeSession;
    DeliverySessionLookup _deliverySession;
    qint64 _lastSequence = 0;

    std::deque<Job> _queue;        // enqueued, in processing order
    std::deque<Job> _held;         // handed over while an exclusive section runs
    bool _draining = false;
    quint64 _enqueued = 0;         // jobs ever enqueued
    quint64 _finished = 0;         // jobs ever finished
    std::deque<std::pair<quint64, std::shared_ptr<Waiter>>> _idleWaiters;
    bool _exclusive = false;
    std::deque<std::shared_ptr<Waiter>> _exclusiveWaiters;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
