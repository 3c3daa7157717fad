// Twitch chat throughput: EventSub notification text in, published unified
// event out, through the Twitch normalizer and the real event road over a
// fresh database file, printed beside a raw SQLite insert baseline of the
// same run. It prints figures; it asserts nothing.

#include "app/runtime/lumora_api_platform_media_url_resolver.h"
#include "core/common/clock.h"
#include "core/events/application/event_processor.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/policy/data/sqlite_user_override_repository.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/data/sqlite_session_repository.h"
#include "core/storage/database/lumora_database.h"
#include "core/storage/serialization/event_payload_codec.h"
#include "core/storage/serialization/event_policy_codec.h"
#include "core/storage/serialization/json_value_codec.h"
#include "core/storage/serialization/platform_user_badge_codec.h"
#include "core/storage/serialization/platform_user_codec.h"
#include "features/twitch/domain/twitch_event_normalizer.h"
#include "support/await_task.h"
#include "support/fake_eventsub_server.h"
#include "support/scripted_platform_connector.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "raw_sqlite_baseline.h"

#include <chrono>
#include <cstdio>

namespace {

using SteadyClock = std::chrono::steady_clock;

// A chat notification as Twitch sends it, with an emote and a badge.
QByteArray notificationText(qint64 index)
{
    // The message id is unique for each index, while the chatters repeat after 500: index 0 and
    // index 500 are both user 1000 with the name "Viewer0".
    Json event = FakeEventSubServer::chatEvent(QStringLiteral("bench-%1").arg(index),
                                               QStringLiteral("message number %1 Kappa from the chat").arg(index),
                                               QStringLiteral("%1").arg(1000 + index % 500),
                                               QStringLiteral("Viewer%1").arg(index % 500));
    // The three fragments joined must give the message text above: for index 7, "message number 7
    // " + "Kappa" + " from the chat". A change to one wording needs the same change in the other.
    event["message"]["fragments"] = Json::array(
        {Json{{"type", "text"}, {"text", toJsonString(QStringLiteral("message number %1 ").arg(index))}},
         Json{{"type", "emote"}, {"text", "Kappa"}, {"emote", Json{{"id", "25"}, {"format", Json::array({"static"})}}}},
         Json{{"type", "text"}, {"text", " from the chat"}}});
    event["badges"] = Json::array({Json{{"set_id", "subscriber"}, {"id", "12"}, {"info", "14"}}});
    // The delivery id also follows the index, so no notification of a run repeats another and the
    // counts at the end can be compared with the number of texts.
    return dumpJsonBytes(FakeEventSubServer::notification(QStringLiteral("delivery-%1").arg(index),
                                                          QStringLiteral("channel.chat.message"), event));
}

// The texts are made ahead of the timed loops, so building and dumping the JSON does not count in
// either rate. Both loops read the same list.
std::vector<QByteArray> notificationTexts(qint64 count)
{
    std::vector<QByteArray> texts;
    texts.reserve(static_cast<std::size_t>(count));
    for (qint64 i = 0; i < count; ++i)
        texts.push_back(notificationText(i));
    return texts;
}

// JSON text → parse → normalize, without the road.
double normalizePerSecond(const std::vector<QByteArray> &texts, const TwitchEventNormalizer &normalizer)
{
    qint64 built = 0;
    const auto started = SteadyClock::now();
    for (const QByteArray &text : texts) {
        // Parsing happens inside the timed loop on purpose, since the rate is meant from JSON text
        // onwards. A notification without a result is not counted in "built", and the difference
        // is reported on stderr after the clock has been read.
        if (normalizer.normalize(parseJson(text), QStringLiteral("bench-live")))
            ++built;
    }
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
    if (built != static_cast<qint64>(texts.size()))
        std::fprintf(stderr, "normalized %lld of %zu notifications\n", static_cast<long long>(built), texts.size());
    return static_cast<double>(texts.size()) / seconds;
}

// JSON text → parse → normalize → emit → stored and published.
double roadPerSecond(const std::vector<QByteArray> &texts, const TwitchEventNormalizer &normalizer, Clock &clock)
{
    // Declared before the database so that it is destroyed after it; the folder with the database
    // file goes last.
    QTemporaryDir directory;
    auto database = awaitTask(LumoraDatabase::openAt(directory.filePath(QStringLiteral("lumora.sqlite"))));
    SqliteEventRepository events(*database);
    SqliteSessionRepository sessions(*database, clock);
    SqliteUserOverrideRepository overrides(*database, clock);
    ScriptedPlatformConnector connector(StreamPlatform::twitch);
    auto runtime = awaitTask(LumoraCoreRuntime::create(
        clock, {&connector}, events,
        [](const CoreRuntimeError &error) { std::fprintf(stderr, "%s\n", qPrintable(error.toString())); }, sessions,
        overrides));
    qint64 published = 0;
    // The callback writes to a local of this function. That holds because the runtime, and the bus
    // with it, is reset below while the counter is still in scope.
    runtime->eventBus().subscribe(&connector, [&published](const UnifiedEvent &) { ++published; });
    // The session has the same name that the timed loop hands to the normalizer, so the
    // notifications belong to the stream that is live here.
    connector.goLive(QStringLiteral("bench-live"));
    // Going live may itself put events on the road. They are waited for first and the counter is
    // then set back to zero, so that only the notifications are counted and timed.
    awaitTask(runtime->eventProcessor().idle(), 600000);
    published = 0;

    const auto started = SteadyClock::now();
    for (const QByteArray &text : texts) {
        if (const auto event = normalizer.normalize(parseJson(text), QStringLiteral("bench-live")))
            connector.emitEvent(*event);
    }
    // Emitting only hands an event over. The clock is read after the processor has gone idle, so
    // the rate includes storing and publishing the last event; stopping right after the loop would
    // measure the handover alone.
    awaitTask(runtime->eventProcessor().idle(), 600000);
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
    // A shortfall is reported but does not change the result: the rate below still divides by the
    // number of texts. A line on stderr therefore means that the printed rate covers notifications
    // that did not come out.
    if (published != static_cast<qint64>(texts.size()))
        std::fprintf(stderr, "published %lld of %zu notifications\n", static_cast<long long>(published), texts.size());
    // The order matters: the runtime works through repositories that refer to the database, so it
    // is disposed and destroyed before the database is closed.
    awaitTask(runtime->dispose(), 600000);
    runtime.reset();
    awaitTask(database->close());
    return static_cast<double>(texts.size()) / seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    // The count is the same for the baseline, the normalizer alone and the whole road, so the
    // three figures can be compared in a quick run too.
    const qint64 count = quick ? 2000 : 20000;

    SystemClock clock;
    const LumoraApiPlatformMediaUrlResolver resolver(QStringLiteral("https://api.lumora.example/api/v1"));
    // The normalizer is given the address of the resolver, which therefore has to be declared
    // before it and live as long.
    const TwitchEventNormalizer normalizer(clock, TwitchEventPayloadNormalizer(TwitchChatMessageNormalizer(&resolver)));
    const std::vector<QByteArray> texts = notificationTexts(count);
    std::vector<NormalizedPlatformEvent> normalized;
    normalized.reserve(texts.size());
    // Normalized before any timing starts: the raw baseline receives finished events and spends no
    // time on JSON.
    for (const QByteArray &text : texts)
        normalized.push_back(*normalizer.normalize(parseJson(text), QStringLiteral("bench-live")));

    const double baseline = rawSqliteEventsPerSecond(normalized);
    const double normalizeOnly = normalizePerSecond(texts, normalizer);
    const double road = roadPerSecond(texts, normalizer, clock);
    // The size is that of the first notification. Later ones are a few bytes longer, since index
    // 19999 takes five digits wherever index 0 takes one.
    std::printf("Twitch chat, %lld notifications of about %lld bytes each\n", static_cast<long long>(count),
                static_cast<long long>(texts.front().size()));
    std::printf("raw SQLite baseline:            %.0f events/s\n", baseline);
    std::printf("Twitch normalizer alone:        %.0f notifications/s (JSON text in, normalized event out)\n",
                normalizeOnly);
    std::printf("normalizer + LumoraCoreRuntime: %.0f notifications/s (JSON text in, published unified event out)\n",
                road);
    // For example, 5,000 notifications a second on the road against a baseline of 20,000 inserts
    // prints 0.25.
    std::printf("ratio: %.2f of the baseline\n", road / baseline);
    return 0;
}
