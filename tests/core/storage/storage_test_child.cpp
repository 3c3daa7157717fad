// A helper program the storage tests start as a separate process:
//   lock <file>    holds an exclusive write lock on the file until stdin closes
//   open <file>    opens the file as the application does; prints "opened"
//                  or "failed: <error>"
//   insert <file>  stores chat events through the event store as fast as it
//                  can, printing each sequence once its insert has completed,
//                  until it is killed
#include "core/common/lumora_exception.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/storage/database/lumora_database.h"
#include "stored_events.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

int holdLock(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::printf("failed: %s\n", sqlite3_errmsg(db));
        std::fflush(stdout);
        sqlite3_close(db);
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line); // until the test closes our stdin
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

QCoro::Task<QString> tryOpen(QString path)
{
    QString outcome;
    try {
        auto database = co_await LumoraDatabase::openAt(path);
        co_await database->close();
        outcome = QStringLiteral("opened");
    } catch (const std::exception &error) {
        outcome = QStringLiteral("failed: ") + exceptionText(error);
    }
    co_return outcome;
}

int openOnce(const QString &path)
{
    std::printf("%s\n", QCoro::waitFor(tryOpen(path)).toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

QCoro::Task<QString> insertForever(QString path)
{
    try {
        auto database = co_await LumoraDatabase::openAt(path);
        SqliteEventRepository events(*database);
        for (qint64 sequence = 1;; ++sequence) {
            co_await events.append(richChatEvent(sequence));
            std::printf("%lld\n", static_cast<long long>(sequence));
            std::fflush(stdout);
        }
    } catch (const std::exception &error) {
        co_return QStringLiteral("failed: ") + exceptionText(error);
    }
}

int insertUntilKilled(const QString &path)
{
    std::printf("%s\n", QCoro::waitFor(insertForever(path)).toUtf8().constData());
    std::fflush(stdout);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    if (args.at(1) == QLatin1String("lock"))
        return holdLock(args.at(2));
    if (args.at(1) == QLatin1String("open"))
        return openOnce(args.at(2));
    if (args.at(1) == QLatin1String("insert"))
        return insertUntilKilled(args.at(2));
    return 2;
}
