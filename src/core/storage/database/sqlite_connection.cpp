/*
 * Runs SQL text on one SQLite connection and turns the results into Qt values. A call first
 * obtains a prepared statement, either from a cache keyed by the text or from a table indexed by
 * statement handle. A shared run routine then binds the parameters, tells the observer, steps the
 * statement to its end and leaves it reset for the next call. Scripts go around both stores and
 * prepare each statement just before it runs. Errors leave as exceptions built from the
 * connection's last error, so they must be read before another SQLite call replaces it.
 */
#include "core/storage/database/sqlite_connection.h"

#include "core/common/lumora_exception.h"
#include "core/common/well_formed_unicode.h"
#include "core/storage/database/sqlite_exception.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

// Resets a statement and drops its bindings when a run ends, however it ends,
// so a cached statement never holds a read transaction open.
class StatementRun {
public:
    explicit StatementRun(sqlite3_stmt *stmt) : _stmt(stmt) {}
    // The result of the reset is ignored because it merely repeats the error of the last step,
    // which the run has already reported. A reset alone keeps the bindings, and these may point
    // into buffers of the caller that are about to be freed, so they are cleared as well.
    ~StatementRun()
    {
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
    }
    StatementRun(const StatementRun &) = delete;
    StatementRun &operator=(const StatementRun &) = delete;

private:
    sqlite3_stmt *_stmt;
};

// Answers false at the first character that is neither blank nor semicolon, so a trailing comment
// also gives false. prepareCached() then lets SQLite parse the rest, while preparedByHandle()
// refuses the text outright. For "SELECT 1; \n" the tail is " \n" and the answer is true; a null
// or empty tail gives true too.
bool onlyTrailingNoise(const char *tail)
{
    // sqlite3_prepare stops after the first statement; what follows must be
    // blanks, semicolons or comments (prepare of such text yields no statement).
    while (tail && *tail) {
        const unsigned char c = static_cast<unsigned char>(*tail);
        if (c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f')
            ++tail;
        else
            return false;
    }
    return true;
}

QString columnName(sqlite3_stmt *stmt, int index)
{
    return QString::fromUtf8(sqlite3_column_name(stmt, index));
}

// Goes by the type of the stored value, not the declared type of the column, so one column can
// yield different types from row to row. Text and blobs are copied, because SQLite's pointers are
// good only until the next step or reset.
SqliteValue columnValue(sqlite3_stmt *stmt, int index)
{
    switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_INTEGER:
        return SqliteValue(static_cast<std::int64_t>(sqlite3_column_int64(stmt, index)));
    case SQLITE_FLOAT:
        return SqliteValue(sqlite3_column_double(stmt, index));
    case SQLITE_TEXT: {
        // The text is fetched before its length: this call may convert the value to UTF-8, and the
        // byte count must be that of the converted form. Passing the length also keeps text with
        // an embedded zero character whole.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, index));
        return SqliteValue(QString::fromUtf8(text, sqlite3_column_bytes(stmt, index)));
    }
    case SQLITE_BLOB: {
        // SQLite returns a null pointer for a blob of zero length; together with the size 0 this
        // gives an empty array.
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, index));
        return SqliteValue(QByteArray(data, sqlite3_column_bytes(stmt, index)));
    }
    // SQL NULL ends up here and becomes a default-constructed value.
    default:
        return SqliteValue();
    }
}

} // namespace

SqliteStatement::SqliteStatement(QString sql) : _sql(std::move(sql))
{
    // One counter for the whole process, so a handle names the same statement on each connection.
    // It is atomic because statements may be constructed on several threads. Handles start at 0
    // and serve as vector indexes, so creating statements over and over would make the table of a
    // connection that runs them grow.
    static std::atomic<int> next{0};
    _handle = next++;
}

