#pragma once

#include "core/storage/database/lumora_database.h"
#include "core/storage/database/lumora_migrations.h"
#include "core/storage/database/sqlite_connection.h"

#include "support/await_task.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <mutex>

// Options that fail a held lock in a fraction of a second instead of 30 s.
SqliteOptions quickOptions();

// Waits for the open on a nested event loop; throws what the open threw.
std::unique_ptr<LumoraDatabase> openLumora(const QString &path, SqliteOptions options = quickOptions());

// Synchronous access to a file from outside the access layer, to set up and
// inspect files (a plain connection, no worker threads).
SqliteRows rawSelect(const QString &path, const QString &sql, const SqliteParams &params = {});
void rawExecute(const QString &path, const QString &script);

// Creates a file whose schema stops at `version` (the first migrations only).
void createAtVersion(const QString &path, int version);

// The schema and every row of every table, as text: two files with the same
// dump hold the same schema and data.
QString dumpDatabase(const QString &path);

// The helper program built next to the tests (see storage_test_child.cpp).
QString storageChildPath();

// A temporary folder that the test removes; path() + "/" + name.
class ScratchFolder {
public:
    ScratchFolder();
    QString file(const QString &name = QStringLiteral("lumora.sqlite")) const;
    QString path() const { return _dir.path(); }

private:
    QTemporaryDir _dir;
};

// The statements the access layer runs, recorded from whichever of its
// threads runs them.
class StatementLog {
public:
    // `options` with an observer that records into this log.
    SqliteOptions observing(SqliteOptions options = quickOptions());
    QStringList statements() const;
    // How many recorded statements match; forgets every recorded statement.
    int takeCount(const std::function<bool(const QString &)> &matches);

private:
    mutable std::mutex _mutex;
    QStringList _statements;
};
