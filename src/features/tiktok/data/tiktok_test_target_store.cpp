/*
 * Keeps one optional username as a row of the connector_preferences table, using parameterized
 * statements on a database owned elsewhere. Writing and reading both pass the name through
 * normalizeTikTokUsername(), and an empty result counts as no target: write() then deletes the row
 * and read() reports nothing. The clock supplies the row's update time.
 */
#include "features/tiktok/data/tiktok_test_target_store.h"

#include "core/common/clock.h"
#include "core/storage/database/lumora_database.h"
#include "features/tiktok/domain/tiktok_automation.h"

namespace {

const QString platformName = QStringLiteral("tiktok");
const QString preferenceKey = QStringLiteral("test_target_username");

// Outside the coroutines: g++ 12 rejects string literals in co_await argument lists.
QString selectSql()
{
    return QStringLiteral(
        "SELECT preference_value FROM connector_preferences WHERE platform = ? AND preference_key = ?");
}

QString upsertSql()
{
    // ON CONFLICT needs a unique index or primary key on (platform, preference_key); a second
    // write then updates the row in place instead of failing or adding another.
    return QStringLiteral(
        "INSERT INTO connector_preferences (platform, preference_key, preference_value, updated_at_us) "
        "VALUES (?, ?, ?, ?) ON CONFLICT (platform, preference_key) DO UPDATE SET "
        "preference_value = excluded.preference_value, updated_at_us = excluded.updated_at_us");
}

QString deleteSql()
{
    return QStringLiteral("DELETE FROM connector_preferences WHERE platform = ? AND preference_key = ?");
}

} // namespace

TikTokTestTargetStore::TikTokTestTargetStore(LumoraDatabase &database, Clock &clock)
    : _database(database), _clock(clock)
{
}

QCoro::Task<std::optional<QString>> TikTokTestTargetStore::read()
{
    SqliteParams params{platformName, preferenceKey};
    const SqliteRows rows = co_await _database.select(selectSql(), std::move(params));
    if (rows.isEmpty())
        co_return std::nullopt;
    const SqliteValue &value = rows.first().at(0);
    // A value of another SQLite type counts as no target, not as an error.
    if (!value.isText())
        co_return std::nullopt;
    // Normalizing again covers a row that holds an unnormalized name: "@name" is read as "name".
    const QString username = normalizeTikTokUsername(value.textValue());
    if (username.isEmpty())
        co_return std::nullopt;
    co_return username;
}

QCoro::Task<void> TikTokTestTargetStore::write(QString username)
{
    const QString normalized = normalizeTikTokUsername(username);
    if (normalized.isEmpty()) {
        co_await clear();
        co_return;
    }
    SqliteParams params{platformName, preferenceKey, normalized, _clock.now().micros()};
    co_await _database.execute(upsertSql(), std::move(params));
}

QCoro::Task<void> TikTokTestTargetStore::clear()
{
    SqliteParams params{platformName, preferenceKey};
    co_await _database.execute(deleteSql(), std::move(params));
}
