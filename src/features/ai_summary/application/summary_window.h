#pragma once

#include "core/events/domain/unified_event.h"

#include <QList>
#include <QSet>

#include <optional>

// The chat messages waiting for a summary, in sequence order, with a set of
// their ids so that membership stays cheap however long the window grows
// between two interval ticks.
class SummaryWindow {
public:
    qsizetype size() const { return _events.size(); }
    bool isEmpty() const { return _events.isEmpty(); }
    bool contains(const QString &eventId) const { return _ids.contains(eventId); }
    const QList<UnifiedEvent> &events() const { return _events; }

    void append(const UnifiedEvent &event);
    std::optional<UnifiedEvent> remove(const QString &eventId);
    // The oldest `count` messages (all of them when count is negative).
    QList<UnifiedEvent> takeFront(qsizetype count = -1);
    void clear();
    void sortBySequence();
    // Drops the oldest messages beyond `cap`; returns how many went.
    qsizetype keepNewest(qsizetype cap);

private:
    QList<UnifiedEvent> _events;
    QSet<QString> _ids;
};
