/*
 * Opens database files that are new, current, older, from a later release, damaged or locked, and
 * checks the result: either the migrated schema with its rows kept, or an exact error and an
 * unchanged file. A test usually prepares a file with createAtVersion or raw statements, opens it
 * through openLumora, closes it and reads it back by path. Comparing dumpDatabase before and after
 * shows that a failed open left nothing half done. Locks and missing write rights are set up with
 * a child process, since they concern a second process or another user.
 */
#include "core/storage/database/lumora_database.h"

#include "core/common/json.h"
#include "core/storage/database/lumora_migrations.h"

#include "../storage_test_support.h"
#include "support/file_modes.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>

namespace {

// Renders the columns as one line of text in table order, so a whole table can be compared at
// once. A required text column that is the first part of the primary key reads "session_id TEXT NN
// PK1", and the second part of a joint key gets PK2.
QString describeColumns(const QString &path, const QString &table)
{
    // Each optional part vanishes by itself: pk is 0 outside the key, and joining ' DEFAULT ' to a
    // NULL default gives NULL, which ifnull turns into an empty string. A table that does not
    // exist gives no rows, hence a NULL group_concat and an empty description.
    return rawSelect(path,
                     QStringLiteral("SELECT group_concat(name || ' ' || type || iif(\"notnull\", ' NN', '') "
                                    "|| ifnull(' DEFAULT ' || dflt_value, '') || iif(pk, ' PK' || pk, ''), ', ') "
                                    "AS d FROM pragma_table_info(?)"),
                     {table})
        .first()
        .textOrNull(u"d")
        .value_or(QString());
}

// Lists the indexes by name, for example "UNIQUE idx_widget_media_assets_kind_hash(media_kind,
// sha256_hex)", joined by semicolons.
QString describeIndexes(const QString &path, const QString &table)
{
    QStringList parts;
    // Origin 'c' keeps the indexes made by CREATE INDEX and leaves out those SQLite creates itself
    // for primary keys and UNIQUE constraints.
    const SqliteRows indexes = rawSelect(
        path, QStringLiteral("SELECT name, \"unique\" AS u FROM pragma_index_list(?) WHERE origin = 'c' ORDER BY name"),
        {table});
    for (const SqliteRow &index : indexes) {
        // index_xinfo is used because index_info does not tell the sort direction. It also lists
        // columns that are stored but not part of the key, such as the rowid, and the filter on
        // key drops them.
        const SqliteRows keys = rawSelect(
            path, QStringLiteral("SELECT name, \"desc\" AS d FROM pragma_index_xinfo(?) WHERE key ORDER BY seqno"),
            {index.text(u"name")});
        QStringList columns;
        for (const SqliteRow &key : keys)
            columns.append(key.text(u"name") + (key.integer(u"d") ? QStringLiteral(" DESC") : QString()));
        parts.append((index.integer(u"u") ? QStringLiteral("UNIQUE ") : QString()) + index.text(u"name") + QStringLiteral("(")
                     + columns.join(QStringLiteral(", ")) + QStringLiteral(")"));
    }
    return parts.join(QStringLiteral("; "));
}

// Renders each reference as "session_id -> lumora_sessions(session_id) CASCADE". Sorting by column
// gives a fixed order to tables with several references. Only the delete action is included, so a
// changed update action would go unnoticed here.
QString describeForeignKeys(const QString &path, const QString &table)
{
    QStringList parts;
    const SqliteRows keys = rawSelect(
        path, QStringLiteral("SELECT \"from\" AS f, \"table\" AS t, \"to\" AS c, on_delete FROM "
                             "pragma_foreign_key_list(?) ORDER BY \"from\""),
        {table});
    for (const SqliteRow &key : keys) {
        parts.append(key.text(u"f") + QStringLiteral(" -> ") + key.text(u"t") + QLatin1Char('(') + key.text(u"c")
                     + QStringLiteral(") ") + key.text(u"on_delete"));
    }
    return parts.join(QStringLiteral("; "));
}

// The three texts are compared character by character with the output of the describe functions,
// including column order and separators. An empty text means that the table has none.
struct ExpectedTable {
    const char *columns;
    const char *indexes;
    const char *foreignKeys;
};

// The schema after all migrations, as the application's files hold it.
const std::map<QString, ExpectedTable> &expectedSchema()
{
    // A migration that changes the schema needs its result entered here. Columns added by ALTER
    // TABLE come last in the table, as user_badges_json does, and the text has to follow that
    // order.
    static const std::map<QString, ExpectedTable> schema = {
        {QStringLiteral("lumora_sessions"),
         {"session_id TEXT NN PK1, started_at_us INTEGER NN, ended_at_us INTEGER, updated_at_us INTEGER NN, "
          "auto_resume_allowed INTEGER NN DEFAULT 1",
          "idx_lumora_sessions_started_at(started_at_us DESC)", ""}},
        {QStringLiteral("platform_streams"),
         {"stream_id TEXT NN PK1, session_id TEXT NN, platform TEXT NN, live_session_id TEXT, started_at_us INTEGER "
          "NN, ended_at_us INTEGER, media_started_at_us INTEGER",
          "idx_platform_streams_live_identity(platform, live_session_id); "
          "idx_platform_streams_session(session_id, started_at_us)",
          "session_id -> lumora_sessions(session_id) CASCADE"}},
        {QStringLiteral("unified_events"),
         {"event_id TEXT NN PK1, schema_version INTEGER NN, event_type TEXT NN, platform TEXT NN, platform_event_id "
          "TEXT, platform_live_session_id TEXT, session_id TEXT, occurred_at_us INTEGER NN, received_at_us INTEGER "
          "NN, sequence INTEGER NN, platform_user_id TEXT NN, user_display_name TEXT NN, user_avatar_url TEXT, "
          "user_roles_json TEXT NN, payload_json TEXT NN, policy_json TEXT NN, metadata_json TEXT NN, raw_data_json "
          "TEXT, user_badges_json TEXT NN DEFAULT '[]'",
          "idx_unified_events_platform_delivery(platform, platform_live_session_id, platform_event_id); "
          "idx_unified_events_platform_sequence(platform, sequence DESC); "
          "idx_unified_events_session_sequence(session_id, sequence DESC); "
          "idx_unified_events_user(platform, platform_user_id, sequence DESC)",
          ""}},
        {QStringLiteral("user_overrides"),
         {"platform TEXT NN PK1, platform_user_id TEXT NN PK2, custom_name TEXT, tts_enabled INTEGER, "
          "widget_messages_enabled INTEGER, voice_override TEXT, updated_at_us INTEGER NN, music_requests_enabled "
          "INTEGER",
          "", ""}},
        {QStringLiteral("connector_cursors"),
         {"platform TEXT NN PK1, live_session_id TEXT NN PK2, cursor_name TEXT NN PK3, cursor_value TEXT NN, "
          "updated_at_us INTEGER NN",
          "idx_connector_cursors_platform_stream(platform, live_session_id)", ""}},
        {QStringLiteral("connector_preferences"),
         {"platform TEXT NN PK1, preference_key TEXT NN PK2, preference_value TEXT NN, updated_at_us INTEGER NN", "",
          ""}},
        {QStringLiteral("workspace_recovery"),
         {"recovery_key TEXT NN PK1, session_id TEXT, platforms_json TEXT NN, resume_on_reconnect INTEGER NN, "
          "updated_at_us INTEGER NN",
          "", "session_id -> lumora_sessions(session_id) CASCADE"}},
        {QStringLiteral("widget_instances"),
         {"widget_id TEXT NN PK1, widget_type TEXT NN, name TEXT NN, settings_json TEXT NN, settings_schema_version "
          "INTEGER NN, theme_json TEXT NN, created_at_us INTEGER NN, updated_at_us INTEGER NN",
          "idx_widget_instances_updated_at(updated_at_us DESC)", ""}},
        {QStringLiteral("widget_state_resets"),
         {"widget_id TEXT NN PK1, session_id TEXT NN PK2, reset_after_sequence INTEGER NN, updated_at_us INTEGER NN",
          "",
          "session_id -> lumora_sessions(session_id) CASCADE; widget_id -> widget_instances(widget_id) CASCADE"}},
        {QStringLiteral("message_moderation_states"),
         {"event_id TEXT NN PK1, disposition TEXT NN, updated_at_us INTEGER NN", "",
          "event_id -> unified_events(event_id) CASCADE"}},
        {QStringLiteral("important_message_states"),
         {"event_id TEXT NN PK1, updated_at_us INTEGER NN", "idx_important_message_states_updated_at(updated_at_us)",
          "event_id -> unified_events(event_id) CASCADE"}},
        {QStringLiteral("widget_media_assets"),
         {"asset_id TEXT NN PK1, media_kind TEXT NN, display_name TEXT NN, stored_file_name TEXT NN, mime_type TEXT "
          "NN, byte_size INTEGER NN, sha256_hex TEXT NN, created_at_us INTEGER NN",
          "idx_widget_media_assets_created_at(created_at_us DESC); "
          "UNIQUE idx_widget_media_assets_kind_hash(media_kind, sha256_hex)",
          ""}},
        {QStringLiteral("blacklist_words"), {"word TEXT NN PK1, updated_at_us INTEGER NN", "", ""}},
        {QStringLiteral("stream_markers"),
         {"marker_id TEXT NN PK1, session_id TEXT NN, captured_at_us INTEGER NN, marked_at_us INTEGER NN, "
          "description TEXT, created_at_us INTEGER NN, updated_at_us INTEGER NN, created_by_role TEXT NN DEFAULT "
          "'streamer', created_by_display_name TEXT NN DEFAULT 'Streamer', created_by_moderator_user_id TEXT",
          "idx_stream_markers_session_time(session_id, marked_at_us)",
          "session_id -> lumora_sessions(session_id) CASCADE"}},
        {QStringLiteral("stream_marker_platform_offsets"),
         {"marker_id TEXT NN PK1, stream_id TEXT NN PK2, platform TEXT NN, live_session_id TEXT, offset_ms INTEGER NN",
          "idx_stream_marker_offsets_marker(marker_id)", "marker_id -> stream_markers(marker_id) CASCADE"}},
    };
    return schema;
}

class LumoraDatabaseTest : public ::testing::Test {
protected:
    // Statements the write connection ran between BEGIN IMMEDIATE and COMMIT.
    SqliteOptions observedOptions() { return statementLog.observing(); }
    // Collapses line breaks and runs of spaces, so an expected statement can be written on one
    // line however the migration lays it out.
    QStringList statements() const
    {
        QStringList simplified;
        for (const QString &sql : statementLog.statements())
            simplified.append(sql.simplified());
        return simplified;
    }

