#pragma once

#include "core/storage/database/sqlite_database.h"

#include <QCoroTask>
#include <QString>

#include <memory>

// The application's database: the SQLite access layer over the file
// "lumora.sqlite" with the whole schema migrated to the current version.
// One instance per signed-in workspace, owned by the application
// controller, which closes it last; every repository runs its statements
// through it:
//   - select() for reads (read-only connections),
//   - execute() for a single write statement (the write connection),
//   - writeTransaction() for writes of several statements,
//   - readTransaction() to read and turn rows into values off the event loop.
// See SqliteDatabase for the threading rules.
class LumoraDatabase {
public:
    static inline const QString fileName = QStringLiteral("lumora.sqlite");

    // Opens "lumora.sqlite" in the per-user application data directory,
    // creating the directory when missing.
    static QCoro::Task<std::unique_ptr<LumoraDatabase>> openDefault(SqliteOptions options = {});
    // Creates the parent directory when missing, opens the file (creating it
    // when missing) and runs the migrations in one write transaction. Any
    // failure closes everything again and is thrown (SqliteException,
    // MigrationException, StateError); the file keeps its previous schema.
    static QCoro::Task<std::unique_ptr<LumoraDatabase>> openAt(QString path, SqliteOptions options = {});

    const QString &path() const { return _path; }
    SqliteDatabase &sqlite() { return *_sqlite; }

    QCoro::Task<SqliteRows> select(QString sql, SqliteParams params = {})
    {
        return _sqlite->select(std::move(sql), std::move(params));
    }
    QCoro::Task<SqliteExecResult> execute(QString sql, SqliteParams params = {})
    {
        return _sqlite->execute(std::move(sql), std::move(params));
    }
    template <typename Body>
    auto writeTransaction(Body body)
    {
        return _sqlite->writeTransaction(std::move(body));
    }
    template <typename Body>
    auto readTransaction(Body body)
    {
        return _sqlite->readTransaction(std::move(body));
    }
    template <typename Body>
    auto readOnWriter(Body body)
    {
        return _sqlite->readOnWriter(std::move(body));
    }

    template <typename Body>
    auto withWriteConnection(Body body)
    {
        return _sqlite->withWriteConnection(std::move(body));
    }

    // Closes every connection once the queued statements have run.
    QCoro::Task<void> close();

private:
    LumoraDatabase(QString path, std::unique_ptr<SqliteDatabase> sqlite);

    QString _path;
    std::unique_ptr<SqliteDatabase> _sqlite;
};
