#pragma once

#include "core/storage/database/sqlite_connection.h"

#include <QString>
#include <QStringList>

#include <span>

// One step of the schema: its version and the SQL that brings a file from
// the previous version to it (one script; statements separated by ";").
struct LumoraMigration {
    int version;
    QString sql;
};

// The whole schema of the application, versions 1 to 16, in order.
std::span<const LumoraMigration> lumoraMigrations();

// The version the migrations bring a file to.
inline constexpr int lumoraSchemaVersion = 16;

// The most undo rounds a file of a later release may take to come down.
inline constexpr int maxDownMigrationRounds = 1000;

// The tables the migrations create (the final schema), and "_migrations".
const QStringList &lumoraSchemaTables();

// Brings the schema of the open write transaction up to the last version of
// `migrations` (normally lumoraMigrations()):
//  - creates "_migrations" when missing and reads the current version;
//  - a file of a later release is first taken down with the undo statements
//    that release stored in its "_migrations" rows, run under an authorizer
//    that refuses ATTACH, DETACH, PRAGMA, transaction control, temporary
//    objects, virtual tables, functions outside a short list of plain ones
//    and reads or writes outside this file's own ordinary tables; every
//    round must lower the version, at most maxDownMigrationRounds rounds;
//  - then every migration above the current version runs and is recorded.
// Throws MigrationException or SqliteException; the caller's transaction
// then rolls everything back.
void runLumoraMigrations(SqliteTransaction &transaction, std::span<const LumoraMigration> migrations);
