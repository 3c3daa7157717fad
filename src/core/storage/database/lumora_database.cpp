#include "core/storage/database/lumora_database.h"

#include "core/common/lumora_exception.h"
#include "core/common/private_files.h"
#include "core/storage/database/lumora_migrations.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The database holds the streamer's chat history: its folder is theirs
// alone (0700, owned by them).
void prepareDatabaseFolder(const QString &path)
{
    try {
        ensurePrivateDirectory(QFileInfo(path).absolutePath(), FolderPlace::usersOwn);
    } catch (const StateError &error) {
        throw StateError(QStringLiteral("Cannot create the folder of the database: ") + error.message());
    }
}

// The files are 0600 too, also those an earlier version made under the
// default umask; SQLite gives a WAL or journal it creates later the
// database file's mode. Best effort: the private folder already keeps other
// users out, and a file we cannot tighten (not ours) is SQLite's to accept
// or refuse.
void restrictDatabaseFiles(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        try {
            restrictFileToOwner(path + suffix);
        } catch (const StateError &) {
        }
    }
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
    co_return co_await openAt(QDir(directory).filePath(fileName), std::move(options));
}

QCoro::Task<std::unique_ptr<LumoraDatabase>> LumoraDatabase::openAt(QString path, SqliteOptions options)
{
    prepareDatabaseFolder(path);
    std::unique_ptr<SqliteDatabase> sqlite = co_await SqliteDatabase::open(path, std::move(options));
    std::exception_ptr failure;
    try {
        restrictDatabaseFiles(path);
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
