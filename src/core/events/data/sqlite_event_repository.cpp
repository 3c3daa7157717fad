#include "core/events/data/sqlite_event_repository.h"

#include "core/common/well_formed_unicode.h"
#include "core/storage/database/lumora_database.h"
#include "core/storage/serialization/event_payload_codec.h"
#include "core/storage/serialization/event_policy_codec.h"
#include "core/storage/serialization/json_value_codec.h"
#include "core/storage/serialization/platform_user_badge_codec.h"
#include "core/storage/serialization/platform_user_codec.h"

#include <QHash>

#include <algorithm>

namespace {

const QString platformsCondition = QStringLiteral("platform IN ('youtube', 'twitch', 'tiktok', 'kick')");

const QString insertSql = QStringLiteral(
    "INSERT INTO unified_events (event_id, schema_version, event_type, platform, platform_event_id, "
    "platform_live_session_id, session_id, occurred_at_us, received_at_us, sequence, platform_user_id, "
    "user_display_name, user_avatar_url, user_roles_json, user_badges_json, payload_json, policy_json, "
    "metadata_json, raw_data_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString statisticsSql = QStringLiteral(
    "SELECT\n"
    "  COUNT(*) AS total_events,\n"
    "  SUM(CASE WHEN event_type = 'chatMessage' THEN 1 ELSE 0 END) AS messages,\n"
    "  COUNT(DISTINCT CASE WHEN event_type = 'chatMessage' THEN platform || ':' || platform_user_id END)\n"
    "    AS unique_chatters,\n"
    "  SUM(CASE WHEN event_type = 'follow' THEN 1 ELSE 0 END) AS follows,\n"
    "  SUM(CASE WHEN event_type IN ('subscription', 'giftSubscription', 'membership') THEN 1 ELSE 0 END)\n"
    "    AS subscriptions,\n"
    "  SUM(CASE\n"
    "    WHEN event_type IN ('superChat', 'superSticker', 'cheer') THEN 1\n"
    "    WHEN event_type = 'gift' AND COALESCE(json_extract(payload_json, '$.comboEnded'), 1) != 0 THEN 1\n"
    "    ELSE 0 END) AS gifts,\n"
    "  SUM(CASE WHEN event_type = 'likeBatch'\n"
    "    THEN COALESCE(CAST(json_extract(payload_json, '$.count') AS INTEGER), 0) ELSE 0 END) AS likes,\n"
    "  SUM(CASE WHEN event_type IN ('userTimeout', 'userBan', 'moderatorAction') THEN 1 ELSE 0 END)\n"
    "    AS moderation_actions\n"
    "FROM unified_events\n"
    "WHERE session_id = ? AND platform IN ('youtube', 'twitch', 'tiktok', 'kick')");

// `IS ?` matches a missing live id too and, unlike an OR of both cases, lets
// the delivery index find the row; `+sequence` keeps the planner from walking
// the platform's whole sequence index to skip a one-row sort.
QString deliverySql(bool compareRawData)
{
    return QStringLiteral("SELECT * FROM unified_events\n"
                          "WHERE platform = ?\n"
                          "  AND platform_live_session_id IS ?\n"
                          "  AND platform_event_id = ?\n"
                          "  AND event_type = ?\n"
                          "  ")
           + (compareRawData ? QStringLiteral("AND raw_data_json = ?") : QString())
           + QStringLiteral("\nORDER BY +sequence DESC\nLIMIT 1\n");
}

SqliteValue jsonText(const std::optional<SharedJson> &value)
{
    return value ? SqliteValue(encodeJsonValue(value->get())) : SqliteValue();
}

QList<PlatformUserRole> rolesFromColumn(const QString &text) { return decodePlatformUserRoles(decodeJsonValue(text)); }

// Decodes one JSON column of a stored event. A failure names the event and
// the column, so that a streamer's report points at the row to look at.
template <typename Decode>
auto decodeColumn(const QString &eventId, const char *column, Decode decode) -> decltype(decode())
{
    try {
        return decode();
    } catch (const LumoraException &error) {
        throw FormatException(QStringLiteral("The stored event %1 has an unreadable %2: %3")
                                  .arg(eventId, QLatin1String(column), error.message()));
    }
}

// A stored row as an event; nothing for a row of a platform this version
// does not know. Everything else that does not fit throws.
std::optional<UnifiedEvent> eventFromRow(const SqliteRow &row)
{
    const std::optional<StreamPlatform> platform = fromName<StreamPlatform>(row.text(u"platform"));
    if (!platform)
        return std::nullopt;
    QString eventId = row.text(u"event_id");
    const SqliteValue &badges = row.value(u"user_badges_json");
    const std::optional<QString> avatarUrl = row.textOrNull(u"user_avatar_url");
    const std::optional<QString> rawData = row.textOrNull(u"raw_data_json");
    PlatformUser user(
        *platform, ensureWellFormedUnicode(row.text(u"platform_user_id")),
        ensureWellFormedUnicode(row.text(u"user_display_name")),
        avatarUrl ? std::optional<QString>(ensureWellFormedUnicode(*avatarUrl)) : std::nullopt,
        decodeColumn(eventId, "user_roles_json", [&row] { return rolesFromColumn(row.text(u"user_roles_json")); }),
        decodeColumn(eventId, "user_badges_json", [&row, &badges] {
            return decodePlatformUserBadges(badges.isNull() ? QStringLiteral("[]") : row.text(u"user_badges_json"));
        }));
    EventPayloadPtr payload =
        decodeColumn(eventId, "payload_json", [&row] { return decodeEventPayload(row.text(u"payload_json")); });
    EventPolicyDecision policy =
        decodeColumn(eventId, "policy_json", [&row] { return decodeEventPolicy(row.text(u"policy_json")); });
    SharedJson metadata =
        decodeColumn(eventId, "metadata_json", [&row] { return decodeJsonMap(row.text(u"metadata_json")); });
    std::optional<SharedJson> raw;
    if (rawData)
        raw.emplace(decodeColumn(eventId, "raw_data_json", [&rawData] { return decodeJsonMap(*rawData); }));
    const int schemaVersion = static_cast<int>(row.integer(u"schema_version"));
    return UnifiedEvent(std::move(eventId), schemaVersion,
                        fromName<UnifiedEventType>(row.text(u"event_type")).value_or(UnifiedEventType::unknown),
                        *platform, row.textOrNull(u"platform_event_id"), row.textOrNull(u"platform_live_session_id"),
                        row.textOrNull(u"session_id"), UtcTime::fromMicros(row.integer(u"occurred_at_us")),
                        UtcTime::fromMicros(row.integer(u"received_at_us")), row.integer(u"sequence"),
                        std::move(user), std::move(payload), policy, std::move(metadata), std::move(raw));
}

QList<UnifiedEvent> eventsFromRows(const SqliteRows &rows)
{
    QList<UnifiedEvent> events;
    events.reserve(rows.size());
    for (const SqliteRow &row : rows) {
        if (std::optional<UnifiedEvent> event = eventFromRow(row))
            events.append(std::move(*event));
    }
    return events;
}

// The statements run, and their rows become events, on a reader thread.
QCoro::Task<QList<UnifiedEvent>> readEvents(LumoraDatabase &database, QString sql, SqliteParams params,
                                            bool newestFirst)
{
    return database.readTransaction([sql = std::move(sql), params = std::move(params),
                                     newestFirst](SqliteConnection &connection) {
        QList<UnifiedEvent> events = eventsFromRows(connection.select(sql, params));
        if (newestFirst)
            std::reverse(events.begin(), events.end());
        return events;
    });
}

// The first row of a query as an event, on whichever connection runs it.
struct FirstEventQuery {
    QString sql;
    SqliteParams params;

