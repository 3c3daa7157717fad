// The streamed live chat decoder: MB/s on a 20 MB body fed in 1-byte and in
// 16 KB chunks beside one whole-body parse of the same bytes, and the time
// of a 2 MB body against the 20 MB one (linear work: ratio about 10).

#include "core/common/json.h"
#include "features/youtube/data/youtube_json_object_stream_decoder.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// A chat body of realistic pages (20 messages each) of about `bytes` bytes.
QByteArray chatBody(qsizetype bytes)
{
    // The body is a JSON array of page objects. The size is tested before each page, so the result
    // passes `bytes` by at most one page and the closing bracket.
    QByteArray body = "[";
    int page = 0;
    while (body.size() < bytes) {
        Json items = Json::array();
        for (int i = 0; i < 20; ++i) {
            // Page and message number together keep the ids distinct over the whole body, for
            // example "LCC.3.7" for the eighth message of the fourth page.
            const std::string id = "LCC." + std::to_string(page) + "." + std::to_string(i);
            items.push_back(Json{{"id", id},
                                 {"snippet",
                                  {{"type", "textMessageEvent"},
                                   {"liveChatId", "Cg0KC2FiY2RlZmdoaWpr"},
                                   {"publishedAt", "2024-05-01T18:00:00.123456Z"},
                                   {"displayMessage", "hello {there} [friends] \"quoted\" :face-blue-smiling: 😀"},
                                   {"textMessageDetails", {{"messageText", "hello {there} [friends] \"quoted\""}}}}},
                                 {"authorDetails",
                                  {{"channelId", "UC" + std::to_string(i)},
                                   {"displayName", "Viewer " + std::to_string(i)},
                                   {"profileImageUrl", "https://yt3.ggpht.com/a/AAAA=s88"},
                                   {"isChatSponsor", i % 3 == 0}}}});
        }
        // The separator goes before every page but the first. A comma after the last one would
        // make the array invalid for the whole-body parse.
        if (page > 0)
            body += ",\n";
        body += dumpJsonBytes(Json{{"items", items}, {"nextPageToken", "tok" + std::to_string(page)},
                                   {"pollingIntervalMillis", 1000}});
        ++page;
    }
    body += "]";
    return body;
}

// Time and item count of one pass. The count lets main check that the passes read the same
// content.
struct Run {
    double seconds = 0;
    long long objects = 0;
};

// Times the decoder over the whole body. The callback counts chat items, not pages, so that the
// total can be compared with that of wholeParse.
Run decodeInChunks(const QByteArray &body, qsizetype chunk)
{
    long long objects = 0;
    YouTubeJsonObjectStreamDecoder decoder([&](Json page) {
        objects += static_cast<long long>(page["items"].size());
        return true;
    });
    const auto start = Clock::now();
    // The last chunk is cut to what is left: a body of 40000 bytes in chunks of 16384 goes in as
    // 16384, 16384 and 7232.
    for (qsizetype at = 0; at < body.size(); at += chunk)
        decoder.feed(body.constData() + at, std::min(chunk, body.size() - at));
    // Called before the clock is read, so whatever work is left for the end counts towards the
    // time.
    decoder.finish();
    return {std::chrono::duration<double>(Clock::now() - start).count(), objects};
}

// The walk that counts the items is inside the timed span, because the decoder's callback does the
// same counting while it is being timed.
Run wholeParse(const QByteArray &body)
{
    const auto start = Clock::now();
    const Json parsed = parseJson(body);
    long long objects = 0;
    for (const Json &page : parsed)
        objects += static_cast<long long>(page["items"].size());
    return {std::chrono::duration<double>(Clock::now() - start).count(), objects};
}

// Counts a megabyte as 1e6 bytes, like the sizes printed in main: 20 million bytes in 0.1 s give
// 200 MB/s.
double megabytesPerSecond(const QByteArray &body, const Run &run) { return body.size() / 1e6 / run.seconds; }

// The best of five runs, to keep the machine's noise out of the figures.
template <typename F>
Run best(F run)
{
    // This first run is the one to beat, so the loop adds only four more. The item count returned
    // is that of the fastest run.
    Run result = run();
    for (int i = 0; i < 4; ++i) {
        const Run next = run();
        if (next.seconds < result.seconds)
            result = next;
    }
    return result;
}

} // namespace

int main()
{
    // Both bodies are built before any clock starts, so their construction is not part of the
    // figures.
    const QByteArray large = chatBody(20'000'000);
    const QByteArray small = chatBody(2'000'000);

    const Run whole = best([&] { return wholeParse(large); });
    const Run big = best([&] { return decodeInChunks(large, 16 * 1024); });
    // One feed call per byte, over 20 million for the large body: this shows the cost of a call
    // and of resuming at every possible split.
    const Run single = best([&] { return decodeInChunks(large, 1); });
    const Run smallBig = best([&] { return decodeInChunks(small, 16 * 1024); });
    const Run smallSingle = best([&] { return decodeInChunks(small, 1); });
    const Run smallWhole = best([&] { return wholeParse(small); });

    std::printf("YouTube chat decoder on a %.1f MB streamed body (%lld chat items):\n", large.size() / 1e6,
                big.objects);
    std::printf("  whole-body parse (nlohmann ordered_json): %8.1f MB/s\n", megabytesPerSecond(large, whole));
    std::printf("  decoder, 16 KB chunks:                    %8.1f MB/s (%.2f of the whole-body parse; goal: at "
                "least 0.50)\n",
                megabytesPerSecond(large, big), megabytesPerSecond(large, big) / megabytesPerSecond(large, whole));
    std::printf("  decoder, 1-byte chunks:                   %8.1f MB/s\n", megabytesPerSecond(large, single));
    // The ratio is the time for the large body over that for the small one. With 0.010 s and 0.105
    // s it is 10.5, within the goal; work that grew with the square of the size would come near
    // 100.
    std::printf("  time, 16 KB chunks: %.1f MB %.3f s, %.1f MB %.3f s, ratio %.2f (goal: linear, at most 11)\n",
                small.size() / 1e6, smallBig.seconds, large.size() / 1e6, big.seconds,
                big.seconds / smallBig.seconds);
    std::printf("  time, 1-byte chunks: %.1f MB %.3f s, %.1f MB %.3f s, ratio %.2f (goal: linear, at most 11)\n",
                small.size() / 1e6, smallSingle.seconds, large.size() / 1e6, single.seconds,
                single.seconds / smallSingle.seconds);
    std::printf("  reference, whole-body parse: %.1f MB %.3f s, %.1f MB %.3f s, ratio %.2f\n", small.size() / 1e6,
                smallWhole.seconds, large.size() / 1e6, whole.seconds, whole.seconds / smallWhole.seconds);
    // The exit status depends only on the three passes over the large body finding equally many
    // items. The speed goals are printed and never fail the run, and the counts of the small body
    // are not compared.
    return whole.objects == big.objects && big.objects == single.objects ? 0 : 1;
}
