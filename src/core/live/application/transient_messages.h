#pragma once

#include "core/events/domain/unified_event.h"

#include <QSet>
#include <QString>

#include <functional>
#include <vector>

// Chat messages the store does not hold (test events of the developer tools),
// remembered so that they can still be hidden, marked or pinned. Holds at
// most `limit` of them, apart from those the owner asks to keep.
class TransientMessages {
public:
    explicit TransientMessages(qsizetype limit) : _limit(limit) {}

    const UnifiedEvent *find(const QString &eventId) const;

    // Adds a chat message, or replaces the one with its id (other kinds are
    // ignored). Past the limit the oldest by sequence are forgotten, except
    // those `keep` holds on to; their ids are returned.
    QSet<QString> add(const UnifiedEvent &event, const std::function<bool(const QString &)> &keep = {});

private:
    qsizetype _limit;
    std::vector<UnifiedEvent> _events; // insertion order
};
