#pragma once

#include "core/common/lumora_exception.h"

#include <QString>

// An error reported by SQLite: the (extended) result code, SQLite's own
// message and the statement that failed. Text form:
// "SqliteException(<code>): <message>", e.g.
// "SqliteException(2067): UNIQUE constraint failed: unified_events.sequence".
class SqliteException : public LumoraException {
public:
    SqliteException(int extendedCode, QString message, QString sql = {});

    // The extended result code (SQLITE_CONSTRAINT_UNIQUE, SQLITE_BUSY_SNAPSHOT...).
    int extendedCode() const { return _extendedCode; }
    // The primary result code (SQLITE_CONSTRAINT, SQLITE_BUSY...).
    int primaryCode() const { return _extendedCode & 0xff; }
    const QString &sql() const { return _sql; }
    bool isBusy() const;

    QString toString() const override;

private:
    int _extendedCode;
    QString _sql;
};

// A failure of the schema migration of the database.
// Text form: "MigrationException: <message>".
class MigrationException : public LumoraException {
public:
    using LumoraException::LumoraException;
    QString toString() const override;
};