    // Compares the full error text and catches any LumoraException, which includes the SQLite
    // errors. An exception of another type leaves the helper and fails the test on its own.
    void expectOpenFails(const QString &file, const QString &expectedText)
    {
        try {
            openLumora(file);
            // FAIL() returns from the function it stands in, which is why this helper returns
            // void.
            FAIL() << "the open succeeded";
        } catch (const LumoraException &error) {
            EXPECT_EQ(error.toString(), expectedText);
        }
    }

    ScratchFolder folder;
    // Initialized from folder, so it has to stay declared after it.
    QString path = folder.file();

private:
    StatementLog statementLog;
};

TEST_F(LumoraDatabaseTest, NewFileGetsTheWholeSchema)
{
    auto db = openLumora(path);
    EXPECT_EQ(db->path(), path);
    // Closed before the checks, so they read what the open left in the file and not the state of a
    // live connection.
    awaitTask(db->close());

    const SqliteRows migrations = rawSelect(path, QStringLiteral("SELECT id, down_migrations FROM _migrations ORDER BY id"));
    ASSERT_EQ(migrations.size(), 16);
    for (int i = 0; i < 16; ++i) {
        // The ids must run from 1 to 16 without a gap, because the highest id is taken as the
        // version of the file.
        EXPECT_EQ(migrations[i].integer(u"id"), i + 1);
        // These migrations store no undo statements. Only the later releases imitated further down
        // fill this column.
        EXPECT_TRUE(migrations[i].isNull(u"down_migrations"));
    }

    const SqliteRows tables = rawSelect(
        path, QStringLiteral("SELECT name, strict FROM pragma_table_list WHERE schema = 'main' AND name NOT LIKE "
                             "'sqlite_%' AND name <> '_migrations' ORDER BY name"));
    // Together with the lookup by name in the loop, the equal count rules out both a missing and
    // an extra table.
    ASSERT_EQ(tables.size(), static_cast<qsizetype>(expectedSchema().size()));
    for (const SqliteRow &table : tables) {
        const QString name = table.text(u"name");
        SCOPED_TRACE(name.toStdString());
        // Stops the test here, since at() would throw for a name the map does not hold.
        ASSERT_TRUE(expectedSchema().count(name));
        const ExpectedTable &expected = expectedSchema().at(name);
        // STRICT makes SQLite refuse values of the wrong type, which the constraint tests further
        // down rely on.
        EXPECT_EQ(table.integer(u"strict"), 1);
        EXPECT_EQ(describeColumns(path, name), QString::fromUtf8(expected.columns));
        EXPECT_EQ(describeIndexes(path, name), QString::fromUtf8(expected.indexes));
        EXPECT_EQ(describeForeignKeys(path, name), QString::fromUtf8(expected.foreignKeys));
    }
}

TEST_F(LumoraDatabaseTest, CurrentFileRunsOnlyTheVersionCheck)
{
    // Creates the file and brings it up to date, so the open observed below has nothing to
    // migrate.
    awaitTask(openLumora(path)->close());
    const QString before = dumpDatabase(path);

    auto db = openLumora(path, observedOptions());
    awaitTask(db->close());
    const QStringList all = statements();
    const qsizetype begin = all.indexOf(QStringLiteral("BEGIN IMMEDIATE"));
    // indexOf gives -1 if no transaction was begun, and mid() would then compare the wrong
    // statements.
    ASSERT_GE(begin, 0);
    // A migration that ran would show up between the version query and COMMIT, so finding these
    // three in a row proves that none did.
    EXPECT_EQ(all.mid(begin + 1, 3),
              (QStringList{QStringLiteral("CREATE TABLE IF NOT EXISTS _migrations(id INTEGER PRIMARY KEY, "
                                          "down_migrations TEXT)"),
                           QStringLiteral("SELECT ifnull(max(id), 0) as version FROM _migrations"),
                           QStringLiteral("COMMIT")}));
    EXPECT_EQ(dumpDatabase(path), before);
}

TEST_F(LumoraDatabaseTest, FileAtVersionFiveGetsMigrationsSixToSixteen)
{
    createAtVersion(path, 5);
    // The values are given by position and match the tables of version 5: lumora_sessions has four
    // columns here and five in the end. One of the three flags of the override belongs to
    // hidden_from_streamer_view, which the current schema no longer has.
    rawExecute(path, QStringLiteral(
                         "INSERT INTO lumora_sessions VALUES ('s1', 10, 20, 30);"
                         "INSERT INTO user_overrides VALUES ('twitch', 'u1', 'Neo', 1, 0, 1, 'voice-a', 40);"
                         "INSERT INTO platform_streams VALUES ('p1', 's1', 'twitch', 'live-1', 10, 20);"));

    auto db = openLumora(path, observedOptions());
    awaitTask(db->close());

    const QStringList run = statements();
    // The badge column already belongs to version 5, so its statement must not run again.
    // Repeating it would fail on the duplicate column.
    EXPECT_FALSE(run.contains(QStringLiteral("ALTER TABLE unified_events ADD COLUMN user_badges_json TEXT NOT NULL "
                                             "DEFAULT '[]'")));
    EXPECT_TRUE(run.contains(QStringLiteral("ALTER TABLE user_overrides ADD COLUMN music_requests_enabled INTEGER")));
    // Versions 6 to 16 make eleven rows, one recorded for each migration that ran.
    EXPECT_EQ(run.count(QStringLiteral("INSERT INTO _migrations(id, down_migrations) VALUES(?, ?)")), 11);
    EXPECT_EQ(rawSelect(path, QStringLiteral("SELECT group_concat(id) AS ids FROM _migrations")).first().text(u"ids"),
              QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"));

    // The rows stored before survive with the defaults of the new columns.
    const SqliteRow session = rawSelect(path, QStringLiteral("SELECT * FROM lumora_sessions")).first();
    EXPECT_EQ(session.integer(u"auto_resume_allowed"), 1);
    // Migration 14 renames this table, so the row has to be carried over into its successor.
    const SqliteRow override = rawSelect(path, QStringLiteral("SELECT * FROM user_overrides")).first();
    EXPECT_EQ(override.text(u"custom_name"), QStringLiteral("Neo"));
    // The two flags were stored with different values, 1 and 0, so mixing up the columns during
    // the copy would show.
    EXPECT_EQ(override.integer(u"tts_enabled"), 1);
    EXPECT_EQ(override.integer(u"widget_messages_enabled"), 0);
    EXPECT_EQ(override.text(u"voice_override"), QStringLiteral("voice-a"));
    EXPECT_EQ(override.integer(u"updated_at_us"), 40);
    EXPECT_TRUE(override.isNull(u"music_requests_enabled"));
    EXPECT_FALSE(override.hasColumn(u"hidden_from_streamer_view"));
    const SqliteRow stream = rawSelect(path, QStringLiteral("SELECT * FROM platform_streams")).first();
    // A column added without a default reads NULL in older rows, unlike auto_resume_allowed above.
    EXPECT_TRUE(stream.isNull(u"media_started_at_us"));
}

TEST_F(LumoraDatabaseTest, OlderRowsReadTheDefaultsOfLaterColumns)
{
    // At version 1 the event table has 18 columns, which the 18 positional values below fill. The
    // nineteenth, user_badges_json, comes with a later migration.
    createAtVersion(path, 1);
    rawExecute(path, QStringLiteral(
                         "INSERT INTO unified_events VALUES ('e1', 1, 'follow', 'twitch', NULL, NULL, NULL, 1, 2, 1, "
                         "'u', 'U', NULL, '[]', '{}', '{}', '{}', NULL);"));
    awaitTask(openLumora(path)->close());
    EXPECT_EQ(rawSelect(path, QStringLiteral("SELECT user_badges_json FROM unified_events")).first().text(u"user_badges_json"),
              QStringLiteral("[]"));

    ScratchFolder other;
    const QString markers = other.file();
    // Version 12 already has stream_markers, but with seven columns. The three created_by columns
    // follow later, and the two that are NOT NULL need defaults for the rows already stored.
    createAtVersion(markers, 12);
    rawExecute(markers, QStringLiteral("INSERT INTO lumora_sessions VALUES ('s1', 1, 2, 3);"
                                       "INSERT INTO stream_markers VALUES ('m1', 's1', 1, 2, NULL, 3, 4);"));
    awaitTask(openLumora(markers)->close());
    const SqliteRow marker = rawSelect(markers, QStringLiteral("SELECT * FROM stream_markers")).first();
    EXPECT_EQ(marker.text(u"created_by_role"), QStringLiteral("streamer"));
    EXPECT_EQ(marker.text(u"created_by_display_name"), QStringLiteral("Streamer"));
    EXPECT_TRUE(marker.isNull(u"created_by_moderator_user_id"));
}

TEST_F(LumoraDatabaseTest, FailureInsideAMigrationLeavesThePreviousVersion)
{
    // Version 13 makes migration 14 the first one to run, so the prepared failure hits before
    // anything else has changed.
    createAtVersion(path, 13);
    // Makes step 1 of migration 14 (the rename) fail.
    rawExecute(path, QStringLiteral("INSERT INTO user_overrides VALUES ('kick', 'k1', 'Kay', NULL, 1, 1, NULL, 5);"
                                    "CREATE TABLE user_overrides_legacy (x INTEGER) STRICT;"));
    // Taken after the blocking table was added, because that table has to survive the failed open
    // as well.
    const QString before = dumpDatabase(path);
    EXPECT_THROW(openLumora(path), SqliteException);
    // Equal dumps show that the whole attempt was rolled back, with the override row still in its
    // old table.
    EXPECT_EQ(dumpDatabase(path), before);
    EXPECT_EQ(rawSelect(path, QStringLiteral("SELECT max(id) AS v FROM _migrations")).first().integer(u"v"), 13);
}

struct RefusedRow {
    const char *name;
    const char *statement;
};

class SchemaConstraintTest : public LumoraDatabaseTest, public ::testing::WithParamInterface<RefusedRow> {};

// Opens a current file, fills it with valid rows and then runs one forbidden statement from
// outside the application, so it is the schema itself that has to refuse it.
TEST_P(SchemaConstraintTest, RefusesRowsTheSchemaForbids)
{
    awaitTask(openLumora(path)->close());
    // These rows leave each case its own reason to fail. The UPDATE needs a session to touch, the
    // negative offset needs the marker 'm' it refers to, and the repeated digest needs an image
    // stored with 'abc'.
    rawExecute(path, QStringLiteral(
                         "INSERT INTO lumora_sessions (session_id, started_at_us, updated_at_us) VALUES ('s', 1, 1);"
                         "INSERT INTO stream_markers (marker_id, session_id, captured_at_us, marked_at_us, "
                         "created_at_us, updated_at_us) VALUES ('m', 's', 1, 1, 1, 1);"
                         "INSERT INTO widget_media_assets VALUES ('a1', 'image', 'A', 'a1.png', 'image/png', 10, "
                         "'abc', 1);"));
    EXPECT_THROW(rawExecute(path, QString::fromUtf8(GetParam().statement)), SqliteException);
}

// SameKindSameDigest changes the id, name and size but keeps 'image' and 'abc', so it is the pair
// of kind and digest that collides. TextInIntegerColumn depends on STRICT, since an ordinary table
// would simply store the word 'yesterday' in the integer column.
INSTANTIATE_TEST_SUITE_P(
    Schema, SchemaConstraintTest,
    ::testing::Values(
        RefusedRow{"AutoResumeTwo", "UPDATE lumora_sessions SET auto_resume_allowed = 2"},
        RefusedRow{"SameKindSameDigest",
                   "INSERT INTO widget_media_assets VALUES ('a2', 'image', 'B', 'a2.png', 'image/png', 5, 'abc', 2)"},
        RefusedRow{"ZeroByteAsset",
                   "INSERT INTO widget_media_assets VALUES ('a3', 'audio', 'C', 'a3.mp3', 'audio/mpeg', 0, 'def', 3)"},
        RefusedRow{"UnknownMediaKind",
                   "INSERT INTO widget_media_assets VALUES ('a4', 'video', 'D', 'a4', 'video/mp4', 1, 'ghi', 3)"},
        RefusedRow{"NegativeMarkerOffset",
                   "INSERT INTO stream_marker_platform_offsets VALUES ('m', 'p', 'twitch', NULL, -1)"},
        RefusedRow{"UnknownDisposition", "INSERT INTO message_moderation_states VALUES ('e', 'deleted', 1)"},
        RefusedRow{"RecoveryFlagTwo", "INSERT INTO workspace_recovery VALUES ('k', NULL, '[]', 2, 1)"},
        RefusedRow{"TextInIntegerColumn",
                   "INSERT INTO blacklist_words (word, updated_at_us) VALUES ('w', 'yesterday')"}),
    [](const auto &row) { return std::string(row.param.name); });

// The counterpart of SameKindSameDigest: uniqueness covers kind and digest together, so 'abc' may
// exist once as an image and once as audio.
TEST_F(LumoraDatabaseTest, SameDigestAsImageAndAudioIsAllowed)
{
    awaitTask(openLumora(path)->close());
    rawExecute(path, QStringLiteral(
                         "INSERT INTO widget_media_assets VALUES ('a1', 'image', 'A', 'a1.png', 'image/png', 10, 'abc', 1);"
                         "INSERT INTO widget_media_assets VALUES ('a2', 'audio', 'B', 'a2.mp3', 'audio/mpeg', 10, 'abc', 2);"));
    EXPECT_EQ(rawSelect(path, QStringLiteral("SELECT count(*) AS n FROM widget_media_assets")).first().integer(u"n"), 2);
}

// A file of a later release: version 17 with a table of its own.
class LaterReleaseTest : public LumoraDatabaseTest {
protected:
    void makeVersion17(const QString &downJson)
    {
        awaitTask(openLumora(path)->close());
        makeLaterVersion(17, downJson);
    }
    // The file also declares a full-text table of its own: a virtual table,
    // whose module is native code.
    void makeLaterVersion(qint64 version, const QString &downJson)
    {
        // Brings the file to version 16 first, so that the row added below ranks above a complete
        // current schema.
        awaitTask(openLumora(path)->close());
        // The word 'kept' is a witness: tests read it back to see whether the undo statements
        // changed data, or left it alone.
        rawExecute(path, QStringLiteral("CREATE TABLE future_things (id INTEGER) STRICT;"
                                        "INSERT INTO future_things VALUES (1);"
                                        "CREATE VIRTUAL TABLE future_search USING fts3(body);"
                                        "INSERT INTO blacklist_words VALUES ('kept', 1);"));
        SqliteConnection connection(path, SqliteConnection::Mode::readWrite, quickOptions());
        // Bound as a parameter because the JSON is full of quotes. A null string is stored as SQL
        // NULL, which stands for a version without undo statements.
        connection.execute(QStringLiteral("INSERT INTO _migrations(id, down_migrations) VALUES (?, ?)"),
                           {version, downJson.isNull() ? SqliteValue() : SqliteValue(downJson)});
    }
};

TEST_F(LaterReleaseTest, UndoStatementsBringItBackToTheCurrentVersion)
{
    // Reshaping rows with plain functions and ALTER TABLE stays possible.
    makeVersion17(QStringLiteral(R"json([{"sql": "UPDATE blacklist_words SET word = upper(trim(word))", "params": []},
                                     {"sql": "ALTER TABLE future_things ADD COLUMN note TEXT", "params": []},
                                     {"sql": "ALTER TABLE future_things RENAME COLUMN id TO thing_id", "params": []},
                                     {"sql": "ALTER TABLE future_things DROP COLUMN note", "params": []},
                                     {"sql": "DROP TABLE future_things", "params": []},
                                     {"sql": "DELETE FROM _migrations WHERE id = ?", "params": [17]}])json"));
    awaitTask(openLumora(path)->close());
    // The undo statements delete row 17 themselves, which leaves 16 as the highest id and so as
    // the version.
    EXPECT_EQ(rawSelect(path, QStringLiteral("SELECT max(id) AS v FROM _migrations")).first().integer(u"v"), 16);
    EXPECT_TRUE(rawSelect(path, QStringLiteral("SELECT 1 FROM sqlite_schema WHERE name LIKE '%_things'")).isEmpty());
    // The upper case shows that the UPDATE ran and was committed along with the step down.
    EXPECT_EQ(rawSelect(path, QStringLiteral("SELECT word FROM blacklist_words")).first().text(u"word"),
              QStringLiteral("KEPT"));
}

// Undo statements that raise the version again, or lower it one step at a
// time from far above, fail the open instead of holding the start forever.
TEST_F(LaterReleaseTest, UndoThatRaisesTheVersionFails)
{
    // Adds a row with id 17 + 1 and copies the undo text into it, so each further round would
    // raise the version once more.
    makeVersion17(QStringLiteral(R"json([{"sql": "INSERT INTO _migrations(id, down_migrations) SELECT max(id) + 1, down_migrations FROM _migrations", "params": []}])json"));
    const QString before = dumpDatabase(path);
    // The message names 18, the version found after the round, and not the 17 it began with.
    expectOpenFails(path, QStringLiteral("MigrationException: Database down from version 18 to 16 failed - version "
                                         "not updated after dow migration"));
    // The added row 18 is gone again, so the failed round was rolled back.
    EXPECT_EQ(dumpDatabase(path), before);
}

// Without the guard the insert calls the built-in tokenizer at 0x4141414141414141.
TEST_F(LaterReleaseTest, TokenizerSwapOfTheUndoStatementsIsRefused)
{
    // The last statement would complete the step down to 16. The open can therefore fail only
    // because one of the statements before it is refused.
    makeVersion17(QStringLiteral(R"json([{"sql": "SELECT fts3_tokenizer('simple', x'4141414141414141')", "params": []},
                                     {"sql": "INSERT INTO future_search VALUES ('boom')", "params": []},
                                     {"sql": "DELETE FROM _migrations WHERE id = 17", "params": []}])json"));
    const QString before = dumpDatabase(path);
    EXPECT_THROW(openLumora(path), SqliteException);
    EXPECT_EQ(dumpDatabase(path), before);
}

TEST_F(LaterReleaseTest, EndlessStepwiseUndoFailsAfterTheRoundLimit)
{
    // Each round does lower the version, by one, so the check for an unchanged version never
    // applies. From a million million down to 16, only a limit on the rounds ends the loop.
    makeLaterVersion(1000000000000, QStringLiteral(R"json([{"sql": "UPDATE _migrations SET id = id - 1 WHERE id = (SELECT max(id) FROM _migrations)", "params": []}])json"));
    const QString before = dumpDatabase(path);
    // The version named is the start less one for each round allowed, which is where the file
    // stood when the limit was reached.
    expectOpenFails(path, QStringLiteral("MigrationException: Database down from version %1 to 16 failed - more "
                                         "than %2 down migrations")
                              .arg(1000000000000 - maxDownMigrationRounds)
                              .arg(maxDownMigrationRounds));
    EXPECT_EQ(dumpDatabase(path), before);
}

TEST_F(LaterReleaseTest, UndoKeepsOtherDataUntouched)
{
    // The full-text table is not dropped here, since undo statements may not touch a virtual
    // table. It stays in the file and does not keep the open from succeeding.
    makeVersion17(QStringLiteral(R"([{"sql": "DROP TABLE future_things", "params": []},
                                     {"sql": "DELETE FROM _migrations WHERE id = ?", "params": [17]}])"));
    awaitTask(openLumora(path)->close());
    EXPECT_EQ(rawSelect(path, QStringLiteral("SELECT word FROM blacklist_words")).first().text(u"word"),
              QStringLiteral("kept"));
}

TEST_F(LaterReleaseTest, WithoutUndoStatementsTheOpenFails)
{
    // A null string and not an empty JSON list, so the row exists but holds no undo statements at
    // all.
    makeVersion17(QString());
    const QString before = dumpDatabase(path);
    expectOpenFails(path, QStringLiteral("MigrationException: No down migration found from 17 to 16"));
    EXPECT_EQ(dumpDatabase(path), before);
}

TEST_F(LaterReleaseTest, UndoThatLeavesTheVersionFails)
{
    // The statement itself is allowed and runs, but row 17 stays, so the file would still claim
    // the later version.
    makeVersion17(QStringLiteral(R"([{"sql": "DROP TABLE future_things", "params": []}])"));
    const QString before = dumpDatabase(path);
    expectOpenFails(path, QStringLiteral("MigrationException: Database down from version 17 to 16 failed - version "
                                         "not updated after dow migration"));
    // future_things is back as well: its drop was undone together with the failed step.
    EXPECT_EQ(dumpDatabase(path), before);
}

// One statement that undo statements must not be able to run. The word OUTSIDE in it stands for a
// path known only when the test runs.
struct HostileUndo {
    const char *name;
    const char *statement;
};

class HostileUndoTest : public LaterReleaseTest, public ::testing::WithParamInterface<HostileUndo> {};

TEST_P(HostileUndoTest, IsRefusedAndTouchesNothing)
{
    // Lies in the scratch folder but is never created by the test, so finding it afterwards would
    // mean that the statement wrote outside the database.
    const QString outside = folder.file(QStringLiteral("outside.sqlite"));
    QString statement = QString::fromUtf8(GetParam().statement);
    statement.replace(QStringLiteral("OUTSIDE"), outside);
    Json undo = Json::array();
    // Built through the JSON library because the statement contains quotes and a path that may
    // need escaping.
    undo.push_back(Json{{"sql", toJsonString(statement)}, {"params", Json::array()}});
    // Would finish the step down properly. Without a refusal of the first statement the open would
    // succeed, and the test would notice.
    undo.push_back(Json{{"sql", "DELETE FROM _migrations WHERE id = 17"}, {"params", Json::array()}});
    makeVersion17(dumpJsonText(undo));
    const QString before = dumpDatabase(path);

    // It has to be an error from SQLite. A MigrationException would mean that the statement ran
    // and only the version check failed.
    EXPECT_THROW(openLumora(path), SqliteException);
    EXPECT_EQ(dumpDatabase(path), before);
    EXPECT_FALSE(QFile::exists(outside));
}

// Attach and VacuumInto would write to another file, Commit would end the transaction that a
// failed undo is rolled back with, and a trigger would go on acting on later writes. The virtual
// table cases use future_search, which makeLaterVersion puts into the file. OtherFunction shows
// that functions are allowed selectively: upper and trim pass in the undo test above, randomblob
// does not.
INSTANTIATE_TEST_SUITE_P(
    Authorizer, HostileUndoTest,
    ::testing::Values(HostileUndo{"Attach", "ATTACH DATABASE 'OUTSIDE' AS other"},
                      HostileUndo{"VacuumInto", "VACUUM INTO 'OUTSIDE'"},
                      HostileUndo{"Pragma", "PRAGMA writable_schema = ON"},
                      HostileUndo{"PragmaFunction", "SELECT * FROM pragma_table_info('unified_events')"},
                      HostileUndo{"Commit", "COMMIT"},
                      HostileUndo{"TemporaryTrigger",
                                  "CREATE TEMP TRIGGER spy AFTER INSERT ON unified_events BEGIN SELECT 1; END"},
                      HostileUndo{"Trigger",
                                  "CREATE TRIGGER spy AFTER INSERT ON unified_events BEGIN DELETE FROM "
                                  "blacklist_words; END"},
                      HostileUndo{"NewTable", "CREATE TABLE unknown_table (x INTEGER)"},
                      // Points the built-in tokenizer at an address of the file's choosing,
                      // then makes the file's own full-text table call it.
                      HostileUndo{"TokenizerPointer", "SELECT fts3_tokenizer('simple', x'4141414141414141')"},
                      HostileUndo{"TokenizerAddressLeak", "SELECT hex(fts3_tokenizer('simple'))"},
                      HostileUndo{"VirtualTableWrite", "INSERT INTO future_search VALUES ('boom')"},
                      HostileUndo{"VirtualTableRead", "SELECT * FROM future_search WHERE body MATCH 'boom'"},
                      HostileUndo{"VirtualTableDrop", "DROP TABLE future_search"},
                      HostileUndo{"OtherFunction", "SELECT randomblob(16)"},
                      HostileUndo{"TemporaryTable", "CREATE TEMP TABLE scratch (x INTEGER)"}),
    [](const auto &row) { return std::string(row.param.name); });

// Bad files: each fails the open with SQLite's error and is left as it was.
TEST_F(LumoraDatabaseTest, FileThatIsNotADatabaseFails)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 36 bytes repeated 200 times make 7200, far more than the 100-byte header of a database, so
    // the file is rejected for its content and not for being short.
    file.write(QByteArray("These are my notes, not a database.\n").repeated(200));
    file.close();
    expectOpenFails(path, QStringLiteral("SqliteException(26): file is not a database"));
    QFile check(path);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("These are my notes, not a database.\n").repeated(200));
}

