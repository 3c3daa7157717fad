/*
 * Keeps the marked messages in a hash with an order number each, beside a list of their ids in
 * marking order. setImportant() awaits the lookup, then changes memory, queues the write and emits
 * changed(), so a listener already sees the new state. Hash, list and revision have to move
 * together, because clear() walks the list to find the events in the hash.
 */
#include "core/live/application/message_importance_controller.h"

#include "core/events/data/event_repository.h"
#include "core/live/domain/message_importance_repository.h"

#include <algorithm>

MessageImportanceController::MessageImportanceController(Clock &clock, EventRepository &events,
                                                         AsyncWriteQueue::ErrorHandler onWriteError,
                                                         MessageImportanceRepository &repository, QObject *parent)
    : ChatMessageMarkController(clock, events, std::move(onWriteError),
                                QStringLiteral("MessageImportanceController is disposed."), parent),
      _repository(repository)
{
}

MessageImportanceController::~MessageImportanceController() = default;

QCoro::Task<> MessageImportanceController::initialize()
{
    const LifetimeToken alive = _lifetime.token();
    // Emptied before the first wait, so no mark from an earlier load is reported while the new
    // ones are read.
    _important.clear();
    _markOrder.clear();
    _orderCounter = 0;
    ++_marksRevision;
    const QStringList ids = co_await _repository.allEventIds();
    if (!alive)
        co_return;
    const QList<UnifiedEvent> events = co_await _events.findByIds(ids);
    if (!alive)
        co_return;
    // Events of other kinds and deleted events are left out; their rows stay.
    for (const auto &event : events) {
        // Numbers follow the order in which findByIds() returns the events: with nothing marked
        // meanwhile, three chat messages get 1, 2 and 3, and the third leads importantEvents().
        // The contains() test skips a message that was marked during the waits above.
        if (event.type() == UnifiedEventType::chatMessage && !_important.contains(event.eventId()))
            mark(event);
    }
}

// The event must not be marked yet: the hash would replace its entry, but the list would hold the
// id twice.
void MessageImportanceController::mark(const UnifiedEvent &event)
{
    _important.insert(event.eventId(), Mark{event, ++_orderCounter});
    _markOrder.append(event.eventId());
    ++_marksRevision;
}

std::optional<qint64> MessageImportanceController::importantOrder(const QString &eventId) const
{
    const auto found = _important.constFind(eventId);
    if (found == _important.cend())
        return std::nullopt;
    return found->order;
}

QList<UnifiedEvent> MessageImportanceController::importantEvents() const
{
    std::vector<const Mark *> marks;
    marks.reserve(static_cast<std::size_t>(_important.size()));
    for (const auto &mark : _important)
        marks.push_back(&mark);
    // A hash has no useful order, so the marks are sorted here, highest number first: 1, 3, 2
    // becomes 3, 2, 1. Sorting pointers avoids moving events about; they hold because the hash is
    // not changed before the result is built.
    std::sort(marks.begin(), marks.end(), [](const Mark *a, const Mark *b) {
        if (a->order != b->order)
            return a->order > b->order;
        return a->event.sequence() > b->event.sequence();
    });
    QList<UnifiedEvent> events;
    events.reserve(static_cast<qsizetype>(marks.size()));
    for (const Mark *mark : marks)
        events.append(mark->event);
    return events;
}

// Lets findChatMessage() still find a marked message that neither the store nor the transient set
// knows, so that it can be unmarked.
std::optional<UnifiedEvent> MessageImportanceController::rememberedEvent(const QString &eventId) const
{
    const auto found = _important.constFind(eventId);
    return found == _important.cend() ? std::nullopt : std::optional<UnifiedEvent>(found->event);
}

QCoro::Task<UnifiedEvent> MessageImportanceController::setImportant(QString eventId, bool important)
{
    QCoro::Task<MarkedMessage> lookup =
        findChatMessage(eventId, QStringLiteral("Only chat messages can be marked Important."));
    const MarkedMessage found = co_await std::move(lookup);
    const UnifiedEvent &event = found.event;
    const bool stored = found.stored;
    // Compared after the lookup, since the mark may have changed during it. Setting the present
    // state again moves no revision, queues no write and emits nothing.
    if (important == isImportant(eventId))
        co_return event;

    // The queued writes capture this pointer and not the controller, so they do not depend on its
    // members when they run; the repository has to outlive them.
    MessageImportanceRepository *repository = &_repository;
    if (important) {
        // A message marked again gets a new, higher number.
        mark(event);
        // The time is read when the write is queued, so waiting in the queue does not shift the
        // marking time.
        if (stored)
            _writes.add([repository, eventId, at = _clock.now()]() { return repository->upsert(eventId, at); });
    } else {
        // The other numbers stay as they are: of 1, 2 and 3, unmarking 2 leaves 1 and 3, and
        // marking that message again gives it 4.
        _important.remove(eventId);
        _markOrder.removeOne(eventId);
        ++_marksRevision;
        if (stored)
            _writes.add([repository, eventId]() { return repository->remove(eventId); });
    }
    if (!_closed)
        Q_EMIT changed(event);
    co_return event;
}

void MessageImportanceController::registerTransientEvent(const UnifiedEvent &event)
{
    // Messages marked Important are never forgotten.
    _transient.add(event, [this](const QString &eventId) { return isImportant(eventId); });
}

QCoro::Task<> MessageImportanceController::clear()
{
    const LifetimeToken alive = _lifetime.token();
    // The events are copied out in marking order before the marks go, because changed() carries
    // the event and is emitted when isImportant() already answers false.
    QList<UnifiedEvent> marked;
    for (const auto &id : std::as_const(_markOrder))
        marked.append(_important.value(id).event);
    _important.clear();
    _markOrder.clear();
    _orderCounter = 0;
    ++_marksRevision;
    MessageImportanceRepository *repository = &_repository;
    // Queued even when nothing is marked in memory, as the repository may hold rows whose events
    // were left out at loading.
    _writes.add([repository]() { return repository->clear(); });
    if (!_closed) {
        // The loop walks the local copy, so a listener may mark or unmark messages while it runs.
        for (const auto &event : std::as_const(marked))
            Q_EMIT changed(event);
    }
    co_await _writes.idle();
}

#include "moc_message_importance_controller.cpp"