    std::optional<UnifiedEvent> operator()(SqliteConnection &connection) const
    {
        const SqliteRows rows = connection.select(sql, params);
        if (rows.isEmpty())
            return std::nullopt;
        return eventFromRow(rows.first());
    }
};

QCoro::Task<std::optional<UnifiedEvent>> readOneEvent(LumoraDatabase &database, QString sql, SqliteParams params)
{
    return database.readTransaction(FirstEventQuery{std::move(sql), std::move(params)});
}

// On the writer: the row a repeated delivery looks for was written moments
// ago, if at all.
QCoro::Task<std::optional<UnifiedEvent>> readDelivery(LumoraDatabase &database, QString sql, SqliteParams params)
{
    return database.readOnWriter(FirstEventQuery{std::move(sql), std::move(params)});
}

QCoro::Task<QList<UnifiedEvent>> readEventsByIds(LumoraDatabase &database, QStringList ids)
{
    return database.readTransaction([ids = std::move(ids)](SqliteConnection &connection) {
        QHash<QString, UnifiedEvent> found;
        for (qsizetype start = 0; start < ids.size(); start += SqliteEventRepository::idsPerQuery) {
            const QStringList chunk = ids.mid(start, SqliteEventRepository::idsPerQuery);
            SqliteParams params;
            params.reserve(chunk.size());
            for (const QString &id : chunk)
                params.append(id);
            const QString sql = QStringLiteral("SELECT * FROM unified_events WHERE event_id IN (")
                                + sqlPlaceholders(chunk.size()) + QLatin1Char(')');
            for (UnifiedEvent &event : eventsFromRows(connection.select(sql, params)))
                found.insert(event.eventId(), std::move(event));
        }
        QList<UnifiedEvent> events;
        events.reserve(ids.size());
        for (const QString &id : ids) {
            const auto it = found.constFind(id);
            if (it != found.constEnd())
                events.append(it.value());
        }
        return events;
    });
}

QCoro::Task<QList<UnifiedEvent>> noEvents() { co_return QList<UnifiedEvent>(); }

SessionEventStatistics statisticsFromRow(const SqliteRow &row)
{
    // A sum over no rows is NULL.
    const auto count = [&row](QStringView column) { return row.integerOrNull(column).value_or(0); };
    return SessionEventStatistics{count(u"total_events"), count(u"messages"),      count(u"unique_chatters"),
                                  count(u"follows"),      count(u"subscriptions"), count(u"gifts"),
                                  count(u"likes"),        count(u"moderation_actions")};
}

} // namespace

