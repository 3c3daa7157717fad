#include "core/events/application/event_processor.h"

#include "core/common/id_generator.h"
#include "core/common/lumora_exception.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/data/event_repository.h"

#include <algorithm>

#include <QTimer>

// A one-shot signal that one coroutine can wait for. The waiting coroutine is
// resumed from the event loop, never inside the call that fires it, so the
// firing code (the queue) is not re-entered by whatever the waiter does next.
class EventProcessor::Waiter {
public:
    void fire()
    {
        _fired = true;
        if (auto handle = std::exchange(_handle, {}))
            QTimer::singleShot(0, [handle] { handle.resume(); });
    }

    struct Awaiter {
        std::shared_ptr<Waiter> waiter;
        bool await_ready() const noexcept { return waiter->_fired; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { waiter->_handle = handle; }
        void await_resume() const noexcept {}
    };

private:
    bool _fired = false;
    std::coroutine_handle<> _handle;
};

namespace {

void throwIfDisposed(const std::shared_ptr<bool> &alive)
{
    if (!*alive)
        throw StateError(QStringLiteral("The event processor was disposed."));
}

} // namespace

EventProcessor::EventProcessor(Clock &clock, EventRepository &store, UnifiedEventBus &bus,
                               ViewerResolver resolveViewer, PolicyJudge judge, IdGenerator &ids,
                               ActiveSessionLookup activeSession, DeliverySessionLookup deliverySession,
                               qint64 lastSequence, QObject *parent)
    : QObject(parent),
      _clock(clock),
      _store(store),
      _bus(bus),
      _resolveViewer(std::move(resolveViewer)),
      _judge(std::move(judge)),
      _ids(ids),
      _activeSession(std::move(activeSession)),
      _deliverySession(std::move(deliverySession)),
      _lastSequence(lastSequence)
{
}

EventProcessor::~EventProcessor() { *_alive = false; }

QCoro::Task<UnifiedEvent> EventProcessor::process(NormalizedPlatformEvent event)
{
    return awaitResult(std::move(event), false);
}

QCoro::Task<UnifiedEvent> EventProcessor::processEphemeral(NormalizedPlatformEvent event)
{
    return awaitResult(std::move(event), true);
}

void EventProcessor::submit(NormalizedPlatformEvent event, Completion done)
{
    accept(std::move(event), false, std::move(done));
}

namespace {

// Where process() waits for its event. Built outside any coroutine: GCC 12
// miscompiles lambdas that copy a coroutine's locals.
struct PendingResult {
    std::optional<UnifiedEvent> event;
    std::exception_ptr error;
    bool done = false;
    std::coroutine_handle<> handle;
};

struct PendingResultAwaiter {
    std::shared_ptr<PendingResult> result;
    bool await_ready() const noexcept { return result->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { result->handle = handle; }
    void await_resume() const noexcept {}
};

EventProcessor::Completion completionInto(std::shared_ptr<PendingResult> result)
{
    return [result = std::move(result)](const UnifiedEvent *unified, std::exception_ptr error) {
        if (unified)
            result->event = *unified;
        result->error = error;
        result->done = true;
        if (auto handle = std::exchange(result->handle, {}))
            handle.resume();
    };
}

QCoro::Task<UnifiedEvent> resultOf(std::shared_ptr<PendingResult> result)
{
    // A named awaiter: GCC 12 destroys a temporary one twice when it does not suspend.
    PendingResultAwaiter awaiter{result};
    co_await awaiter;
    if (result->error)
        std::rethrow_exception(result->error);
    co_return std::move(*result->event);
}

} // namespace

QCoro::Task<UnifiedEvent> EventProcessor::awaitResult(NormalizedPlatformEvent event, bool ephemeral)
{
    auto result = std::make_shared<PendingResult>();
    accept(std::move(event), ephemeral, completionInto(result));
    return resultOf(std::move(result));
}

void EventProcessor::accept(NormalizedPlatformEvent event, bool ephemeral, Completion done)
{
    // The receipt time is taken now, before any waiting.
    Job job{std::move(event), _clock.now(), std::nullopt, ephemeral, std::move(done)};
    if (_exclusive)
        _held.push_back(std::move(job));
    else
        enqueue(std::move(job));
}

void EventProcessor::enqueue(Job job)
{
    // The session is decided when the event joins the queue, not when it is processed.
    if (!job.ephemeral) {
        job.sessionId = _deliverySession ? _deliverySession(job.event) : std::nullopt;
        if (!job.sessionId && _activeSession)
            job.sessionId = _activeSession();
    }
    _queue.push_back(std::move(job));
    ++_enqueued;
    if (!_draining) {
        _draining = true;
        // From the event loop's next turn: a connector hands over a page of
        // chat in one go, and the page then goes to the store in one write
        // (one commit), not its first event alone and the rest after it.
        QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
    }
}

namespace {

std::exception_ptr platformMismatch(const NormalizedPlatformEvent &event)
{
    if (event.user().platform() == event.platform())
        return {};
    return std::make_exception_ptr(StateError(QStringLiteral("Connector emitted %1 event with %2 user identity.")
                                                  .arg(toName(event.platform()), toName(event.user().platform()))));
}

} // namespace

// Jobs finish in queue order. A job whose completion tears the processor
// down stops the drain: nothing of this object is touched afterwards.
QCoro::Task<> EventProcessor::drain()
{
    auto alive = _alive;
    while (*alive && !_queue.empty()) {
        Job &front = _queue.front();
        if (std::exception_ptr mismatch = platformMismatch(front.event)) {
            Job job = std::move(front);
            _queue.pop_front();
            if (!failJob(job, mismatch))
                co_return;
            continue;
        }
        if (front.ephemeral) {
            Job job = std::move(front);
            _queue.pop_front();
            if (!runEphemeral(job))
                co_return;
            continue;
        }
        co_await storeGroup(takeGroup());
    }
    if (*alive)
        _draining = false;
}

// The stored events at the head of the queue, up to the group limit; an
// ephemeral event or one of the wrong platform ends the group, so every
// event still finishes in queue order.
std::vector<EventProcessor::Job> EventProcessor::takeGroup()
{
    std::vector<Job> group;
    while (!_queue.empty() && static_cast<int>(group.size()) < maxGroupSize) {
        Job &front = _queue.front();
        if (front.ephemeral || platformMismatch(front.event))
            break;
        group.push_back(std::move(front));
        _queue.pop_front();
    }
    return group;
}

bool EventProcessor::failJob(Job &job, std::exception_ptr error)
{
    auto alive = _alive;
    if (job.done)
        job.done(nullptr, error);
    if (!*alive)
        return false;
    finishJob();
    return true;
}

bool EventProcessor::runEphemeral(Job &job)
{
    auto alive = _alive;
    std::optional<UnifiedEvent> result;
    std::exception_ptr error;
    try {
        result = build(job, ++_lastSequence);
        _bus.publish(*result);
    } catch (...) {
        error = std::current_exception();
    }
    if (job.done)
        job.done(result ? &*result : nullptr, result ? std::exception_ptr() : error);
    if (!*alive)
        return false;
    finishJob();
    return true;
}

// One store write for the whole group: each event is looked up as a repeat
// and numbered there, in order, so no number is used by a repeat. The events
// are published only after the write that holds them has committed; an event
// the write could not keep is published all the same and fails its caller.
QCoro::Task<> EventProcessor::storeGroup(std::vector<Job> group)
{
    auto alive = _alive;
    QList<EventWrite> writes;
    writes.reserve(static_cast<qsizetype>(group.size()));
    QList<EventWriteOutcome> outcomes;
    std::exception_ptr failure;
    try {
        for (const Job &job : group)
            writes.append(EventWrite{job.event, build(job, 0)});
        outcomes = co_await _store.storeDeliveries(writes, _lastSequence);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (!failure && outcomes.size() != writes.size())
        failure = std::make_exception_ptr(StateError(QStringLiteral("The event store answered a group write with "
                                                                    "%1 outcomes for %2 events.")
                                                         .arg(outcomes.size())
                                                         .arg(writes.size())));
    for (const EventWriteOutcome &outcome : std::as_const(outcomes))
        _lastSequence = std::max(_lastSequence, outcome.sequence);
    for (std::size_t i = 0; i < group.size(); ++i) {
        Job &job = group[i];
        std::optional<UnifiedEvent> result;
        std::exception_ptr error = failure;
        qint64 usedSequence = 0;
        if (!error) {
            const EventWriteOutcome &outcome = outcomes[static_cast<qsizetype>(i)];
            if (outcome.error) {
                error = outcome.error;
                usedSequence = outcome.sequence;
            } else if (outcome.repeatOf) {
                result = outcome.repeatOf;
            } else {
                result = writes[static_cast<qsizetype>(i)].event.withSequence(outcome.sequence);
                _bus.publish(*result);
            }
        }
        if (error && i < static_cast<std::size_t>(writes.size())) {
            // An event the store could not keep (a full disk) is still shown:
            // live chat is never lost to a failed write. It keeps the number
            // the store gave it, or takes the next one; the caller is still
            // told that it was not stored.
            _bus.publish(writes[static_cast<qsizetype>(i)].event.withSequence(usedSequence > 0 ? usedSequence
                                                                                                : ++_lastSequence));
            if (!*alive)
                co_return;
        }
        if (job.done)
            job.done(result ? &*result : nullptr, result ? std::exception_ptr() : error);
        if (!*alive)
            co_return;
        finishJob();
    }
}

UnifiedEvent EventProcessor::build(const Job &job, qint64 sequence)
{
    const NormalizedPlatformEvent &event = job.event;
    const ResolvedPlatformUser viewer = _resolveViewer(event.user());
    const EventPolicyDecision decision = _judge(event, viewer);
    QString eventId = _ids.next(QStringLiteral("event"));
    return UnifiedEvent(std::move(eventId), 1, event.type(), event.platform(), event.platformEventId(),
                        event.platformLiveSessionId(), job.ephemeral ? std::nullopt : job.sessionId,
                        event.occurredAt(), job.receivedAt, sequence, event.user(), event.payload(), decision,
                        event.sharedMetadata(), event.rawData());
}

void EventProcessor::finishJob()
{
    ++_finished;
    while (!_idleWaiters.empty() && _idleWaiters.front().first <= _finished) {
        auto waiter = std::move(_idleWaiters.front().second);
        _idleWaiters.pop_front();
        waiter->fire();
    }
}

QCoro::Task<> EventProcessor::idle()
{
    if (_finished >= _enqueued)
        co_return;
    auto waiter = std::make_shared<Waiter>();
    _idleWaiters.emplace_back(_enqueued, waiter);
    Waiter::Awaiter awaiter{waiter};
    co_await awaiter;
}

QCoro::Task<> EventProcessor::acquireExclusive()
{
    if (!_exclusive) {
        _exclusive = true;
        co_return;
    }
    auto waiter = std::make_shared<Waiter>();
    _exclusiveWaiters.push_back(waiter);
    Waiter::Awaiter awaiter{waiter};
    co_await awaiter;
}

void EventProcessor::releaseExclusive()
{
    // Events that waited for the section join the queue first, in arrival order;
    // a next section then also waits for them.
    std::deque<Job> held;
    held.swap(_held);
    if (!_exclusiveWaiters.empty()) {
        auto next = std::move(_exclusiveWaiters.front());
        _exclusiveWaiters.pop_front();
        _exclusive = true;
        for (auto &job : held)
            enqueue(std::move(job));
        next->fire();
        return;
    }
    _exclusive = false;
    for (auto &job : held)
        enqueue(std::move(job));
}

QCoro::Task<> EventProcessor::runExclusive(std::function<QCoro::Task<>()> action)
{
    auto alive = _alive;
    co_await acquireExclusive();
    throwIfDisposed(alive);
    std::exception_ptr failure;
    try {
        co_await idle();
        throwIfDisposed(alive);
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive)
        releaseExclusive();
    if (failure)
        std::rethrow_exception(failure);
}

#include "moc_event_processor.cpp"
