/*
 * Stores a group one delivery at a time, awaiting each append before the next lookup, so a repeat
 * within the group is found.
 */
#include "core/events/data/event_repository.h"

QCoro::Task<QList<EventWriteOutcome>> EventRepository::storeDeliveries(QList<EventWrite> writes, qint64 lastSequence)
{
    QList<EventWriteOutcome> outcomes;
    outcomes.reserve(writes.size());
    for (EventWrite &write : writes) {
        EventWriteOutcome outcome;
        try {
            outcome.repeatOf = co_await findMatchingPlatformDelivery(write.delivery);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        if (!outcome.error && !outcome.repeatOf) {
            // Counted up before the append, so a failure leaves a gap: after 7, a failed event
            // keeps 8 and the next gets 9.
            outcome.sequence = ++lastSequence;
            try {
                co_await append(write.event.withSequence(outcome.sequence));
            } catch (...) {
                outcome.error = std::current_exception();
            }
        }
        outcomes.append(std::move(outcome));
    }
    co_return outcomes;
}