SqliteEventRepository::SqliteEventRepository(LumoraDatabase &database) : _database(database) {}

QCoro::Task<void> SqliteEventRepository::append(UnifiedEvent event)
{
    const PlatformUser &user = event.user();
    SqliteParams params{
        event.eventId(),
        event.schemaVersion(),
        toName(event.type()),
        toName(event.platform()),
        event.platformEventId(),
        event.platformLiveSessionId(),
        event.sessionId(),
        event.occurredAt().micros(),
        event.receivedAt().micros(),
        event.sequence(),
        user.platformUserId(),
        user.displayName(),
        user.avatarUrl(),
        encodeJsonValue(encodePlatformUserRoles(user.roles())),
        encodePlatformUserBadges(user.badges()),
        encodeEventPayload(*event.payload()),
        encodeEventPolicy(event.policy()),
        encodeJsonValue(event.metadata()),
        jsonText(event.rawData()),
    };
    co_await _database.execute(insertSql, std::move(params));
}

QCoro::Task<std::optional<UnifiedEvent>> SqliteEventRepository::findMatchingPlatformDelivery(
    NormalizedPlatformEvent event)
{
    if (!event.platformEventId())
        co_return std::nullopt;
    const bool tiktokChat =
        event.platform() == StreamPlatform::tiktok && event.type() == UnifiedEventType::chatMessage;
    if (!tiktokChat && !event.rawData())
        co_return std::nullopt;
    SqliteParams params{toName(event.platform()), event.platformLiveSessionId(), *event.platformEventId(),
                        toName(event.type())};
    if (!tiktokChat)
        params.append(jsonText(event.rawData()));
    co_return co_await readDelivery(_database, deliverySql(!tiktokChat), std::move(params));
}

QCoro::Task<qint64> SqliteEventRepository::maxSequence()
{
    const SqliteRows rows =
        co_await _database.select(QStringLiteral("SELECT COALESCE(MAX(sequence), 0) AS value FROM unified_events"));
    co_return rows.first().integer(QStringLiteral("value"));
}

QCoro::Task<std::optional<UnifiedEvent>> SqliteEventRepository::findById(QString eventId)
{
    return readOneEvent(_database, QStringLiteral("SELECT * FROM unified_events WHERE event_id = ? LIMIT 1"),
                        {std::move(eventId)});
}

QCoro::Task<QList<UnifiedEvent>> SqliteEventRepository::findByIds(QStringList eventIds)
{
    if (eventIds.isEmpty())
        return noEvents();
    return readEventsByIds(_database, std::move(eventIds));
}

QCoro::Task<QList<UnifiedEvent>> SqliteEventRepository::latest()
{
    return readEvents(_database,
                      QStringLiteral("SELECT * FROM unified_events WHERE ") + platformsCondition
                          + QStringLiteral(" ORDER BY sequence DESC LIMIT ?"),
                      {latestLimit}, true);
}

QCoro::Task<QList<UnifiedEvent>> SqliteEventRepository::pageForSession(QString sessionId, int limit,
                                                                       std::optional<qint64> beforeSequence,
                                                                       std::optional<QList<UnifiedEventType>> eventTypes)
{
    if (eventTypes && eventTypes->isEmpty())
        return noEvents();
    QStringList conditions{QStringLiteral("session_id = ?"), platformsCondition};
    SqliteParams params{std::move(sessionId)};
    if (beforeSequence) {
        conditions.append(QStringLiteral("sequence < ?"));
        params.append(*beforeSequence);
    }
    if (eventTypes) {
        conditions.append(QStringLiteral("event_type IN (") + sqlPlaceholders(eventTypes->size()) + QLatin1Char(')'));
        for (UnifiedEventType type : std::as_const(*eventTypes))
            params.append(toName(type));
    }
    params.append(limit);
    return readEvents(_database,
                      QStringLiteral("SELECT * FROM unified_events WHERE ") + conditions.join(QStringLiteral(" AND "))
                          + QStringLiteral(" ORDER BY sequence DESC LIMIT ?"),
                      std::move(params), true);
}

QCoro::Task<SessionEventStatistics> SqliteEventRepository::statisticsForSession(QString sessionId)
{
    // g++ 12 can't keep an initializer list alive across co_await: name the parameters.
    SqliteParams params{std::move(sessionId)};
    const SqliteRows rows = co_await _database.select(statisticsSql, std::move(params));
    co_return statisticsFromRow(rows.first());
}
