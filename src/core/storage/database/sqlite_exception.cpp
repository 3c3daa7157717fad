/*
 * Turns SQLite and migration failures into message text; SqliteException leaves the failed
 * statement out of it, to be read through sql().
 */
#include "core/storage/database/sqlite_exception.h"

#include <sqlite3.h>

SqliteException::SqliteException(int extendedCode, QString message, QString sql)
    : LumoraException(std::move(message)), _extendedCode(extendedCode), _sql(std::move(sql))
{
}

bool SqliteException::isBusy() const
{
    // Extended codes count too: 517 & 0xff is 5, SQLITE_BUSY.
    return primaryCode() == SQLITE_BUSY || primaryCode() == SQLITE_LOCKED;
}

QString SqliteException::toString() const
{
    return QStringLiteral("SqliteException(%1): %2").arg(_extendedCode).arg(message());
}

QString MigrationException::toString() const { return QStringLiteral("MigrationException: ") + message(); }
