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

// The statements of the group write, kept by handle on the write connection.
const SqliteStatement insertStatement(insertSql);
const SqliteStatement deliveryWithRawData(deliverySql(true));
const SqliteStatement deliveryWithoutRawData(deliverySql(false));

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

// The repeat lookup of a delivery: its statement and parameters, or nothing
// for a delivery that cannot repeat a stored event. `rawText` is the encoded
// raw data, shared with the insert so it is encoded once.
struct DeliveryLookup {
    const SqliteStatement *statement = nullptr;
    SqliteParams params;
};

std::optional<DeliveryLookup> deliveryLookup(const NormalizedPlatformEvent &event, const SqliteValue &rawText)
{
    if (!event.platformEventId())
        return std::nullopt;
    const bool tiktokChat =
        event.platform() == StreamPlatform::tiktok && event.type() == UnifiedEventType::chatMessage;
    // A connector names a broadcast's going online or offline after the
    // broadcast and carries no raw data: the same id of the same live session
    // is the same moment, announced again after a restart or a reconnect.
    const bool lifecycle =
        event.type() == UnifiedEventType::streamOnline || event.type() == UnifiedEventType::streamOffline;
    const bool withoutRawData = tiktokChat || lifecycle;
    if (!withoutRawData && !event.rawData())
        return std::nullopt;
    DeliveryLookup lookup;
    lookup.statement = withoutRawData ? &deliveryWithoutRawData : &deliveryWithRawData;
    lookup.params = SqliteParams{toName(event.platform()), event.platformLiveSessionId(), *event.platformEventId(),
                                 toName(event.type())};
    if (!withoutRawData)
        lookup.params.append(rawText);
    return lookup;
}

constexpr qsizetype sequenceParameter = 9;

SqliteParams insertParams(const UnifiedEvent &event, const SqliteValue &rawText)
{
    const PlatformUser &user = event.user();
    return SqliteParams{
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
        rawText,
    };
}

// One delivery of a group write, ready for the writer thread.
struct PreparedWrite {
    std::optional<DeliveryLookup> lookup;
    SqliteParams insert;
};

void runQuietly(SqliteConnection &connection, const SqliteStatement &statement)
{
    try {
        connection.execute(statement);
    } catch (...) {
    }
}

// The group write on the writer thread: one transaction, each delivery in a
// savepoint of its own, so a refused insert is undone alone and the others
// commit. Should SQLite give up the whole transaction (a full disk), the
// events it held fail with that error and the rest go on in a new one.
class GroupWrite {
public:
    GroupWrite(std::vector<PreparedWrite> writes, qint64 lastSequence)
        : _writes(std::move(writes)), _lastSequence(lastSequence)
    {
    }

    QList<EventWriteOutcome> operator()(SqliteConnection &connection)
    {
        static const SqliteStatement begin(QStringLiteral("BEGIN IMMEDIATE"));
        static const SqliteStatement commit(QStringLiteral("COMMIT"));
        static const SqliteStatement rollback(QStringLiteral("ROLLBACK"));
        static const SqliteStatement savepoint(QStringLiteral("SAVEPOINT delivery"));
        static const SqliteStatement release(QStringLiteral("RELEASE delivery"));
        static const SqliteStatement rollbackTo(QStringLiteral("ROLLBACK TO delivery"));

        _outcomes.resize(static_cast<qsizetype>(_writes.size()));
        for (std::size_t i = 0; i < _writes.size(); ++i) {
            EventWriteOutcome &outcome = _outcomes[static_cast<qsizetype>(i)];
            try {
                if (!connection.inTransaction()) {
                    connection.execute(begin);
                    catchUpWithStoredSequence(connection);
                }
                connection.execute(savepoint);
            } catch (...) {
                outcome.error = std::current_exception();
                continue;
            }
            try {
                PreparedWrite &write = _writes[i];
                if (write.lookup) {
                    const SqliteRows rows = connection.select(*write.lookup->statement, write.lookup->params);
                    if (!rows.isEmpty())
                        outcome.repeatOf = eventFromRow(rows.first());
                }
                if (!outcome.repeatOf) {
                    outcome.sequence = ++_lastSequence;
                    write.insert.replace(sequenceParameter, SqliteValue(static_cast<std::int64_t>(outcome.sequence)));
                    connection.execute(insertStatement, write.insert);
                    _inTransaction.push_back(i);
                }
                connection.execute(release);
            } catch (...) {
                outcome.repeatOf.reset();
                outcome.error = std::current_exception();
                if (connection.inTransaction()) {
                    runQuietly(connection, rollbackTo);
                    runQuietly(connection, release);
                    if (!_inTransaction.empty() && _inTransaction.back() == i)
                        _inTransaction.pop_back();
                } else {
                    failTransaction(outcome.error);
                }
            }
        }
        if (connection.inTransaction()) {
            try {
                connection.execute(commit);
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                if (connection.inTransaction())
                    runQuietly(connection, rollback);
                failTransaction(error);
            }
        }
        _inTransaction.clear();
        return std::move(_outcomes);
    }

private:
    // Another core on the same file (the developer playground beside the
    // account's own) numbers its events too. The write lock is held from
    // BEGIN IMMEDIATE on, so numbering after the highest stored sequence
    // read here can clash with no one: a number the other core took
    // meanwhile is skipped instead of refusing (and losing) the event.
    void catchUpWithStoredSequence(SqliteConnection &connection)
    {
        static const SqliteStatement highestStored(
            QStringLiteral("SELECT COALESCE(MAX(sequence), 0) AS value FROM unified_events"));
        const SqliteRows rows = connection.select(highestStored);
        if (!rows.isEmpty())
            _lastSequence = std::max<qint64>(_lastSequence, rows.first().integer(QStringLiteral("value")));
    }

    // The events of the current transaction are lost with it.
    void failTransaction(const std::exception_ptr &error)
    {
        for (std::size_t index : _inTransaction)
            _outcomes[static_cast<qsizetype>(index)].error = error;
        _inTransaction.clear();
    }

    std::vector<PreparedWrite> _writes;
    qint64 _lastSequence;
    QList<EventWriteOutcome> _outcomes;
    std::vector<std::size_t> _inTransaction;
};

} // namespace

SqliteEventRepository::SqliteEventRepository(LumoraDatabase &database) : _database(database) {}

QCoro::Task<QList<EventWriteOutcome>> SqliteEventRepository::storeDeliveries(QList<EventWrite> writes,
                                                                            qint64 lastSequence)
{
    std::vector<PreparedWrite> prepared;
    prepared.reserve(static_cast<std::size_t>(writes.size()));
    for (const EventWrite &write : std::as_const(writes)) {
        // The raw data is encoded once, for the lookup and the insert.
        const SqliteValue rawText = jsonText(write.event.rawData());
        prepared.push_back(PreparedWrite{deliveryLookup(write.delivery, rawText), insertParams(write.event, rawText)});
    }
    return _database.withWriteConnection(GroupWrite(std::move(prepared), lastSequence));
}

QCoro::Task<void> SqliteEventRepository::append(UnifiedEvent event)
{
    SqliteParams params = insertParams(event, jsonText(event.rawData()));
    co_await _database.execute(insertSql, std::move(params));
}

QCoro::Task<std::optional<UnifiedEvent>> SqliteEventRepository::findMatchingPlatformDelivery(
    NormalizedPlatformEvent event)
{
    std::optional<DeliveryLookup> lookup = deliveryLookup(event, jsonText(event.rawData()));
    if (!lookup)
        co_return std::nullopt;
    co_return co_await readDelivery(_database, lookup->statement->sql(), std::move(lookup->params));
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