// The cache holds at least one entry: with a size of 0, prepareCached() would look for a statement
// to evict in an empty cache. The observer is set before the body runs, so it also sees the
// settings made by configure().
SqliteConnection::SqliteConnection(const QString &path, Mode mode, const SqliteOptions &options)
    : _mode(mode), _cacheSize(std::max(1, options.statementCacheSize)), _observer(options.statementObserver)
{
    // NOMUTEX leaves out SQLite's lock on the connection, which is why two threads must not use it
    // at the same time. EXRESCODE makes calls return extended result codes from the start.
    const int flags = (mode == Mode::readWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY)
                      | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the detailed message and has
        // to be closed. Without one, as when memory runs out, the result code is all there is to
        // report.
        const QString message = _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = _db ? sqlite3_extended_errcode(_db) : rc;
        closeHandle();
        throw SqliteException(code, message + QStringLiteral(" (") + path + QLatin1Char(')'));
    }
    try {
        configure(options);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the handle and
        // the statements cached by the settings are released here.
        closeHandle();
        throw;
    }
}

SqliteConnection::~SqliteConnection() { closeHandle(); }

// Statements go before the connection: sqlite3_close_v2() would otherwise keep the connection, and
// with it the file, open until the last of them is finalized. Empty slots in the handle table are
// null, which sqlite3_finalize() accepts. A second call finds nothing left to do.
void SqliteConnection::closeHandle()
{
    for (const CachedStatement &entry : std::as_const(_cache))
        sqlite3_finalize(entry.stmt);
    _cache.clear();
    for (sqlite3_stmt *stmt : _byHandle)
        sqlite3_finalize(stmt);
    _byHandle.clear();
    if (_db) {
        sqlite3_close_v2(_db);
        _db = nullptr;
    }
}

void SqliteConnection::configure(const SqliteOptions &options)
{
    // The file is outside input: a tampered one must not reach native code
    // or corrupt itself through this connection. Defensive mode refuses
    // writes to the schema and to raw pages; an untrusted schema may not call
    // functions or virtual tables with side effects from its views, triggers
    // and defaults; fts3_tokenizer() may not swap in a tokenizer pointer.
    const auto setFlag = [this](int option, int value) {
        if (sqlite3_db_config(_db, option, value, nullptr) != SQLITE_OK)
            throw SqliteException(sqlite3_extended_errcode(_db), QString::fromUtf8(sqlite3_errmsg(_db)));
    };
    setFlag(SQLITE_DBCONFIG_DEFENSIVE, 1);
    setFlag(SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0);
    setFlag(SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0);
    const int attempts = std::max(1, options.settingAttempts);
    // Comes first so that the settings after it already wait for a lock instead of failing at
    // once.
    runSetting(QStringLiteral("PRAGMA busy_timeout = %1").arg(options.busyTimeoutMs), attempts);
    if (_mode == Mode::readWrite) {
        QString journalMode;
        runSetting(QStringLiteral("PRAGMA journal_mode = WAL"), attempts, &journalMode);
        // The pragma answers with the mode in force; it does not fail when the
        // switch is impossible (no room for the -wal and -shm files next to the
        // database), and everything later relies on the write-ahead log.
        if (journalMode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
            // A database in memory is refused here as well: it answers "memory" instead of "wal".
            throw SqliteException(SQLITE_CANTOPEN,
                                  QStringLiteral("Cannot use write-ahead logging for this database (journal mode "
                                                 "stays \"%1\"); is its folder writable?")
                                      .arg(journalMode));
        }
        // The limit is in bytes, 6 × 1024 × 1024 = 6 MiB: a log file that has grown beyond it is
        // cut back to this size when SQLite starts the log over.
        runSetting(QStringLiteral("PRAGMA journal_size_limit = 6291456"), attempts);
    }
    runSetting(QStringLiteral("PRAGMA synchronous = NORMAL"), attempts);
}

