#pragma once

#include "core/common/lifetime_guard.h"
#include "core/events/domain/unified_event.h"
#include "features/stream/domain/stream_top_entries.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

// The TikTok top likers and top donators of the projected session, as
// running totals per viewer. Each event id counts at most once, whether it
// arrives live or from a restore of the stored events, and the lists are
// ordered by total, then by the first counted sequence, then by viewer key.
class StreamTopRankings {
public:
    static constexpr int restorePageSize = 500;
    static constexpr int listSize = 10;

    // The newest `restorePageSize` stored events of one type below a
    // sequence (none: no bound), oldest first.
    using FetchPage = std::function<QCoro::Task<QList<UnifiedEvent>>(std::optional<qint64> beforeSequence)>;
    // Whether a restore still concerns the current projection.
    using StillCurrent = std::function<bool()>;

    bool consumeLike(const UnifiedEvent &event, const std::optional<QString> &projectedSessionId);
    bool consumeGift(const UnifiedEvent &event, const std::optional<QString> &projectedSessionId);

    QList<StreamTopLikerEntry> topLikers() const;
    QList<StreamTopDonatorEntry> topDonators() const;

    // Empties every total and counted id (a new projection).
    void reset();

    // Pages through the stored like batches (or gifts) of the session and
    // offers each to the ranking; stops as soon as the projection changed.
    QCoro::Task<void> restoreLikes(FetchPage fetch, QString sessionId, StillCurrent stillCurrent);
    QCoro::Task<void> restoreGifts(FetchPage fetch, QString sessionId, StillCurrent stillCurrent);

private:
    struct Accumulator {
        PlatformUser user;
        qint64 total = 0;
        qint64 firstSequence = 0;
    };
    static void accumulate(QHash<QString, Accumulator> &totals, const UnifiedEvent &event, qint64 amount);
    static QList<Accumulator> ranked(const QHash<QString, Accumulator> &totals);
    QCoro::Task<void> restore(FetchPage fetch, QString sessionId, StillCurrent stillCurrent, bool likes);

    QHash<QString, Accumulator> _likers;
    QHash<QString, Accumulator> _donators;
    QSet<QString> _countedLikes;
    QSet<QString> _countedGifts;
    LifetimeGuard _lifetime;
};