TEST_F(LumoraDatabaseTest, TruncatedFileFails)
{
    {
        auto db = openLumora(path);
        // Each word is 140 to 180 characters long, so 300 rows push the file past the eight pages
        // of 4096 bytes required below.
        for (int i = 0; i < 300; ++i) {
            awaitTask(db->execute(QStringLiteral("INSERT INTO blacklist_words VALUES (?, ?)"),
                                       {QStringLiteral("word-%1-").arg(i).repeated(20), i}));
        }
        // Closing the last connection moves the WAL into the main file, so the cut below hits the
        // rows and not a nearly empty file.
        awaitTask(db->close());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray whole = file.readAll();
    ASSERT_GT(whole.size(), 8 * 4096);
    // The header still states the old number of pages, which is how SQLite can tell that the rest
    // is missing.
    ASSERT_TRUE(file.resize(whole.size() / 2));
    file.close();

    expectOpenFails(path, QStringLiteral("SqliteException(11): database disk image is malformed"));
    QFile check(path);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    // The open must not repair or shorten what is left: the file still equals the first half of
    // the original.
    EXPECT_EQ(check.readAll(), whole.left(whole.size() / 2));
}

TEST_F(LumoraDatabaseTest, FileInAReadOnlyFolderFails)
{
    // The check runs in a child process; as root it drops to "nobody",
    // since root may write anywhere.
    const QString folderPath = folder.file(QStringLiteral("locked-folder"));
    ASSERT_TRUE(QDir().mkpath(folderPath));
    const QString existing = QDir(folderPath).filePath(QStringLiteral("lumora.sqlite"));
    {
        auto db = openLumora(existing);
        awaitTask(db->execute(QStringLiteral("INSERT INTO blacklist_words VALUES ('kept', 1)")));
        awaitTask(db->close());
    }
    const QString before = dumpDatabase(existing);
    // The outer folder stays readable and open to pass through for everyone, so the child gets as
    // far as the locked folder even as another user.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                             | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    // Without write permission on the folder no file can be created in it, neither a new database
    // nor a journal.
    QFile::setPermissions(folderPath, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
                                          | QFile::ReadGroup | QFile::ExeGroup);
    // The database file itself is writable for everyone, so the failure below cannot come from its
    // own mode.
    QFile::setPermissions(existing, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther
                                        | QFile::ReadGroup | QFile::WriteGroup);
    // The reads above left the WAL and SHM files, private like every file of
    // the database: the child may read them, not write them.
    for (const QString &companion : {existing + QStringLiteral("-wal"), existing + QStringLiteral("-shm")})
        QFile::setPermissions(companion, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);

    // Returns the single outcome the child prints. A child that fails to drop its rights prints
    // nothing, and an empty text fails the checks below.
    const auto openInChild = [&](const QString &file) {
        QProcess child;
        if (geteuid() == 0) {
            // Runs in the child between fork and exec, so the test process keeps its own rights.
            child.setChildProcessModifier([] {
                // The group goes first, because after setuid the process may no longer change its
                // group. On failure _exit ends the child without running the cleanup handlers
                // inherited from the test.
                if (setgid(65534) != 0 || setuid(65534) != 0)
                    _exit(3);
            });
        }
        child.start(storageChildPath(), {QStringLiteral("open"), file});
        EXPECT_TRUE(child.waitForFinished(20000));
        return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    };

    const QString fresh = QDir(folderPath).filePath(QStringLiteral("new.sqlite"));
    EXPECT_EQ(openInChild(fresh).toStdString(),
              QStringLiteral("failed: SqliteException(14): unable to open database file (%1)").arg(fresh).toStdString());
    const QString existingOutcome = openInChild(existing);
    // Only the beginning and the end are fixed, which leaves the exact error code open. The new
    // file above has one definite outcome and is compared in full.
    EXPECT_TRUE(existingOutcome.startsWith(QStringLiteral("failed: SqliteException(")));
    EXPECT_TRUE(existingOutcome.endsWith(QStringLiteral("attempt to write a readonly database")))
        << existingOutcome.toStdString();
    // Gives the owner write access again, which the dump may need for the WAL companions and the
    // removal of the files needs in any case.
    QFile::setPermissions(folderPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(dumpDatabase(existing), before);
    EXPECT_FALSE(QFile::exists(QDir(folderPath).filePath(QStringLiteral("new.sqlite"))));
}

TEST_F(LumoraDatabaseTest, LockHeldByAnotherProcessFailsAfterTheBusyTimeout)
{
    {
        auto db = openLumora(path);
        awaitTask(db->execute(QStringLiteral("INSERT INTO blacklist_words VALUES ('kept', 1)")));
        awaitTask(db->close());
    }
    const QString before = dumpDatabase(path);
    QProcess holder;
    // The lock has to belong to another process, and the child prints "locked" once it holds it.
    // Reading that line first makes sure the open below meets the lock.
    holder.start(storageChildPath(), {QStringLiteral("lock"), path});
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));

    expectOpenFails(path, QStringLiteral("SqliteException(5): database is locked"));

    // The child holds the lock until its input closes, so this ends it. Waiting for its exit makes
    // sure the lock is gone before the dump.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(20000));
    EXPECT_EQ(dumpDatabase(path), before);
    awaitTask(openLumora(path)->close()); // fine once the lock is gone
}

