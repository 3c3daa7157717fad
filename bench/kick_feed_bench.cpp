// The Kick feed as the connector reads it: server-sent event blocks of chat
// messages with emotes, cut into network-sized chunks, parsed incrementally
// and normalized. Reports the time per event for the parser alone and for
// parser plus normalizer.
#include "features/kick/data/server_sent_event_parser.h"
#include "features/kick/domain/kick_event_normalizer.h"
#include "support/fake_kick_api.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int eventsPerRound = 1000;
constexpr qsizetype chunkBytes = 1400; // about one TCP segment

// Builds the whole feed once, before the timed loops. Chunks are cut by size alone, so a block, a
// line or a CRLF pair can be split between two of them, and the parser has to join the pieces.
QList<QByteArray> feedChunks()
{
    QByteArray body;
    for (int i = 0; i < eventsPerRound; ++i) {
        // Fifty viewers take turns: message 73 comes from viewer23 with id 1023.
        const Json sender = kick_events::actor(QString::number(1000 + i % 50), QStringLiteral("viewer%1").arg(i % 50),
                                               Json::array({Json{{"type", "subscriber"}, {"text", "Sub"}}}), "#FF8800");
        const Json event = kick_events::chat(QString::number(i), QStringLiteral("msg-%1").arg(i),
                                             QStringLiteral("nice one [emote:37226:KEKW] again [emote:39261:kkHuh]"),
                                             sender);
        // Turns the block's line feeds into CRLF line ends. This relies on the block holding bare
        // line feeds; existing CRLF pairs would get a second carriage return.
        body += FakeKickApi::block(event, QString::number(i)).replace("\n", "\r\n");
    }
    QList<QByteArray> chunks;
    // The last chunk takes what is left: 3000 bytes give 1400, 1400 and 200.
    for (qsizetype at = 0; at < body.size(); at += chunkBytes)
        chunks.append(body.mid(at, chunkBytes));
    return chunks;
}

void kickFeedParse(benchmark::State &state)
{
    const QList<QByteArray> chunks = feedChunks();
    for (auto _ : state) {
        // A fresh parser each round, so no state carries over from the previous pass over the same
        // chunks.
        ServerSentEventParser parser;
        qsizetype blocks = 0;
        for (const QByteArray &chunk : chunks)
            blocks += parser.feed(chunk).size();
        benchmark::DoNotOptimize(blocks);
    }
    // The reported time is for a round of 1000 events, so its microseconds read as nanoseconds per
    // event.
    state.SetItemsProcessed(state.iterations() * eventsPerRound);
}
BENCHMARK(kickFeedParse)->Unit(benchmark::kMicrosecond);

// Does the parser's work again and adds JSON parsing and normalizing, so the difference from
// kickFeedParse is the cost of those two steps.
void kickFeedParseAndNormalize(benchmark::State &state)
{
    const QList<QByteArray> chunks = feedChunks();
    const UtcTime now = UtcTime::fromMicros(1'800'000'000'000'000);
    for (auto _ : state) {
        ServerSentEventParser parser;
        qsizetype events = 0;
        for (const QByteArray &chunk : chunks) {
            for (const ServerSentEvent &block : parser.feed(chunk)) {
                // Only blocks that normalize to an event are counted. The fixed receive time keeps
                // the input identical in every round.
                if (KickEventNormalizer::normalize(parseJson(block.data()), now))
                    ++events;
            }
        }
        benchmark::DoNotOptimize(events);
    }
    state.SetItemsProcessed(state.iterations() * eventsPerRound);
}
BENCHMARK(kickFeedParseAndNormalize)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
