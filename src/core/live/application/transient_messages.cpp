/*
 * Keeps chat events in arrival order and, once there are more than the limit, forgets those with
 * the lowest sequence numbers unless a callback holds on to them.
 */
#include "core/live/application/transient_messages.h"

#include <algorithm>

const UnifiedEvent *TransientMessages::find(const QString &eventId) const
{
    const auto found = std::find_if(_events.begin(), _events.end(),
                                    [&](const UnifiedEvent &event) { return event.eventId() == eventId; });
    // The pointer leads into the vector, so a later add() can leave it dangling by growing or
    // erasing.
    return found == _events.end() ? nullptr : &*found;
}

QSet<QString> TransientMessages::add(const UnifiedEvent &event, const std::function<bool(const QString &)> &keep)
{
    if (event.type() != UnifiedEventType::chatMessage)
        return {};
    const auto existing = std::find_if(_events.begin(), _events.end(),
                                       [&](const UnifiedEvent &e) { return e.eventId() == event.eventId(); });
    // Replacing leaves the count unchanged, so nothing has to be trimmed.
    if (existing != _events.end()) {
        *existing = event;
        return {};
    }
    _events.push_back(event);
    if (static_cast<qsizetype>(_events.size()) <= _limit)
        return {};
    std::vector<const UnifiedEvent *> bySequence;
    bySequence.reserve(_events.size());
    for (const auto &e : _events)
        bySequence.push_back(&e);
    std::stable_sort(bySequence.begin(), bySequence.end(),
                     [](const UnifiedEvent *a, const UnifiedEvent *b) { return a->sequence() < b->sequence(); });
    QSet<QString> dropped;
    // With a limit of 2, sequences 1, 2, 3 and `keep` holding 1, the excess is 1 and nothing goes;
    // adding 4 makes it 2, and 2 is dropped.
    const auto excess = _events.size() - static_cast<std::size_t>(_limit);
    for (std::size_t i = 0; i < excess; ++i) {
        if (!keep || !keep(bySequence[i]->eventId()))
            dropped.insert(bySequence[i]->eventId());
    }
    // Erasing shifts the events, so the pointers in `bySequence` must not be used after this.
    std::erase_if(_events, [&](const UnifiedEvent &e) { return dropped.contains(e.eventId()); });
    return dropped;
}
