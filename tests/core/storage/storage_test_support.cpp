/*
 * Gives the storage tests two ways into a database file: the access layer itself, opened with
 * short lock waits, and plain connections that live for a single call, so a test can prepare or
 * inspect a file without that layer. dumpDatabase() builds on rawSelect() to turn a file into text
 * that can be compared. StatementLog hands out options whose observer appends to a mutex-guarded
 * list, which a test later copies or drains.
 */
#include "storage_test_support.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>

SqliteOptions quickOptions()
{
    SqliteOptions options;
    options.busyTimeoutMs = 150;
    options.settingAttempts = 2;
    return options;
}

std::unique_ptr<LumoraDatabase> openLumora(const QString &path, SqliteOptions options)
{
    return awaitTask(LumoraDatabase::openAt(path, std::move(options)));
}

namespace {

SqliteOptions plainOptions()
{
    SqliteOptions options;
    options.busyTimeoutMs = 2000;
    return options;
}

} // namespace

SqliteRows rawSelect(const QString &path, const QString &sql, const SqliteParams &params)
{
    SqliteConnection connection(path, SqliteConnection::Mode::readOnly, plainOptions());
    return connection.select(sql, params);
}

void rawExecute(const QString &path, const QString &script)
{
    SqliteConnection connection(path, SqliteConnection::Mode::readWrite, plainOptions());
    connection.executeScript(script);
}

void createAtVersion(const QString &path, int version)
{
    SqliteConnection connection(path, SqliteConnection::Mode::readWrite, plainOptions());
    connection.inTransaction([&](SqliteTransaction &transaction) {
        // `version` is a count from the start of the list: 3 runs the first three migrations, in
        // one transaction. It must not be negative, since the cast would turn it into a huge size.
        runLumoraMigrations(transaction, lumoraMigrations().first(static_cast<std::size_t>(version)));
    });
}

QString dumpDatabase(const QString &path)
{
    QString dump;
    // Sorted by type and name, so the order in which objects were created does not show in the
    // dump.
    const SqliteRows objects = rawSelect(
        path, QStringLiteral("SELECT type, name, sql FROM sqlite_schema ORDER BY type, name"));
    for (const SqliteRow &object : objects) {
        // SQLite keeps a null `sql` for the indexes it creates itself, hence the fallback to an
        // empty line.
        dump += object.text(u"type") + QLatin1Char(' ') + object.text(u"name") + QLatin1Char('\n')
                + object.textOrNull(u"sql").value_or(QString()) + QLatin1Char('\n');
        if (object.text(u"type") != QLatin1String("table"))
            continue;
        const QString table = object.text(u"name");
        const SqliteRows rows =
            rawSelect(path, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        for (const SqliteRow &row : rows) {
            QStringList cells;
            for (int i = 0; i < row.columnCount(); ++i)
                cells.append(row.at(i).debugText());
            dump += QStringLiteral("  ") + cells.join(QStringLiteral(" | ")) + QLatin1Char('\n');
        }
    }
    return dump;
}

QString storageChildPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumora_storage_child"));
}

ScratchFolder::ScratchFolder() { EXPECT_TRUE(_dir.isValid()); }

QString ScratchFolder::file(const QString &name) const { return QDir(_dir.path()).filePath(name); }

SqliteOptions StatementLog::observing(SqliteOptions options)
{
    // The observer captures this log, so the log must outlive whatever runs with the returned
    // options. An observer already set in `options` is replaced.
    options.statementObserver = [this](const QString &sql) {
        std::lock_guard lock(_mutex);
        _statements.append(sql);
    };
    return options;
}

QStringList StatementLog::statements() const
{
    std::lock_guard lock(_mutex);
    return _statements;
}

int StatementLog::takeCount(const std::function<bool(const QString &)> &matches)
{
    // Counting and clearing share one lock, so a statement from another thread falls wholly into
    // this count or the next. `matches` must not call back into the log, which would lock the
    // mutex twice.
    std::lock_guard lock(_mutex);
    const auto count = std::count_if(_statements.begin(), _statements.end(), matches);
    _statements.clear();
    return static_cast<int>(count);
}
