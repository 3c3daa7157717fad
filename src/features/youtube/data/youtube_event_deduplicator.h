#pragma once

#include "core/common/json.h"

#include <QSet>
#include <QString>

#include <deque>

// The chat items already delivered, keyed by type and id (gifts also by combo
// count). Holds at most 5000 keys; beyond that only the newest 3000 stay.
class YouTubeEventDeduplicator {
public:
    static constexpr std::size_t maxKeys = 5000;
    static constexpr std::size_t keptKeys = 3000;

    // True when the item is new or has no id. Throws TypeError like the normalizer.
    bool remember(const Json &item);
    void reset();
    std::size_t size() const { return _order.size(); }

private:
    std::deque<QString> _order;
    QSet<QString> _keys;
};
