/*
 * Holds the schema as an ordered list of SQL steps and moves a database file to the last of them,
 * upwards or downwards. The file's version is the highest id in "_migrations". An older file gets
 * the missing steps, each recorded with a row; a newer one is first taken down with the undo
 * statements stored in its own rows, which run while a DownMigrationGuard restricts the
 * connection. All of it happens in the caller's transaction and failures leave as exceptions, so a
 * half-finished move depends on that transaction being rolled back.
 */
#include "core/storage/database/lumora_migrations.h"

#include "core/common/json.h"
#include "core/storage/database/sqlite_exception.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <QSet>

#include <array>

namespace {

// The INSERT in runLumoraMigrations spells this name out instead of using the constant, so the two
// must change together.
const QString migrationsTable = QStringLiteral("_migrations");

// Every table is STRICT; times are INTEGER microseconds in *_at_us columns,
// booleans INTEGER 0/1, JSON documents TEXT in *_json columns.
const std::array<LumoraMigration, 16> migrations = {{
    {1, QStringLiteral(R"sql(
CREATE TABLE lumora_sessions (
  session_id TEXT NOT NULL PRIMARY KEY,
  started_at_us INTEGER NOT NULL,
  ended_at_us INTEGER,
  updated_at_us INTEGER NOT NULL
) STRICT;
CREATE INDEX idx_lumora_sessions_started_at ON lumora_sessions (started_at_us DESC);
CREATE TABLE platform_streams (
  stream_id TEXT NOT NULL PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES lumora_sessions (session_id) ON DELETE CASCADE,
  platform TEXT NOT NULL,
  live_session_id TEXT,
  started_at_us INTEGER NOT NULL,
  ended_at_us INTEGER
) STRICT;
CREATE INDEX idx_platform_streams_session ON platform_streams (session_id, started_at_us);
CREATE INDEX idx_platform_streams_live_identity ON platform_streams (platform, live_session_id);
CREATE TABLE unified_events (
  event_id TEXT NOT NULL PRIMARY KEY,
  schema_version INTEGER NOT NULL,
  event_type TEXT NOT NULL,
  platform TEXT NOT NULL,
  platform_event_id TEXT,
  platform_live_session_id TEXT,
  session_id TEXT,
  occurred_at_us INTEGER NOT NULL,
  received_at_us INTEGER NOT NULL,
  sequence INTEGER NOT NULL UNIQUE,
  platform_user_id TEXT NOT NULL,
  user_display_name TEXT NOT NULL,
  user_avatar_url TEXT,
  user_roles_json TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  policy_json TEXT NOT NULL,
  metadata_json TEXT NOT NULL,
  raw_data_json TEXT
) STRICT;
CREATE INDEX idx_unified_events_session_sequence ON unified_events (session_id, sequence DESC);
CREATE INDEX idx_unified_events_platform_sequence ON unified_events (platform, sequence DESC);
CREATE INDEX idx_unified_events_user ON unified_events (platform, platform_user_id, sequence DESC);
CREATE TABLE user_overrides (
  platform TEXT NOT NULL,
  platform_user_id TEXT NOT NULL,
  custom_name TEXT,
  tts_enabled INTEGER,
  widget_messages_enabled INTEGER,
  hidden_from_streamer_view INTEGER,
  voice_override TEXT,
  updated_at_us INTEGER NOT NULL,
  PRIMARY KEY (platform, platform_user_id)
) STRICT;
)sql")},
    {2, QStringLiteral("ALTER TABLE unified_events ADD COLUMN user_badges_json TEXT NOT NULL DEFAULT '[]'")},
    {3, QStringLiteral(R"sql(
CREATE TABLE connector_cursors (
  platform TEXT NOT NULL,
  live_session_id TEXT NOT NULL,
  cursor_name TEXT NOT NULL,
  cursor_value TEXT NOT NULL,
  updated_at_us INTEGER NOT NULL,
  PRIMARY KEY (platform, live_session_id, cursor_name)
) STRICT;
CREATE INDEX idx_connector_cursors_platform_stream ON connector_cursors (platform, live_session_id);
CREATE INDEX idx_unified_events_platform_delivery
  ON unified_events (platform, platform_live_session_id, platform_event_id);
)sql")},
    {4, QStringLiteral(R"sql(
CREATE TABLE connector_preferences (
  platform TEXT NOT NULL,
  preference_key TEXT NOT NULL,
  preference_value TEXT NOT NULL,
  updated_at_us INTEGER NOT NULL,
  PRIMARY KEY (platform, preference_key)
) STRICT;
)sql")},
    {5, QStringLiteral(R"sql(
CREATE TABLE workspace_recovery (
  recovery_key TEXT NOT NULL PRIMARY KEY,
  session_id TEXT REFERENCES lumora_sessions (session_id) ON DELETE CASCADE,
  platforms_json TEXT NOT NULL,
  resume_on_reconnect INTEGER NOT NULL CHECK (resume_on_reconnect IN (0, 1)),
  updated_at_us INTEGER NOT NULL
) STRICT;
)sql")},
    {6, QStringLiteral(R"sql(
CREATE TABLE widget_instances (
  widget_id TEXT NOT NULL PRIMARY KEY,
  widget_type TEXT NOT NULL,
  name TEXT NOT NULL,
  settings_json TEXT NOT NULL,
  settings_schema_version INTEGER NOT NULL,
  theme_json TEXT NOT NULL,
  created_at_us INTEGER NOT NULL,
  updated_at_us INTEGER NOT NULL
) STRICT;
CREATE INDEX idx_widget_instances_updated_at ON widget_instances (updated_at_us DESC);
)sql")},
    {7, QStringLiteral(R"sql(
CREATE TABLE widget_state_resets (
  widget_id TEXT NOT NULL,
  session_id TEXT NOT NULL,
  reset_after_sequence INTEGER NOT NULL,
  updated_at_us INTEGER NOT NULL,
  PRIMARY KEY (widget_id, session_id),
  FOREIGN KEY (widget_id) REFERENCES widget_instances (widget_id) ON DELETE CASCADE,
  FOREIGN KEY (session_id) REFERENCES lumora_sessions (session_id) ON DELETE CASCADE
) STRICT;
)sql")},
    {8, QStringLiteral(R"sql(
CREATE TABLE message_moderation_states (
  event_id TEXT NOT NULL PRIMARY KEY,
  disposition TEXT NOT NULL CHECK (disposition IN ('hidden', 'spoiler')),
  updated_at_us INTEGER NOT NULL,
  FOREIGN KEY (event_id) REFERENCES unified_events (event_id) ON DELETE CASCADE
) STRICT;
)sql")},
    {9, QStringLiteral(R"sql(
CREATE TABLE important_message_states (
  event_id TEXT NOT NULL PRIMARY KEY,
  updated_at_us INTEGER NOT NULL,
  FOREIGN KEY (event_id) REFERENCES unified_events (event_id) ON DELETE CASCADE
) STRICT;
CREATE INDEX idx_important_message_states_updated_at ON important_message_states (updated_at_us ASC);
)sql")},
    {10, QStringLiteral(R"sql(
CREATE TABLE widget_media_assets (
  asset_id TEXT NOT NULL PRIMARY KEY,
  media_kind TEXT NOT NULL CHECK (media_kind IN ('image', 'audio')),
  display_name TEXT NOT NULL,
  stored_file_name TEXT NOT NULL UNIQUE,
  mime_type TEXT NOT NULL,
  byte_size INTEGER NOT NULL CHECK (byte_size > 0),
  sha256_hex TEXT NOT NULL,
  created_at_us INTEGER NOT NULL
) STRICT;
CREATE UNIQUE INDEX idx_widget_media_assets_kind_hash ON widget_media_assets (media_kind, sha256_hex);
CREATE INDEX idx_widget_media_assets_created_at ON widget_media_assets (created_at_us DESC);
)sql")},
    {11, QStringLiteral(R"sql(
CREATE TABLE blacklist_words (
  word TEXT NOT NULL PRIMARY KEY,
  updated_at_us INTEGER NOT NULL
) STRICT;
)sql")},
    {12, QStringLiteral(R"sql(
ALTER TABLE platform_streams ADD COLUMN media_started_at_us INTEGER;
CREATE TABLE stream_markers (
  marker_id TEXT NOT NULL PRIMARY KEY,
  session_id TEXT NOT NULL,
  captured_at_us INTEGER NOT NULL,
  marked_at_us INTEGER NOT NULL,
  description TEXT,
  created_at_us INTEGER NOT NULL,
  updated_at_us INTEGER NOT NULL,
  FOREIGN KEY (session_id) REFERENCES lumora_sessions (session_id) ON DELETE CASCADE
) STRICT;
CREATE INDEX idx_stream_markers_session_time ON stream_markers (session_id, marked_at_us ASC);
CREATE TABLE stream_marker_platform_offsets (
  marker_id TEXT NOT NULL,
  stream_id TEXT NOT NULL,
  platform TEXT NOT NULL,
  live_session_id TEXT,
  offset_ms INTEGER NOT NULL CHECK (offset_ms >= 0),
  PRIMARY KEY (marker_id, stream_id),
  FOREIGN KEY (marker_id) REFERENCES stream_markers (marker_id) ON DELETE CASCADE
) STRICT;
CREATE INDEX idx_stream_marker_offsets_marker ON stream_marker_platform_offsets (marker_id);
)sql")},
    {13, QStringLiteral(R"sql(
ALTER TABLE stream_markers ADD COLUMN created_by_role TEXT NOT NULL DEFAULT 'streamer';
ALTER TABLE stream_markers ADD COLUMN created_by_display_name TEXT NOT NULL DEFAULT 'Streamer';
ALTER TABLE stream_markers ADD COLUMN created_by_moderator_user_id TEXT;
)sql")},
    {14, QStringLiteral(R"sql(
ALTER TABLE user_overrides RENAME TO user_overrides_legacy;
CREATE TABLE user_overrides (
  platform TEXT NOT NULL,
  platform_user_id TEXT NOT NULL,
  custom_name TEXT,
  tts_enabled INTEGER,
  widget_messages_enabled INTEGER,
  voice_override TEXT,
  updated_at_us INTEGER NOT NULL,
  PRIMARY KEY (platform, platform_user_id)
) STRICT;
INSERT INTO user_overrides (
  platform, platform_user_id, custom_name, tts_enabled, widget_messages_enabled, voice_override, updated_at_us
)
SELECT platform, platform_user_id, custom_name, tts_enabled, widget_messages_enabled, voice_override, updated_at_us
FROM user_overrides_legacy;
DROP TABLE user_overrides_legacy;
)sql")},
    {15, QStringLiteral("ALTER TABLE user_overrides ADD COLUMN music_requests_enabled INTEGER")},
    {16, QStringLiteral("ALTER TABLE lumora_sessions ADD COLUMN auto_resume_allowed INTEGER NOT NULL DEFAULT 1 "
                        "CHECK (auto_resume_allowed IN (0, 1))")},
}};

// The file decides its own version: any 64-bit value.
qint64 currentVersion(SqliteTransaction &transaction)
{
    // max(id) over an empty table is NULL, which ifnull turns into 0, so a new file counts as
    // version 0 and gets the whole list. Gaps do not matter: ids 1, 2 and 5 give version 5.
    const SqliteRows rows =
        transaction.select(QStringLiteral("SELECT ifnull(max(id), 0) as version FROM ") + migrationsTable);
    return rows.isEmpty() ? 0 : rows.first().integer(u"version");
}

// Turns a JSON list into bound values in list order, which must match the order of the
// placeholders. Anything but a list, such as the null passed for a missing "params", gives no
// parameters. A nested list or object is bound as its JSON text.
SqliteParams downParams(const Json &params)
{
    SqliteParams result;
    if (!params.is_array())
        return result;
    for (const Json &param : params) {
        // Integers are tested before numbers in general, because is_number() is true for both. In
        // the other order 9007199254740993 would pass through a double and come out as
        // 9007199254740992.
        if (param.is_null())
            result.append(nullptr);
        else if (param.is_boolean())
            result.append(param.get<bool>());
        else if (param.is_number_integer())
            result.append(param.get<std::int64_t>());
        else if (param.is_number())
            result.append(param.get<double>());
        else if (param.is_string())
            result.append(fromJsonString(param.get<std::string>()));
        else
            result.append(dumpJsonText(param));
    }
    return result;
}

// Undo statements come from the file itself, so a tampered file could use
// them to reach other files (ATTACH, VACUUM INTO), change how this program
// talks to SQLite (PRAGMA, temporary triggers, COMMIT in the middle of the
// migration) or reach native code through a function or a virtual table
// (fts3_tokenizer() swaps a tokenizer for a pointer of the caller's choosing,
// and the file's own fts3 table would then call it). While they run, only
// plain statements on this file's own ordinary tables pass, with a short list
// of plain deterministic functions.
class DownMigrationGuard {
public:
    // The name sets are filled first and the authorizer goes in last, because decide() consults
    // them for statements prepared from then on. The sets are not updated afterwards: a table name
    // that first appears during a round is picked up by the guard of the next round.
    explicit DownMigrationGuard(SqliteTransaction &transaction) : _db(transaction.handle())
    {
        // These names are admitted even when the file lacks the table, so an undo can re-create
        // one that the later release dropped. They are stored in lower case, matching the lookup
        // in ownTable, since SQLite ignores case in table names.
        for (const QString &table : lumoraSchemaTables())
            _tables.insert(table.toLower());
        // Ordinary tables a later release added to this file are its own to
        // drop or rebuild. A virtual table is never ours: its module is native
        // code that the file chose, and its name may even mimic one of ours.
        const SqliteRows existing = transaction.select(
            QStringLiteral("SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
        // A row without SQL text counts as an ordinary table, since the empty string does not
        // match the virtual table pattern.
        for (const SqliteRow &row : existing) {
            const QString name = row.text(u"name").toLower();
            if (isVirtualTableSql(row.textOrNull(u"sql").value_or(QString())))
                _virtualTables.insert(name);
            else
                _tables.insert(name);
        }
        // Done after the loop because a name may already be in _tables from the fixed list. If the
        // file defines "blacklist_words" as a virtual table, what the file holds wins over the
        // list and the name is struck out.
        for (const QString &name : std::as_const(_virtualTables))
            _tables.remove(name);
        // With a limit of 0 no database can be attached, which backs up the refusal of ATTACH in
        // decide(). The call returns the previous limit, kept for the destructor.
        _attachedLimit = sqlite3_limit(_db, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_set_authorizer(_db, &DownMigrationGuard::authorize, this);
    }
    // Runs on exceptions too, so the connection does not stay restricted after a failed undo. The
    // ordinary migrations that may follow on the same connection need this as well.
    ~DownMigrationGuard()
    {
        // Null removes the authorizer altogether instead of restoring an earlier one, so the guard
        // expects a connection that had none.
        sqlite3_set_authorizer(_db, nullptr, nullptr);
        sqlite3_limit(_db, SQLITE_LIMIT_ATTACHED, _attachedLimit);
    }
    // SQLite holds the address of this object, and a destroyed copy would lift the restrictions
    // while the first guard is still relied on.
    DownMigrationGuard(const DownMigrationGuard &) = delete;
    DownMigrationGuard &operator=(const DownMigrationGuard &) = delete;

private:
    // sqlite_schema gives both ordinary and virtual tables the type 'table', so the stored CREATE
    // text has to tell them apart.
    static bool isVirtualTableSql(const QString &sql)
    {
        static const QRegularExpression pattern(QStringLiteral("^\\s*CREATE\\s+VIRTUAL\\s"),
                                                QRegularExpression::CaseInsensitiveOption);
        return pattern.match(sql).hasMatch();
    }
    // An absent name is not ours, so decide() refuses an action that should name a table but does
    // not.
    bool ownTable(const char *name) const
    {
        return name && _tables.contains(QString::fromUtf8(name).toLower());
    }
    // Temporary objects report the database "temp" and fail this test, as does an absent name.
    // Reads are the one action in decide() that accepts an absent database name.
    static bool isMain(const char *database) { return database && qstrcmp(database, "main") == 0; }
    static bool isInternalTable(const char *name)
    {
        // CREATE, DROP and ALTER report their own changes of SQLite's tables;
        // SQLite itself guards the schema. Named one by one: other "sqlite_"
        // names are virtual tables (sqlite_dbpage writes raw pages).
        static const char *const internal[] = {"sqlite_master", "sqlite_schema", "sqlite_sequence",
                                               "sqlite_stat1",  "sqlite_stat4",  "sqlite_temp_master",
                                               "sqlite_temp_schema"};
        if (!name)
            return false;
        for (const char *table : internal) {
            // Whole names are compared without regard to case: "SQLITE_MASTER" matches,
            // "sqlite_master2" does not.
            if (qstricmp(name, table) == 0)
                return true;
        }
        return false;
    }
    // Works as a list of what may pass, so a function that is not named here is refused, including
    // one registered on the connection under another name.
    static bool isAllowedFunction(const char *name)
    {
        // What undo statements need to move and reshape rows; nothing that
        // reaches outside the row (no fts3_tokenizer, load_extension,
        // readfile, randomblob, sqlite_* introspection).
        static const char *const allowed[] = {
            "abs",          "avg",        "char",         "coalesce",    "count",
            "group_concat", "hex",        "ifnull",    "iif",          "instr",       "json",
            "json_array",   "json_extract", "json_object", "json_type", "json_valid", "length",
            "like",         "lower",      "ltrim",     "max",          "min",         "nullif",
            "printf",       "format",     "replace",   "round",        "rtrim",       "substr",
            "substring",    "sum",        "total",     "trim",         "typeof",      "unicode",
            "upper",
        };
        // ALTER TABLE runs SQLite's own rename and drop-column functions,
        // which no statement can call itself.
        static const char *const alterTable[] = {"sqlite_rename_column", "sqlite_rename_table",
                                                 "sqlite_rename_test", "sqlite_rename_quotefix",
                                                 "sqlite_drop_column"};
        if (!name)
            return false;
        for (const char *function : alterTable) {
            if (qstricmp(name, function) == 0)
                return true;
        }
        // Operators count as well: SQLite carries out LIKE by calling like(), so a condition such
        // as name LIKE 'a%' needs that entry. GLOB calls glob(), which is not listed, and is
        // therefore refused.
        for (const char *function : allowed) {
            if (qstricmp(name, function) == 0)
                return true;
        }
        return false;
    }

    // Judges one action of a statement while SQLite prepares it. What first and second mean
    // depends on the action, so each case must test the argument that carries the name. A refusal
    // is SQLITE_DENY, which fails the whole statement; SQLITE_IGNORE would let a read go on with
    // NULL in place of the column, and an undo could then copy rows with their values lost.
    int decide(int action, const char *first, const char *second, const char *database) const
    {
        switch (action) {
        // These actions carry no table name. The columns a query touches are reported separately
        // as SQLITE_READ and judged there.
        case SQLITE_SELECT:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        case SQLITE_READ:
            // A read inside a subquery may come without a database name.
            return isInternalTable(first) || ((database == nullptr || isMain(database)) && ownTable(first))
                       ? SQLITE_OK
                       : SQLITE_DENY;
        // For a function call the name arrives in second, not in first.
        case SQLITE_FUNCTION:
            return isAllowedFunction(second) ? SQLITE_OK : SQLITE_DENY;
        // The conditional operator binds more loosely than ||, so the whole condition picks the
        // result, not just its last part.
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
            // ALTER TABLE rewrites the schema tables, the temporary one too;
            // no statement can write them itself (defensive mode).
            return isInternalTable(first) || (isMain(database) && ownTable(first)) ? SQLITE_OK : SQLITE_DENY;
        // Creating needs a known name too: "stream_markers" may be dropped and created again,
        // while a new name such as "scratch" is refused unless the file already had that table
        // when the guard was built.
        case SQLITE_CREATE_TABLE:
        case SQLITE_DROP_TABLE:
        case SQLITE_ANALYZE:
            return isMain(database) && ownTable(first) ? SQLITE_OK : SQLITE_DENY;
        // Here first names the index or trigger and second its table. REINDEX passes no table,
        // which is why an absent second is accepted.
        case SQLITE_CREATE_INDEX:
        case SQLITE_DROP_INDEX:
        case SQLITE_DROP_TRIGGER:
        case SQLITE_REINDEX:
            return isMain(database) && (second == nullptr || ownTable(second)) ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_DROP_VIEW:
            return isMain(database) ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_ALTER_TABLE:
            // For ALTER TABLE the first argument is the database name.
            return isMain(first) && ownTable(second) ? SQLITE_OK : SQLITE_DENY;
        default:
            // ATTACH, DETACH, PRAGMA, BEGIN/COMMIT/ROLLBACK, SAVEPOINT,
            // triggers, views, virtual tables and everything temporary.
            return SQLITE_DENY;
        }
    }

    // SQLite calls back through a plain function pointer, so the guard travels as the user pointer
    // given at registration. The last argument names the trigger or view behind an access; it is
    // ignored, so such an access is judged like a direct one.
    static int authorize(void *self, int action, const char *first, const char *second, const char *database,
                         const char *)
    {
        return static_cast<const DownMigrationGuard *>(self)->decide(action, first, second, database);
    }

    // Borrowed from the transaction, which must outlive the guard because the destructor still
    // uses the handle.
    sqlite3 *_db;
    int _attachedLimit = 0;
    // Lower-case names of the tables that undo statements may touch.
    QSet<QString> _tables;
    // Used in the constructor only, to collect the names to strike from _tables once all rows are
    // read.
    QSet<QString> _virtualTables;
};

// Runs the undo list of one "_migrations" row in its order. The text looks like [{"sql": "DELETE
// FROM t WHERE id = ?", "params": [17]}], where "params" may be left out. A malformed entry throws
// after the entries before it have run, and the caller's rollback takes those back.
void runDownStatements(SqliteTransaction &transaction, const QString &document)
{
    const Json statements = parseJson(document);
    if (!statements.is_array())
        throw MigrationException(QStringLiteral("Down migrations must be a JSON list."));
    // Built anew for each list, so it sees the tables as the previous round left them, and
    // released when this list ends or throws.
    DownMigrationGuard guard(transaction);
    for (const Json &statement : statements) {
        if (!statement.is_object() || !statement.contains("sql") || !statement["sql"].is_string())
            throw MigrationException(QStringLiteral("A down migration needs an \"sql\" text."));
        const QString sql = fromJsonString(statement["sql"].get<std::string>());
        const SqliteParams params = downParams(statement.contains("params") ? statement["params"] : Json());
        transaction.execute(sql, params);
    }
}

// Each round must lower the version, and the rounds are counted, so undo
// statements that keep adding rows to "_migrations" cannot hold the start
// in a loop.
void migrateDown(SqliteTransaction &transaction, qint64 version, qint64 latest)
{
    // With latest at 16, a file at 18 runs the undo of row 18, is read again as 17, runs the undo
    // of row 17 and stops at 16. An undo may also remove several rows at once and end the loop
    // sooner.
    for (int round = 1; version > latest; ++round) {
        // Counting starts at 1, so 1000 rounds may run and the next one throws. Falling versions
        // alone would not bound the time, since a file may claim an id in the billions and come
        // down by one each round.
        if (round > maxDownMigrationRounds) {
            throw MigrationException(QStringLiteral("Database down from version %1 to %2 failed - more than %3 down "
                                                    "migrations")
                                         .arg(version)
                                         .arg(latest)
                                         .arg(maxDownMigrationRounds));
        }
        // Takes the newest step first, because it may build on the older ones.
        const SqliteRows rows = transaction.select(QStringLiteral("SELECT id, down_migrations FROM ")
                                                       + migrationsTable
                                                       + QStringLiteral(" WHERE id > ? ORDER BY id DESC LIMIT 1"),
                                                   {latest});
        // Rows written by runLumoraMigrations hold NULL here, so a step recorded that way cannot
        // be undone and the file is refused.
        if (rows.isEmpty() || !rows.first().value(u"down_migrations").isText()) {
            throw MigrationException(
                QStringLiteral("No down migration found from %1 to %2").arg(version).arg(latest));
        }
        runDownStatements(transaction, rows.first().text(u"down_migrations"));
        // Nothing here deletes rows from "_migrations": the undo statements must do that
        // themselves, and reading the version again checks that they did. An empty undo list thus
        // ends in the exception below.
        const qint64 next = currentVersion(transaction);
        if (next >= version) {
            throw MigrationException(
                QStringLiteral("Database down from version %1 to %2 failed - version not updated after dow migration")
                    .arg(next)
                    .arg(latest));
        }
        version = next;
    }
}

} // namespace

// Returns a view of the array, not a copy. A new step goes at the end with the next version, and
// the array size, lumoraSchemaVersion and, for a new table, lumoraSchemaTables() must follow.
std::span<const LumoraMigration> lumoraMigrations() { return migrations; }

const QStringList &lumoraSchemaTables()
{
    // Kept by hand in step with the migrations. The table "user_overrides_legacy" is absent
    // because step 14 drops it again.
    static const QStringList tables = {
        migrationsTable,
        QStringLiteral("lumora_sessions"),
        QStringLiteral("platform_streams"),
        QStringLiteral("unified_events"),
        QStringLiteral("user_overrides"),
        QStringLiteral("connector_cursors"),
        QStringLiteral("connector_preferences"),
        QStringLiteral("workspace_recovery"),
        QStringLiteral("widget_instances"),
        QStringLiteral("widget_state_resets"),
        QStringLiteral("message_moderation_states"),
        QStringLiteral("important_message_states"),
        QStringLiteral("widget_media_assets"),
        QStringLiteral("blacklist_words"),
        QStringLiteral("stream_markers"),
        QStringLiteral("stream_marker_platform_offsets"),
    };
    return tables;
}

void runLumoraMigrations(SqliteTransaction &transaction, std::span<const LumoraMigration> list)
{
    // The list must be in rising order, since its last entry is taken as the target. An empty list
    // means target 0, so a file at any higher version would be taken down completely.
    const qint64 latest = list.empty() ? 0 : list.back().version;
    // Must come before currentVersion, whose query needs the table. On a file that has it, the
    // statement changes nothing and the stored undo rows stay.
    transaction.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + migrationsTable
                        + QStringLiteral("(id INTEGER PRIMARY KEY, down_migrations TEXT)"));
    qint64 version = currentVersion(transaction);
    if (version == latest)
        return;
    if (version > latest) {
        migrateDown(transaction, version, latest);
        // Read again because an undo can go below the target. If it leaves a file at 15 with
        // latest at 16, step 16 runs again below.
        version = currentVersion(transaction);
    }
    for (const LumoraMigration &migration : list) {
        // A file at 14 skips steps 1 to 14 and runs 15 and 16. A step that was already applied is
        // not run again, so editing it would reach new files only; a change to the schema needs a
        // new step.
        if (migration.version <= version)
            continue;
        transaction.executeScript(migration.sql);
        // Recorded in the same transaction as the script, so schema and version are committed or
        // rolled back together. The id is the primary key, so a version listed twice would fail
        // here.
        transaction.execute(QStringLiteral("INSERT INTO _migrations(id, down_migrations) VALUES(?, ?)"),
                            {migration.version, nullptr});
    }
}
