#pragma once

#include "core/common/clock.h"
#include "core/events/domain/normalized_platform_event.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

// Merges the many small like events of each viewer into one like batch: the
// likes are summed per viewer and the sum is emitted when 50 have gathered
// or when the 2-second window that the first pending like opened ends.
// Memory is bounded by the viewers who liked within one window.
class TikTokLikeAggregator {
public:
    using Emit = std::function<void(const NormalizedPlatformEvent &)>;
    static constexpr Clock::Duration window = std::chrono::seconds(2);
    static constexpr qint64 flushThreshold = 50;

    TikTokLikeAggregator(Clock &clock, Emit output);

    // Takes like batches with a count above 0; ignores everything else.
    void add(const NormalizedPlatformEvent &event);
    // Emits every pending viewer's sum now, in the order the viewers first liked.
    void flush();

    qsizetype pendingViewers() const { return _pending.size(); }

private:
    struct Pending {
        NormalizedPlatformEvent latest;
        qint64 count = 0;
        quint64 order = 0;
    };
    void flushKey(const QString &key);
    void ensureTimer();

    Clock &_clock;
    Emit _emit;
    QHash<QString, Pending> _pending;
    quint64 _nextOrder = 0;
    std::unique_ptr<ScheduledTimer> _timer;
};
