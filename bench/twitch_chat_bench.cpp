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
#include "support/fake_platform_connector.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>

namespace {

using SteadyClock = std::chrono::steady_clock;

// A chat notification as Twitch sends it, with an emote and a badge.
QByteArray notificationText(qint64 index)
{
    Json event = FakeEventSubServer::chatEvent(QStringLiteral("bench-%1").arg(index),
                                               QStringLiteral("message number %1 Kappa from the chat").arg(index),
                                               QStringLiteral("%1").arg(1000 + index % 500),
                                               QStringLiteral("Viewer%1").arg(index % 500));
    event["message"]["fragments"] = Json::array(
        {Json{{"type", "text"}, {"text", toJsonString(QStringLiteral("message number %1 ").arg(index))}},
         Json{{"type", "emote"}, {"text", "Kappa"}, {"emote", Json{{"id", "25"}, {"format", Json::array({"static"})}}}},
         Json{{"type", "text"}, {"text", " from the chat"}}});
    event["badges"] = Json::array({Json{{"set_id", "subscriber"}, {"id", "12"}, {"info", "14"}}});
    return dumpJsonBytes(FakeEventSubServer::notification(QStringLiteral("delivery-%1").arg(index),
                                                          QStringLiteral("channel.chat.message"), event));
}

std::vector<QByteArray> notificationTexts(qint64 count)
{
    std::vector<QByteArray> texts;
    texts.reserve(static_cast<std::size_t>(count));
    for (qint64 i = 0; i < count; ++i)
        texts.push_back(notificationText(i));
    return texts;
}

// Raw SQLite: the rows of the same normalized events, one insert (and
// transaction) each, prepared once, with the database's settings.
double rawSqliteEventsPerSecond(const std::vector<NormalizedPlatformEvent> &events)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("raw.sqlite"));
    {
        auto database = awaitTask(LumoraDatabase::openAt(path));
        awaitTask(database->close());
    }
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO unified_events (event_id, schema_version, event_type, platform, platform_event_id, "
                       "platform_live_session_id, session_id, occurred_at_us, received_at_us, sequence, "
                       "platform_user_id, user_display_name, user_avatar_url, user_roles_json, user_badges_json, "
                       "payload_json, policy_json, metadata_json, raw_data_json) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    struct Row {
        QByteArray eventId, platformEventId, userId, displayName, roles, badges, payload, policy, metadata, raw;
    };
    std::vector<Row> rows;
    rows.reserve(events.size());
    qint64 index = 0;
    for (const NormalizedPlatformEvent &event : events) {
        rows.push_back(Row{QStringLiteral("event-raw-%1").arg(index++).toUtf8(), event.platformEventId()->toUtf8(),
                           event.user().platformUserId().toUtf8(), event.user().displayName().toUtf8(),
                           encodeJsonValue(encodePlatformUserRoles(event.user().roles())).toUtf8(),
                           encodePlatformUserBadges(event.user().badges()).toUtf8(),
                           encodeEventPayload(*event.payload()).toUtf8(), encodeEventPolicy({}).toUtf8(),
                           encodeJsonValue(event.metadata()).toUtf8(), encodeJsonValue(**event.rawData()).toUtf8()});
    }
    const auto text = [insert](int column, const QByteArray &value) {
        sqlite3_bind_text(insert, column, value.constData(), static_cast<int>(value.size()), SQLITE_STATIC);
    };
    const auto started = SteadyClock::now();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        text(1, row.eventId);
        sqlite3_bind_int64(insert, 2, 1);
        sqlite3_bind_text(insert, 3, "chatMessage", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, "twitch", -1, SQLITE_STATIC);
        text(5, row.platformEventId);
        sqlite3_bind_text(insert, 6, "bench-live", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 7, "session-raw", -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 8, static_cast<sqlite3_int64>(i));
        sqlite3_bind_int64(insert, 9, static_cast<sqlite3_int64>(i));
        sqlite3_bind_int64(insert, 10, static_cast<sqlite3_int64>(i + 1));
        text(11, row.userId);
        text(12, row.displayName);
        sqlite3_bind_null(insert, 13);
        text(14, row.roles);
        text(15, row.badges);
        text(16, row.payload);
        text(17, row.policy);
        text(18, row.metadata);
        text(19, row.raw);
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::fprintf(stderr, "raw insert failed: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return static_cast<double>(rows.size()) / seconds;
}

// JSON text → parse → normalize, without the road.
double normalizePerSecond(const std::vector<QByteArray> &texts, const TwitchEventNormalizer &normalizer)
{
    qint64 built = 0;
    const auto started = SteadyClock::now();
    for (const QByteArray &text : texts) {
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
    QTemporaryDir directory;
    auto database = awaitTask(LumoraDatabase::openAt(directory.filePath(QStringLiteral("lumora.sqlite"))));
    SqliteEventRepository events(*database);
    SqliteSessionRepository sessions(*database, clock);
    SqliteUserOverrideRepository overrides(*database, clock);
    FakePlatformConnector connector(StreamPlatform::twitch);
    auto runtime = awaitTask(LumoraCoreRuntime::create(
        clock, {&connector}, events,
        [](const CoreRuntimeError &error) { std::fprintf(stderr, "%s\n", qPrintable(error.toString())); }, sessions,
        overrides));
    qint64 published = 0;
    runtime->eventBus().subscribe(&connector, [&published](const UnifiedEvent &) { ++published; });
    connector.goLive(QStringLiteral("bench-live"));
    awaitTask(runtime->eventProcessor().idle(), 600000);
    published = 0;

    const auto started = SteadyClock::now();
    for (const QByteArray &text : texts) {
        if (const auto event = normalizer.normalize(parseJson(text), QStringLiteral("bench-live")))
            connector.emitEvent(*event);
    }
    awaitTask(runtime->eventProcessor().idle(), 600000);
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
    if (published != static_cast<qint64>(texts.size()))
        std::fprintf(stderr, "published %lld of %zu notifications\n", static_cast<long long>(published), texts.size());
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
    const qint64 count = quick ? 2000 : 20000;

    SystemClock clock;
    const LumoraApiPlatformMediaUrlResolver resolver(QStringLiteral("https://api.lumora.example/api/v1"));
    const TwitchEventNormalizer normalizer(clock, TwitchEventPayloadNormalizer(TwitchChatMessageNormalizer(&resolver)));
    const std::vector<QByteArray> texts = notificationTexts(count);
    std::vector<NormalizedPlatformEvent> normalized;
    normalized.reserve(texts.size());
    for (const QByteArray &text : texts)
        normalized.push_back(*normalizer.normalize(parseJson(text), QStringLiteral("bench-live")));

    const double baseline = rawSqliteEventsPerSecond(normalized);
    const double normalizeOnly = normalizePerSecond(texts, normalizer);
    const double road = roadPerSecond(texts, normalizer, clock);
    std::printf("Twitch chat, %lld notifications of about %lld bytes each\n", static_cast<long long>(count),
                static_cast<long long>(texts.front().size()));
    std::printf("raw SQLite baseline:            %.0f events/s\n", baseline);
    std::printf("Twitch normalizer alone:        %.0f notifications/s (JSON text in, normalized event out)\n",
                normalizeOnly);
    std::printf("normalizer + LumoraCoreRuntime: %.0f notifications/s (JSON text in, published unified event out)\n",
                road);
    std::printf("ratio: %.2f of the baseline\n", road / baseline);
    return 0;
}