TEST_F(LumoraDatabaseTest, TheFolderAndEveryFileAreTheUsersAloneUnderTheUsualUmask)
{
    // This umask alone would give 0755 for a new folder and 0644 for a new file, so the stricter
    // modes below must come from the open itself.
    const ScopedUmask umask(022);
    const QString data = folder.file(QStringLiteral("data"));
    const QString fresh = QDir(data).filePath(QStringLiteral("lumora.sqlite"));
    auto db = openLumora(fresh);
    awaitTask(db->execute(QStringLiteral("INSERT INTO blacklist_words VALUES ('kept', 1)")));
    EXPECT_EQ(fileModeOf(data), 0700);
    // Checked while the database is still open, because SQLite normally removes the WAL and SHM
    // files when the last connection closes.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        SCOPED_TRACE(suffix.toStdString());
        EXPECT_EQ(fileModeOf(fresh + suffix), 0600);
    }
    awaitTask(db->close());

    // What an earlier version left readable to everyone is tightened.
    ASSERT_TRUE(QFile::setPermissions(data, QFileDevice::Permissions(0x7755)));
    // Qt keeps four hex digits, for owner, current user, group and others, so 0x6644 is mode 0644
    // and the 0x7755 used for the folder is 0755.
    ASSERT_TRUE(QFile::setPermissions(fresh, QFileDevice::Permissions(0x6644)));
    awaitTask(openLumora(fresh)->close());
    EXPECT_EQ(fileModeOf(data), 0700);
    EXPECT_EQ(fileModeOf(fresh), 0600);
}

TEST(LumoraDatabaseDefault, OpensLumoraSqliteInTheApplicationDataFolder)
{
    ScratchFolder home;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // Set before the open, because Qt derives the data folder from this variable on each request.
    // Without it the test would work on the real user's data.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    auto db = awaitTask(LumoraDatabase::openDefault(quickOptions()));
    // Worked out while the variable still points at the scratch folder, by the same rule the
    // application has to follow.
    const QString expected = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                                 .filePath(QStringLiteral("lumora.sqlite"));
    EXPECT_EQ(db->path(), expected);
    // Confirms that the redirection took hold, since expected would match as well if both paths
    // led to the real data folder.
    EXPECT_TRUE(db->path().startsWith(home.path()));
    awaitTask(db->close());
    EXPECT_TRUE(QFile::exists(expected));
    // A variable that was unset before comes back empty, which Qt treats the same way.
    qputenv("XDG_DATA_HOME", previous);
}

} // namespace
