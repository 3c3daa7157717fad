/*
 * Holds the waiting messages in a list and their ids in a set, and changes both together so that
 * they agree. Appending does not sort, so whoever adds a message out of order must call
 * sortBySequence() before the front counts as the oldest.
 */
#include "features/ai_summary/application/summary_window.h"

#include <algorithm>

void SummaryWindow::append(const UnifiedEvent &event)
{
    _events.append(event);
    _ids.insert(event.eventId());
}

std::optional<UnifiedEvent> SummaryWindow::remove(const QString &eventId)
{
    if (!_ids.remove(eventId))
        return std::nullopt;
    for (qsizetype i = 0; i < _events.size(); ++i) {
        if (_events[i].eventId() == eventId)
            return _events.takeAt(i);
    }
    return std::nullopt;
}

QList<UnifiedEvent> SummaryWindow::takeFront(qsizetype count)
{
    // A count at or above the size also takes everything; clear() then empties the id set along
    // with the moved-from list.
    if (count < 0 || count >= _events.size()) {
        QList<UnifiedEvent> all = std::move(_events);
        clear();
        return all;
    }
    QList<UnifiedEvent> front = _events.mid(0, count);
    _events.remove(0, count);
    for (const UnifiedEvent &event : front)
        _ids.remove(event.eventId());
    return front;
}

void SummaryWindow::clear()
{
    _events.clear();
    _ids.clear();
}

void SummaryWindow::sortBySequence()
{
    std::stable_sort(_events.begin(), _events.end(),
                     [](const UnifiedEvent &a, const UnifiedEvent &b) { return a.sequence() < b.sequence(); });
}

qsizetype SummaryWindow::keepNewest(qsizetype cap)
{
    // With 305 messages and a cap of 300, the first five go; a negative cap counts as 0.
    const qsizetype excess = _events.size() - qMax<qsizetype>(0, cap);
    if (excess <= 0)
        return 0;
    for (qsizetype i = 0; i < excess; ++i)
        _ids.remove(_events[i].eventId());
    _events.remove(0, excess);
    return excess;
}
