/*
 * Adds up likes and gift coins per user for one TikTok session and ranks the totals on request.
 * consumeLike() and consumeGift() filter an event, skip ids already counted and pass the amount to
 * accumulate(). The restore methods page through earlier events and feed them to the same two
 * methods, so a restored event that was already counted adds nothing. Totals and counted ids
 * belong together and are cleared together.
 */
#include "app/runtime/stream_top_rankings.h"

#include "core/common/saturating_arithmetic.h"

#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"

#include <algorithm>

namespace {

// Two absent ids do not match: without a projected session nothing is counted.
bool inProjectedSession(const UnifiedEvent &event, const std::optional<QString> &projectedSessionId)
{
    return event.sessionId() && projectedSessionId && *event.sessionId() == *projectedSessionId;
}

} // namespace

void StreamTopRankings::accumulate(QHash<QString, Accumulator> &totals, const UnifiedEvent &event, qint64 amount)
{
    const QString key = event.user().key();
    auto it = totals.find(key);
    if (it == totals.end()) {
        totals.insert(key, Accumulator{event.user(), amount, event.sequence()});
        return;
    }
    // The user details come from the event consumed last, but a known avatar is kept when that
    // event brings none.
    PlatformUser user = event.user();
    if (!user.avatarUrl() && it->user.avatarUrl())
        user = user.copyWith({.avatarUrl = it->user.avatarUrl()});
    it->user = user;
    it->total = saturatingAdd(it->total, amount);
    // Events may arrive out of order, as a restore reads backwards. A total of 5 first seen at
    // sequence 40, followed by 3 likes at sequence 12, becomes 8 with first sequence 12.
    it->firstSequence = std::min(it->firstSequence, event.sequence());
}

bool StreamTopRankings::consumeLike(const UnifiedEvent &event, const std::optional<QString> &projectedSessionId)
{
    const auto batch = payloadAs<LikeBatchPayload>(event.payload());
    if (event.platform() != StreamPlatform::tiktok || event.type() != UnifiedEventType::likeBatch || !batch
        || !inProjectedSession(event, projectedSessionId))
        return false;
    if (_countedLikes.contains(event.eventId()))
        return false;
    // Recorded before the count is looked at, so a batch without likes is remembered as well.
    _countedLikes.insert(event.eventId());
    if (batch->count() <= 0)
        return false;
    accumulate(_likers, event, batch->count());
    return true;
}

bool StreamTopRankings::consumeGift(const UnifiedEvent &event, const std::optional<QString> &projectedSessionId)
{
    const auto gift = payloadAs<GiftPayload>(event.payload());
    if (event.platform() != StreamPlatform::tiktok || event.type() != UnifiedEventType::gift || !gift
        || !inProjectedSession(event, projectedSessionId))
        return false;
    // This comes before the id is recorded, so an unfinished combo event cannot block a final
    // event that carries the same id.
    if (gift->isCombo() && !gift->comboEnded())
        return false; // not recorded: the combo's final event counts
    // A gift without a coin value counts as zero and leaves the ranking untouched.
    const qint64 coins = gift->coins().value_or(0);
    if (coins <= 0)
        return false;
    if (_countedGifts.contains(event.eventId()))
        return false;
    _countedGifts.insert(event.eventId());
    accumulate(_donators, event, coins);
    return true;
}

QList<StreamTopRankings::Accumulator> StreamTopRankings::ranked(const QHash<QString, Accumulator> &totals)
{
    QList<std::pair<QString, Accumulator>> entries;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        entries.append({it.key(), it.value()});
    // Higher totals come first, then the earlier first sequence, then the smaller key. Totals of
    // 90 (sequence 5), 120 (sequence 9) and 90 (sequence 3) rank as 120, 90 from sequence 3, 90
    // from sequence 5. The key settles full ties, because the iteration order of a QHash is
    // arbitrary.
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        if (a.second.total != b.second.total)
            return a.second.total > b.second.total;
        if (a.second.firstSequence != b.second.firstSequence)
            return a.second.firstSequence < b.second.firstSequence;
        return a.first < b.first;
    });
    QList<Accumulator> top;
    for (qsizetype i = 0; i < entries.size() && i < listSize; ++i)
        top.append(entries[i].second);
    return top;
}

QList<StreamTopLikerEntry> StreamTopRankings::topLikers() const
{
    QList<StreamTopLikerEntry> list;
    for (const Accumulator &entry : ranked(_likers))
        list.append(StreamTopLikerEntry{entry.user, entry.total});
    return list;
}

QList<StreamTopDonatorEntry> StreamTopRankings::topDonators() const
{
    QList<StreamTopDonatorEntry> list;
    for (const Accumulator &entry : ranked(_donators))
        list.append(StreamTopDonatorEntry{entry.user, entry.total});
    return list;
}

// The id sets must go with the totals; otherwise a later restore would skip those events and leave
// their amounts out.
void StreamTopRankings::reset()
{
    _likers.clear();
    _donators.clear();
    _countedLikes.clear();
    _countedGifts.clear();
}

QCoro::Task<void> StreamTopRankings::restoreLikes(FetchPage fetch, QString sessionId, StillCurrent stillCurrent)
{
    return restore(std::move(fetch), std::move(sessionId), std::move(stillCurrent), true);
}

QCoro::Task<void> StreamTopRankings::restoreGifts(FetchPage fetch, QString sessionId, StillCurrent stillCurrent)
{
    return restore(std::move(fetch), std::move(sessionId), std::move(stillCurrent), false);
}

QCoro::Task<void> StreamTopRankings::restore(FetchPage fetch, QString sessionId, StillCurrent stillCurrent, bool likes)
{
    const LifetimeToken alive = _lifetime.token();
    std::optional<qint64> before;
    const std::optional<QString> session = sessionId;
    while (true) {
        const QList<UnifiedEvent> page = co_await fetch(before);
        // The object may be gone or the session replaced after each fetch, so the page is dropped
        // before any member is touched. An empty stillCurrent counts as current.
        if (!alive || (stillCurrent && !stillCurrent()))
            co_return;
        for (const UnifiedEvent &event : page) {
            if (likes)
                consumeLike(event, session);
            else
                consumeGift(event, session);
        }
        // A page that is not full is the last one.
        if (page.size() < restorePageSize)
            co_return;
        // The next fetch continues before the first event of this page: if that has sequence 301,
        // fetch is called with 301.
        before = page.first().sequence();
    }
}
