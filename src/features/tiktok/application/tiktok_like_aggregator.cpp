/*
 * Collects like events per viewer and emits one combined event for each. add() sums into the
 * pending map and flushes a viewer who reaches the threshold; a single timer shared by all viewers
 * flushes the rest. An entry leaves the map before its batch is emitted.
 */
#include "features/tiktok/application/tiktok_like_aggregator.h"

#include "core/common/saturating_arithmetic.h"
#include "core/events/domain/payloads/like_batch_payload.h"

#include <algorithm>
#include <vector>

TikTokLikeAggregator::TikTokLikeAggregator(Clock &clock, Emit output) : _clock(clock), _emit(std::move(output)) {}

void TikTokLikeAggregator::add(const NormalizedPlatformEvent &event)
{
    const EventPayloadPtr payload = event.payload();
    const auto *likes = payloadAs<LikeBatchPayload>(payload);
    if (!likes || likes->count() <= 0)
        return;
    const QString key = event.user().key();
    auto found = _pending.find(key);
    if (found == _pending.end()) {
        found = _pending.insert(key, Pending{event, likes->count(), _nextOrder++});
    } else {
        found->count = saturatingAdd(found->count, likes->count());
        // The newest event supplies the user, time and metadata of the batch, while the count
        // covers all of them: 20 and then 35 likes give one batch of 55.
        found->latest = event;
    }
    if (found->count >= flushThreshold)
        flushKey(key);
    ensureTimer();
}

void TikTokLikeAggregator::ensureTimer()
{
    // A running timer is not restarted, so steady likes cannot push the end of the window further
    // away.
    if ((_timer && _timer->isActive()) || _pending.isEmpty())
        return;
    _timer = _clock.singleShot(window, [this] {
        _timer.reset();
        flush();
    });
}

void TikTokLikeAggregator::flush()
{
    _timer.reset();
    std::vector<std::pair<quint64, QString>> keys;
    keys.reserve(static_cast<std::size_t>(_pending.size()));
    for (auto it = _pending.cbegin(); it != _pending.cend(); ++it)
        keys.emplace_back(it->order, it.key());
    // The hash has no useful order; sorting by the order number restores the sequence in which the
    // viewers were added.
    std::sort(keys.begin(), keys.end());
    for (const auto &[order, key] : keys)
        flushKey(key);
}

void TikTokLikeAggregator::flushKey(const QString &key)
{
    const auto found = _pending.find(key);
    if (found == _pending.end())
        return;
    // The entry is taken out before the output runs, so likes added from within the callback start
    // a new sum.
    const Pending pending = std::move(*found);
    _pending.erase(found);
    if (pending.count <= 0)
        return;
    const NormalizedPlatformEvent &latest = pending.latest;
    Json metadata = latest.metadata();
    metadata["aggregated"] = true;
    metadata["aggregationWindowMs"] = 2000;
    std::optional<SharedJson> rawData;
    if (latest.rawData()) {
        Json raw = latest.rawData()->get();
        raw["aggregatedLikeCount"] = pending.count;
        rawData = SharedJson(std::move(raw));
    }
    // The batch stands for several events, so it carries no platform event id of its own.
    const NormalizedPlatformEvent batch(
        latest.type(), latest.platform(), std::nullopt, latest.platformLiveSessionId(), latest.occurredAt(),
        latest.user(), std::make_shared<LikeBatchPayload>(pending.count), SharedJson(std::move(metadata)), rawData);
    _emit(batch);
}
