#include "core/storage/database/lumora_database.h"

#include "core/common/lumora_exception.h"
#include "core/storage/database/lumora_migrations.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

void createDirectory(const QString &directory)
{
    if (!QDir().mkpath(directory))
        throw StateError(QStringLiteral("Cannot create the folder of the database: ") + directory);
}

} // namespace

LumoraDatabase::LumoraDatabase(QString path, std::unique_ptr<SqliteDatabase> sqlite)
    : _path(std::move(path)), _sqlite(std::move(sqlite))
{
}

QCoro::Task<std::unique_ptr<LumoraDatabase>> LumoraDatabase::openDefault(SqliteOptions options)
{
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (directory.isEmpty())
        throw StateError(QStringLiteral("There is no application data folder for the database."));
    createDirectory(directory);
    co_return co_await openAt(QDir(directory).filePath(fileName), std::move(options));
}

QCoro::Task<std::unique_ptr<LumoraDatabase>> LumoraDatabase::openAt(QString path, SqliteOptions options)
{
    createDirectory(QFileInfo(path).absolutePath());
    std::unique_ptr<SqliteDatabase> sqlite = co_await SqliteDatabase::open(path, std::move(options));
    std::exception_ptr failure;
    try {
        co_await sqlite->writeTransaction(
            [](SqliteTransaction &transaction) { runLumoraMigrations(transaction, lumoraMigrations()); });
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await sqlite->close();
        std::rethrow_exception(failure);
    }
    co_return std::unique_ptr<LumoraDatabase>(new LumoraDatabase(std::move(path), std::move(sqlite)));
}

QCoro::Task<void> LumoraDatabase::close() { co_await _sqlite->close(); }
