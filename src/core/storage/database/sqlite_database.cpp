/*
 * Starts the worker threads of a database, sends statements to them and shuts them down in a fixed
 * order. Opening awaits the write connection, then the checkpointer's hook on it, then the readers
 * one by one, and marks the database open at the very end. From then on a read goes to the reader
 * with the least load and a write to the single writer, each packed as a job that owns its SQL and
 * parameters. Closing exists in an awaiting and a blocking form, both of which end the readers
 * first and the writer last.
 */
#include "core/storage/database/sqlite_database.h"

namespace {

// The connection is destroyed on the worker's own thread. Resetting an empty pointer does nothing,
// so the job also suits a worker whose connection was not opened or is already closed.
SqliteWorker::Job closeConnection()
{
    return [](std::unique_ptr<SqliteConnection> &connection) { connection.reset(); };
}

// The job creates the connection on the worker's thread. If the constructor throws, the worker's
// pointer keeps its old value.
SqliteJobAwaiter<void> openConnection(SqliteWorker *worker, QObject *context, QString path,
                                      SqliteConnection::Mode mode, SqliteOptions options)
{
    return SqliteJobAwaiter<void>(worker, context,
                                  [path = std::move(path), mode, options = std::move(options)](
                                      std::unique_ptr<SqliteConnection> &connection) {
                                      connection = std::make_unique<SqliteConnection>(path, mode, options);
                                  });
}

} // namespace

SqliteDatabase::SqliteDatabase(QString path, SqliteOptions options)
    : _path(std::move(path)), _options(std::move(options)), _resumeContext(std::make_unique<QObject>())
{
}

SqliteDatabase::~SqliteDatabase() { shutDownNow(); }

QCoro::Task<std::unique_ptr<SqliteDatabase>> SqliteDatabase::open(QString path, SqliteOptions options)
{
    std::unique_ptr<SqliteDatabase> database(new SqliteDatabase(path, options));
    QObject *context = database->_resumeContext.get();

    database->_checkpointer = std::make_unique<SqliteCheckpointer>(path, options);
    SqliteCheckpointer *checkpointer = database->_checkpointer.get();
    database->_writer = std::make_unique<SqliteWorker>("lumora-sql-w", [checkpointer] { checkpointer->writerIdle(); });
    // There is at least one reader, so leastBusyReader() has something to return once the database
    // is open. A count of 5 gives the names lumora-sql-r0 to lumora-sql-r4.
    for (int i = 0; i < std::max(1, options.readConnectionCount); ++i)
        database->_readers.push_back(std::make_unique<SqliteWorker>("lumora-sql-r" + QByteArray::number(i)));

    // C++ does not allow co_await inside a catch handler, so the exception is kept here and thrown
    // again after the awaited shutdown.
    std::exception_ptr failure;
    try {
        // The write connection first: it creates the file and turns on the
        // write-ahead log that the read-only connections rely on.
        auto writer = openConnection(database->_writer.get(), context, path, SqliteConnection::Mode::readWrite,
                                     options);
        co_await writer;
        SqliteJobAwaiter<void> attaching(database->_writer.get(), context,
                                         SqliteJobAwaiter<void>::onConnection([checkpointer](SqliteConnection &connection) {
                                             checkpointer->attach(connection.handle());
                                         }));
        co_await attaching;
        for (const auto &reader : database->_readers) {
            auto opening = openConnection(reader.get(), context, path, SqliteConnection::Mode::readOnly, options);
            co_await opening;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await database->shutDown();
        std::rethrow_exception(failure);
    }
    // Until this point onWriter() and onReader() hand out no worker, which is why the steps above
    // address the workers directly.
    database->_open = true;
    co_return database;
}

// Loads of 2, 1, 1 give the second reader, as a tie goes to the earlier one. A load of 0 cannot be
// beaten and ends the search.
SqliteWorker *SqliteDatabase::leastBusyReader() const
{
    SqliteWorker *best = nullptr;
    int bestLoad = 0;
    for (const auto &reader : _readers) {
        const int load = reader->load();
        if (!best || load < bestLoad) {
            best = reader.get();
            bestLoad = load;
            if (load == 0)
                break;
        }
    }
    return best;
}

// A plain function, not a coroutine: the reader is chosen and the open state checked at the moment
// of the call, even if the task is awaited later.
QCoro::Task<SqliteRows> SqliteDatabase::select(QString sql, SqliteParams params)
{
    return awaitJob(onReader<SqliteRows>(
        [sql = std::move(sql), params = std::move(params)](SqliteConnection &connection) {
            return connection.select(sql, params);
        }));
}

QCoro::Task<SqliteExecResult> SqliteDatabase::execute(QString sql, SqliteParams params)
{
    return awaitJob(onWriter<SqliteExecResult>(
        [sql = std::move(sql), params = std::move(params)](SqliteConnection &connection) {
            return connection.execute(sql, params);
        }));
}

QCoro::Task<void> SqliteDatabase::close()
{
    if (!_open)
        co_return;
    // Cleared before the first suspension, so new calls are refused while the queued ones finish.
    // A second close() returns at once, even if the first is still waiting.
    _open = false;
    co_await shutDown();
}

QCoro::Task<void> SqliteDatabase::shutDown()
{
    _open = false;
    // Each close job runs after the statements already queued on its worker.
    // The read connections close first, so that closing the write connection,
    // the last one, checkpoints the log into the file and removes it.
    for (const auto &reader : _readers) {
        SqliteJobAwaiter<void> closing(reader.get(), _resumeContext.get(), closeConnection());
        co_await closing;
    }
    // The checkpointer holds a connection of its own, so it has to stop before the writer closes;
    // otherwise the writer's would not be the last one.
    if (_checkpointer)
        _checkpointer->stop();
    if (_writer) {
        SqliteJobAwaiter<void> closing(_writer.get(), _resumeContext.get(), closeConnection());
        co_await closing;
    }
    // The connections are closed by now, so this merely ends the threads; the close jobs it posts
    // find empty pointers.
    shutDownNow();
}

// Blocks the calling thread and keeps the order of shutDown(). After close() it runs again from
// the destructor, so posting to and stopping a worker that has ended must stay harmless. The null
// checks cover an open() that failed before these objects existed.
void SqliteDatabase::shutDownNow()
{
    _open = false;
    for (const auto &reader : _readers) {
        reader->post(closeConnection());
        reader->stop();
    }
    if (_checkpointer)
        _checkpointer->stop();
    if (_writer) {
        _writer->post(closeConnection());
        _writer->stop();
    }
}