// Retries at once, without a pause of its own; any waiting is done by the busy timeout inside
// SQLite. With attempts = 3, a busy error on the first and second try is swallowed and one on the
// third is thrown. Errors other than busy are thrown on the first try. firstValue stays untouched
// unless the first column of the first row is text.
void SqliteConnection::runSetting(const QString &sql, int attempts, QString *firstValue)
{
    for (int attempt = 1;; ++attempt) {
        try {
            const SqliteRows rows = select(sql);
            if (firstValue && !rows.isEmpty() && rows.first().columnCount() > 0 && rows.first().at(0).isText())
                *firstValue = rows.first().at(0).textValue();
            return;
        } catch (const SqliteException &error) {
            if (!error.isBusy() || attempt >= attempts)
                throw;
        }
    }
}

void SqliteConnection::observe(const QString &sql) const
{
    if (_observer)
        _observer(sql);
}

void SqliteConnection::fail(const QString &sql) const
{
    throw SqliteException(sqlite3_extended_errcode(_db), QString::fromUtf8(sqlite3_errmsg(_db)), sql);
}

// Hands a new statement to the caller, who must store or finalize it. The result is null, without
// an error, when the text holds nothing but blanks or comments, so each caller has to check. The
// persistent flag tells SQLite that the statement will be kept for long, which affects where it
// takes its memory from.
sqlite3_stmt *SqliteConnection::prepare(const char *utf8, int bytes, const QString &sql, bool persistent,
                                        const char **tail)
{
    if (!_db)
        throw StateError(QStringLiteral("The database is closed."));
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(_db, utf8, bytes, persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(sql);
    }
    return stmt;
}

// The key is the exact text: "SELECT 1" and "SELECT 1 " take two entries. A text enters the cache
// after it has passed the checks, so a refused one neither stays nor pushes another out. The
// returned statement still belongs to the cache.
sqlite3_stmt *SqliteConnection::prepareCached(const QString &sql)
{
    ++_useCounter;
    const auto found = _cache.find(sql);
    if (found != _cache.end()) {
        found->lastUse = _useCounter;
        return found->stmt;
    }
    // tail points into this buffer, so it has to live until the check of the trailing text is
    // done.
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    sqlite3_stmt *stmt = prepare(utf8.constData(), static_cast<int>(utf8.size()), sql, true, &tail);
    if (!stmt)
        throw ArgumentError(QStringLiteral("The SQL text holds no statement: ") + sql);
    if (!onlyTrailingNoise(tail)) {
        // A comment or a second statement: let SQLite decide whether it is empty.
        sqlite3_stmt *second = nullptr;
        const char *ignored = nullptr;
        sqlite3_prepare_v2(_db, tail, -1, &second, &ignored);
        const bool anotherStatement = second != nullptr;
        sqlite3_finalize(second);
        if (anotherStatement) {
            sqlite3_finalize(stmt);
            throw ArgumentError(QStringLiteral("Only one SQL statement may run per call: ") + sql);
        }
    }
    // Room is made before the insertion, so the new statement cannot be the one evicted. With a
    // size of 64, the 65th distinct text removes the entry with the lowest lastUse. The scan is
    // linear, but runs only when a new text meets a full cache.
    if (_cache.size() >= _cacheSize) {
        auto oldest = _cache.begin();
        for (auto it = _cache.begin(); it != _cache.end(); ++it) {
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        }
        sqlite3_finalize(oldest->stmt);
        _cache.erase(oldest);
    }
    _cache.insert(sql, CachedStatement{stmt, _useCounter});
    return stmt;
}

sqlite3_stmt *SqliteConnection::preparedByHandle(const SqliteStatement &statement)
{
    const auto handle = static_cast<std::size_t>(statement.handle());
    if (handle < _byHandle.size() && _byHandle[handle])
        return _byHandle[handle];
    const QByteArray utf8 = statement.sql().toUtf8();
    const char *tail = nullptr;
    sqlite3_stmt *stmt = prepare(utf8.constData(), static_cast<int>(utf8.size()), statement.sql(), true, &tail);
    if (!stmt)
        throw ArgumentError(QStringLiteral("The SQL text holds no statement: ") + statement.sql());
    if (!onlyTrailingNoise(tail)) {
        sqlite3_finalize(stmt);
        throw ArgumentError(QStringLiteral("Only one SQL statement may run per call: ") + statement.sql());
    }
    // The table grows to the highest handle used on this connection. Handle 5 on an empty table
    // makes it 6 slots long, and slots 0 to 4 stay null until their own statements first run here.
    if (handle >= _byHandle.size())
        _byHandle.resize(handle + 1, nullptr);
    _byHandle[handle] = stmt;
    return stmt;
}

