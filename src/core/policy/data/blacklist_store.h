#pragma once

#include <QCoroTask>
#include <QStringList>

class Clock;
class LumoraDatabase;

// The lasting copy of the blacklist: the table blacklist_words, one row per
// normalized entry (callers normalize with BlacklistRule::normalize).
// Failures reach the caller.
class BlacklistStore {
public:
    BlacklistStore(LumoraDatabase &database, Clock &clock);

    // The entries, alphabetically, ignoring ASCII case.
    QCoro::Task<QStringList> read();
    // Adds the entry; an entry already stored only gets a new update time.
    QCoro::Task<void> add(QString word);
    QCoro::Task<void> remove(QString word);
    // Removes the old entry and adds the new one, both or neither.
    QCoro::Task<void> replace(QString oldWord, QString newWord);

private:
    LumoraDatabase &_database;
    Clock &_clock;
};
