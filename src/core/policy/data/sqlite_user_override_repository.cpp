/*
 * Translates viewer overrides to table rows and back, keeping three states for a flag: on, off and
 * unset. Reading returns the rows with the oldest write first, writing replaces a viewer's whole
 * row, and removing splits the combined key into the two columns that identify the row.
 */
#include "core/policy/data/sqlite_user_override_repository.h"

#include "core/common/clock.h"
#include "core/storage/database/lumora_database.h"

namespace {

std::optional<bool> flag(const SqliteRow &row, QStringView column)
{
    // NULL stays unset, and a number other than 0 reads as true.
    const std::optional<qint64> value = row.integerOrNull(column);
    return value ? std::optional<bool>(*value != 0) : std::nullopt;
}

SqliteValue flagValue(const std::optional<bool> &value)
{
    return value ? SqliteValue(*value ? 1 : 0) : SqliteValue();
}

QList<UserOverride> overridesFromRows(const SqliteRows &rows)
{
    QList<UserOverride> overrides;
    overrides.reserve(rows.size());
    for (const SqliteRow &row : rows) {
        const std::optional<StreamPlatform> platform = fromName<StreamPlatform>(row.text(u"platform"));
        // A row whose platform name is unknown is skipped rather than failing the load, so the
        // result can be shorter than the row list.
        if (!platform)
            continue;
        overrides.append(UserOverride(*platform, row.text(u"platform_user_id"), row.textOrNull(u"custom_name"),
                                      flag(row, u"tts_enabled"), flag(row, u"widget_messages_enabled"),
                                      flag(row, u"music_requests_enabled"), row.textOrNull(u"voice_override")));
    }
    return overrides;
}

// Gives remove() a task to return when there is nothing to delete; remove() uses plain return,
// which C++ does not allow together with co_return in one function.
QCoro::Task<void> noChange() { co_return; }

} // namespace

SqliteUserOverrideRepository::SqliteUserOverrideRepository(LumoraDatabase &database, Clock &clock)
    : _database(database), _clock(clock)
{
}

QCoro::Task<QList<UserOverride>> SqliteUserOverrideRepository::all()
{
    return _database.readTransaction([](SqliteConnection &connection) {
        // The names in the WHERE clause must follow the StreamPlatform enum: a platform missing
        // here could be written by upsert() but would not be loaded again.
        return overridesFromRows(connection.select(
            QStringLiteral("SELECT platform, platform_user_id, custom_name, tts_enabled, widget_messages_enabled, "
                           "music_requests_enabled, voice_override, updated_at_us FROM user_overrides "
                           "WHERE platform IN ('youtube', 'twitch', 'tiktok', 'kick') ORDER BY updated_at_us ASC")));
    });
}

QCoro::Task<void> SqliteUserOverrideRepository::upsert(UserOverride override)
{
    // Each value column is overwritten, so a field unset in the override also loses its stored
    // value. The new time moves the row to the end of the order all() returns.
    return discardExecResult(_database.execute(
        QStringLiteral("INSERT INTO user_overrides (platform, platform_user_id, custom_name, tts_enabled, "
                       "widget_messages_enabled, music_requests_enabled, voice_override, updated_at_us) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                       "ON CONFLICT(platform, platform_user_id) DO UPDATE SET custom_name = excluded.custom_name, "
                       "tts_enabled = excluded.tts_enabled, widget_messages_enabled = excluded.widget_messages_enabled, "
                       "music_requests_enabled = excluded.music_requests_enabled, "
                       "voice_override = excluded.voice_override, updated_at_us = excluded.updated_at_us"),
        {toName(override.platform()), override.platformUserId(), override.customName(),
         flagValue(override.ttsEnabled()), flagValue(override.widgetMessagesEnabled()),
         flagValue(override.musicRequestsEnabled()), override.voiceOverride(), _clock.now().micros()}));
}

QCoro::Task<void> SqliteUserOverrideRepository::remove(QString key)
{
    // Splits at the first colon, so "twitch:12:34" gives "twitch" and "12:34". A key without a
    // colon, or with nothing before or after it, changes nothing.
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    if (colon <= 0 || colon == key.size() - 1)
        return noChange();
    return discardExecResult(
        _database.execute(QStringLiteral("DELETE FROM user_overrides WHERE platform = ? AND platform_user_id = ?"),
                          {key.left(colon), key.mid(colon + 1)}));
}
