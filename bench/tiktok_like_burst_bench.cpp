// Figures of TikTok like aggregation under a burst: 100,000 like events from
// 5,000 viewers go through the event normalizer and the like aggregator,
// spread over 20 s of virtual time. Prints events/s in, batches out, the most
// viewers pending at once, and resident memory. It asserts nothing.

#include "features/tiktok/application/tiktok_like_aggregator.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "features/tiktok/domain/tiktok_normalizers.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Takes the second field of /proc/self/statm, the resident size in pages, and multiplies it by the
// page size: 25,600 pages of 4,096 bytes give 100 MiB. A file that cannot be opened or has too few
// fields gives -1, which burst prints as it stands.
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return -1;
    return fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A like envelope as the connector service relays it.
Json likeEnvelope(qint64 index, qint64 viewer)
{
    // likeCount cycles through 1 to 15: index 14 gives 15 and index 15 gives 1 again. The low half
    // of the user id has to fit an int; the highest viewer of these runs, 4999, gives 39,587,081.
    return Json{{"type", "like"},
                {"roomId", "7301234567890123456"},
                {"sourceEventId", index},
                {"receivedAt", "2026-01-01T20:00:00.000Z"},
                {"transportPath", "highLevel"},
                {"payload",
                 {{"likeCount", 1 + index % 15},
                  {"total", 100000 + index},
                  {"common", {{"msgId", 7300000000000000000 + index}, {"createTime", 1767297600000 + index}}},
                  {"user",
                   {{"userId", {{"low", static_cast<int>(viewer * 7919)}, {"high", 1700}}},
                    {"uniqueId", QStringLiteral("viewer_%1").arg(viewer)},
                    {"nickname", QStringLiteral("Viewer %1").arg(viewer)},
                    {"profilePictureUrl", {{"urlList", Json::array({"https://p16.tiktokcdn.com/a.webp"})}}},
                    {"badges", Json::array({Json{{"badgeSceneType", 8},
                                                 {"url", "https://p16.tiktokcdn.com/grade_badge_lv12.png"}}})}}}}}};
}

// Both counts must be above zero: viewers is the divisor that picks an envelope, events the one
// for the time per event.
void burst(qint64 events, qint64 viewers, std::chrono::microseconds spacing)
{
    // Declared before the normalizers and the aggregator, which are given this clock, so that it
    // is destroyed after them.
    VirtualClock clock;
    const TikTokNormalizers normalizers({}, nullptr, clock);
    const PlatformUser streamer(StreamPlatform::tiktok, QStringLiteral("open"), QStringLiteral("Streamer"));
    qint64 batches = 0;
    qint64 likesOut = 0;
    TikTokLikeAggregator aggregator(clock, [&](const NormalizedPlatformEvent &event) {
        ++batches;
        const EventPayloadPtr payload = event.payload();
        likesOut += payloadAs<LikeBatchPayload>(payload)->count();
    });

    // One envelope per viewer, built before timing: they arrive decoded from the socket.
    std::vector<Json> envelopes;
    envelopes.reserve(static_cast<std::size_t>(viewers));
    for (qint64 viewer = 0; viewer < viewers; ++viewer)
        envelopes.push_back(likeEnvelope(viewer, viewer));

    // Read once the envelopes exist, so their memory is part of both figures and not of the growth
    // between them.
    const double before = residentMiB();
    qint64 likesIn = 0;
    qsizetype mostPending = 0;
    constexpr qint64 eventsPerTick = 100;
    const auto started = SteadyClock::now();
    for (qint64 i = 0; i < events; ++i) {
        // 7 shares no factor with 5,000, so 5,000 events in a row visit each viewer once, in steps
        // of seven. A viewer comes back after 5,000 events, which is 1 s at a spacing of 200 us. A
        // viewer count divisible by 7 would leave most viewers out.
        const Json &envelope = envelopes[static_cast<std::size_t>((i * 7) % viewers)];
        if (const auto event = normalizers.events.normalize(envelope, std::nullopt, streamer)) {
            const EventPayloadPtr payload = event->payload();
            likesIn += payloadAs<LikeBatchPayload>(payload)->count();
            aggregator.add(*event);
        }
        // Sampled after the add and before the clock moves, so that a peak is seen before the
        // passing of time can reduce it.
        mostPending = std::max(mostPending, aggregator.pendingViewers());
        // Time moves in steps of 100 events, 20 ms at a spacing of 200 us. The work done inside
        // advance counts towards the measured time.
        if ((i + 1) % eventsPerTick == 0)
            clock.advance(spacing * eventsPerTick);
    }
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
    // Comes after the time is taken but before the totals are printed, so the last batches count
    // as output without adding to the time per event.
    aggregator.flush();
    const double after = residentMiB();

    std::printf("like burst: %lld events from %lld viewers over %.0f s of virtual time\n",
                static_cast<long long>(events), static_cast<long long>(viewers),
                std::chrono::duration<double>(spacing * events).count());
    std::printf("  in:  %.0f events/s through normalizer and aggregator (%.2f us each)\n",
                static_cast<double>(events) / seconds, seconds * 1e6 / static_cast<double>(events));
    // The equals sign is fixed text: nothing here compares the two sums, so read both numbers.
    std::printf("  out: %lld batches (%.1f events per batch), likes in %lld = likes out %lld\n",
                static_cast<long long>(batches), static_cast<double>(events) / static_cast<double>(batches),
                static_cast<long long>(likesIn), static_cast<long long>(likesOut));
    std::printf("  most viewers pending at once: %lld (bounded by the 2 s window)\n",
                static_cast<long long>(mostPending));
    std::printf("  resident memory: %.1f MiB before the burst, %.1f MiB after it\n", before, after);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const qint64 events = quick ? 10000 : 100000;
    // The span stays 20 s whatever the event count: the spacing is 200 us for 100,000 events and
    // 2,000 us for 10,000. The division is in whole microseconds, so an event count that does not
    // divide 20,000,000 would shorten the span.
    burst(events, 5000, std::chrono::microseconds(20'000'000 / events));
    // The same viewers liking ten times as fast: more per batch, the same bound.
    burst(events, 5000, std::chrono::microseconds(2'000'000 / events));
    return 0;
}