// Needs a statement that has been reset, since SQLite refuses to bind to one in the middle of a
// run; StatementRun sees to that after each run. Text and blobs are bound by pointer, so keepAlive
// must hold its buffers until the bindings are cleared.
void SqliteConnection::bind(sqlite3_stmt *stmt, const SqliteParams &params, const QString &sql,
                            QList<QByteArray> &keepAlive)
{
    const int expected = sqlite3_bind_parameter_count(stmt);
    // SQLite reads a parameter without a binding as NULL, so a list that is too short would
    // otherwise run and give wrong results. The count is the highest parameter number: a statement
    // that uses ?1 twice takes one value.
    if (expected != params.size()) {
        throw ArgumentError(QStringLiteral("The statement takes %1 parameters, %2 given: %3")
                                .arg(expected)
                                .arg(params.size())
                                .arg(sql));
    }
    for (int i = 0; i < params.size(); ++i) {
        const SqliteValue &value = params.at(i);
        // SQLite numbers parameters from 1, the list from 0.
        const int index = i + 1;
        int rc = SQLITE_OK;
        switch (value.type()) {
        case SqliteValue::Type::null:
            rc = sqlite3_bind_null(stmt, index);
            break;
        case SqliteValue::Type::integer:
            rc = sqlite3_bind_int64(stmt, index, value.integerValue());
            break;
        case SqliteValue::Type::real:
            rc = sqlite3_bind_double(stmt, index, value.realValue());
            break;
        case SqliteValue::Type::text: {
            // Repaired first: an unpaired surrogate would otherwise become
            // invalid UTF-8 (SQLite) or "?" (Qt) in the file.
            keepAlive.append(ensureWellFormedUnicode(value.textValue()).toUtf8());
            const QByteArray &utf8 = keepAlive.constLast();
            rc = sqlite3_bind_text64(stmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                     SQLITE_STATIC, SQLITE_UTF8);
            break;
        }
        case SqliteValue::Type::blob: {
            keepAlive.append(value.blobValue());
            const QByteArray &blob = keepAlive.constLast();
            rc = sqlite3_bind_blob64(stmt, index, blob.constData(), static_cast<sqlite3_uint64>(blob.size()),
                                     SQLITE_STATIC);
            break;
        }
        }
        if (rc != SQLITE_OK)
            fail(sql);
    }
}

SqliteRows SqliteConnection::select(const QString &sql, const SqliteParams &params)
{
    return selectWith(prepareCached(sql), sql, params);
}

SqliteRows SqliteConnection::select(const SqliteStatement &statement, const SqliteParams &params)
{
    return selectWith(preparedByHandle(statement), statement.sql(), params);
}

SqliteExecResult SqliteConnection::execute(const QString &sql, const SqliteParams &params)
{
    return executeWith(prepareCached(sql), sql, params);
}

SqliteExecResult SqliteConnection::execute(const SqliteStatement &statement, const SqliteParams &params)
{
    return executeWith(preparedByHandle(statement), statement.sql(), params);
}

