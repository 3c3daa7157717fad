/*
 * Keeps the blacklist words in one table, passing the values as bound parameters. Words are stored
 * exactly as given, so two spellings of one entry stay a single row only if the caller has
 * normalized them.
 */
#include "core/policy/data/blacklist_store.h"

#include "core/common/clock.h"
#include "core/storage/database/lumora_database.h"

namespace {

// The conflict clause relies on a uniqueness constraint on word.
const QString addSql = QStringLiteral("INSERT INTO blacklist_words (word, updated_at_us) VALUES (?, ?) "
                                      "ON CONFLICT(word) DO UPDATE SET updated_at_us = excluded.updated_at_us");
const QString removeSql = QStringLiteral("DELETE FROM blacklist_words WHERE word = ?");

} // namespace

BlacklistStore::BlacklistStore(LumoraDatabase &database, Clock &clock) : _database(database), _clock(clock) {}

QCoro::Task<QStringList> BlacklistStore::read()
{
    return _database.readTransaction([](SqliteConnection &connection) {
        QStringList words;
        for (const SqliteRow &row :
             connection.select(QStringLiteral("SELECT word FROM blacklist_words ORDER BY word COLLATE NOCASE ASC")))
            words.append(row.text(u"word"));
        return words;
    });
}

QCoro::Task<void> BlacklistStore::add(QString word)
{
    return discardExecResult(_database.execute(addSql, {std::move(word), _clock.now().micros()}));
}

QCoro::Task<void> BlacklistStore::remove(QString word)
{
    return discardExecResult(_database.execute(removeSql, {std::move(word)}));
}

QCoro::Task<void> BlacklistStore::replace(QString oldWord, QString newWord)
{
    // The update time is read when replace() is called, not when the transaction runs.
    return _database.writeTransaction(
        [oldWord = std::move(oldWord), newWord = std::move(newWord), now = _clock.now().micros()](
            SqliteTransaction &transaction) {
            // The delete must come first: with equal old and new words this order leaves one row,
            // the reverse would leave none.
            transaction.execute(removeSql, {oldWord});
            transaction.execute(addSql, {newWord, now});
        });
}
