/*
 * Turns a batch of events into a rows-per-second figure in three stages. A throwaway database file
 * is first opened and closed through LumoraDatabase, so that its tables exist, and is then
 * reopened directly with SQLite. Every event is next encoded to UTF-8 text held in memory, before
 * the clock starts. The timed loop then does nothing but bind, step and reset one prepared
 * statement, so encoding costs stay out of the result.
 */
#pragma once

// The baseline the event road is measured against: the rows of the same
// normalized events inserted into the database's own schema with raw
// SQLite, one insert (and transaction) each, prepared once, with the
// database's settings.

#include "core/events/domain/normalized_platform_event.h"
#include "core/storage/database/lumora_database.h"
#include "core/storage/serialization/event_payload_codec.h"
#include "core/storage/serialization/event_policy_codec.h"
#include "core/storage/serialization/json_value_codec.h"
#include "core/storage/serialization/platform_user_badge_codec.h"
#include "core/storage/serialization/platform_user_codec.h"
#include "support/await_task.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <vector>

inline double rawSqliteEventsPerSecond(const std::vector<NormalizedPlatformEvent> &events)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("raw.sqlite"));
    {
        // The inner scope ends the database object's life before the raw connection opens the same
        // file; the insert prepared below needs the table to exist already.
        auto database = awaitTask(LumoraDatabase::openAt(path));
        awaitTask(database->close());
    }
    sqlite3 *db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new, empty database.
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
        // The platform event id, payload and raw data are dereferenced unchecked, so every event
        // passed in must carry all three.
        rows.push_back(Row{QStringLiteral("event-raw-%1").arg(index++).toUtf8(), event.platformEventId()->toUtf8(),
                           event.user().platformUserId().toUtf8(), event.user().displayName().toUtf8(),
                           encodeJsonValue(encodePlatformUserRoles(event.user().roles())).toUtf8(),
                           encodePlatformUserBadges(event.user().badges()).toUtf8(),
                           encodeEventPayload(*event.payload()).toUtf8(), encodeEventPolicy({}).toUtf8(),
                           encodeJsonValue(event.metadata()).toUtf8(), encodeJsonValue(**event.rawData()).toUtf8()});
    }
    // SQLITE_STATIC makes SQLite keep the pointer without copying the bytes. They must stay put
    // until the step, which holds because rows is not changed after the encoding loop.
    const auto text = [insert](int column, const QByteArray &value) {
        sqlite3_bind_text(insert, column, value.constData(), static_cast<int>(value.size()), SQLITE_STATIC);
    };
    const auto started = std::chrono::steady_clock::now();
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
        // Sequences start at 1 while the two times start at 0: the first row gets 0, 0 and 1.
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
        // No BEGIN is open, so each step commits on its own and the loop pays for one transaction
        // per row.
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::fprintf(stderr, "raw insert failed: %s\n", sqlite3_errmsg(db));
        // A stepped statement must be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The statement goes first, since sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return static_cast<double>(rows.size()) / seconds;
}