SqliteRows SqliteConnection::selectWith(sqlite3_stmt *stmt, const QString &sql, const SqliteParams &params)
{
    QList<QByteArray> keepAlive; // bound without copying: outlives the run
    keepAlive.reserve(params.size());
    // Declared after keepAlive and thus destroyed before it: the bindings are gone by the time
    // their buffers are freed, also when bind() or a step throws.
    StatementRun run(stmt);
    bind(stmt, params, sql, keepAlive);
    observe(sql);

    SqliteRows rows;
    std::shared_ptr<const SqliteColumns> columns;
    const int columnCount = sqlite3_column_count(stmt);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail(sql);
        // The names are read once, at the first row, and shared by all rows of the result. A query
        // without rows returns an empty list and no column names.
        if (!columns) {
            QStringList names;
            names.reserve(columnCount);
            for (int i = 0; i < columnCount; ++i)
                names.append(columnName(stmt, i));
            columns = std::make_shared<const SqliteColumns>(std::move(names));
        }
        QList<SqliteValue> values;
        values.reserve(columnCount);
        for (int i = 0; i < columnCount; ++i)
            values.append(columnValue(stmt, i));
        rows.append(SqliteRow(columns, std::move(values)));
    }
    return rows;
}

SqliteExecResult SqliteConnection::executeWith(sqlite3_stmt *stmt, const QString &sql, const SqliteParams &params)
{
    QList<QByteArray> keepAlive; // bound without copying: outlives the run
    keepAlive.reserve(params.size());
    StatementRun run(stmt);
    bind(stmt, params, sql, keepAlive);
    observe(sql);
    int rc = SQLITE_ROW;
    // A statement that returns rows has to be stepped to its end as well, or its remaining work
    // might not be done.
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE)
        fail(sql);
    // Both numbers belong to the connection, not to this statement. After a BEGIN, for instance,
    // they still describe the last statement that changed or inserted rows.
    return SqliteExecResult{sqlite3_changes64(_db), sqlite3_last_insert_rowid(_db)};
}

// Opens no transaction: when a row fails, the rows before it stay written unless the caller has
// begun one and rolls it back. From the second row on, the statement comes from the cache.
void SqliteConnection::executeBatch(const QString &sql, const QList<SqliteParams> &rows)
{
    for (const SqliteParams &params : rows)
        execute(sql, params);
}

// Each statement is prepared after the one before it has run, so "CREATE TABLE t(a); INSERT INTO t
// VALUES(1)" works although t does not exist at the start. Statements that ran before a failure
// keep their effect unless a surrounding transaction is rolled back.
void SqliteConnection::executeScript(const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    const char *cursor = utf8.constData();
    const char *const end = cursor + utf8.size();
    while (cursor < end) {
        const char *tail = nullptr;
        sqlite3_stmt *stmt = prepare(cursor, static_cast<int>(end - cursor), sql, false, &tail);
        if (!stmt) // nothing but blanks and comments left
            break;
        // The slice from cursor to tail is the statement just prepared, so the observer and a
        // failed step name it alone. An error in prepare() carries the whole script instead.
        const QString statementText = QString::fromUtf8(cursor, static_cast<qsizetype>(tail - cursor)).trimmed();
        observe(statementText);
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(stmt);
        // Finalizing keeps the error of the failed step on the connection, where fail() reads it.
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            fail(statementText);
        cursor = tail;
    }
}

// Autocommit is off exactly while a transaction is open, whether begin() or a script started it.
bool SqliteConnection::inTransaction() const { return _db && sqlite3_get_autocommit(_db) == 0; }

// IMMEDIATE takes the write lock up front, so a conflict shows at BEGIN and not halfway through
// the body. The plain BEGIN takes its snapshot at the first read. Transactions do not nest: SQLite
// refuses a BEGIN inside another one.
void SqliteConnection::begin()
{
    execute(_mode == Mode::readWrite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

void SqliteConnection::commit() { execute(QStringLiteral("COMMIT")); }

// Runs while the exception of the body or the commit is being handled. An error of the rollback is
// dropped so that the caller gets the first one, which tells the cause.
void SqliteConnection::rollbackQuietly()
{
    // SQLite may already have rolled back by itself (a full disk, an I/O error).
    if (!inTransaction())
        return;
    try {
        execute(QStringLiteral("ROLLBACK"));
    } catch (...) {
    }
}
