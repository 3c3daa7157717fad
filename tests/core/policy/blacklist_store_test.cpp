/*
 * Exercises BlacklistStore against a real database file in a scratch folder. Words go in through
 * the store's awaited tasks, while time stamps are read and a sabotaging trigger is installed by
 * raw SQL on the same file, so the checks do not lean on the store's own reading. A virtual clock
 * supplies the times, and the database is closed before the fixture's members go.
 */
#include "core/policy/data/blacklist_store.h"

#include "../storage/storage_test_support.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class BlacklistStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = openLumora(folder.file());
        store = std::make_unique<BlacklistStore>(*database, clock);
    }
    void TearDown() override { awaitTask(database->close()); }
    // Needs the word to be stored: first() is taken without checking for an empty result.
    qint64 updatedAt(const QString &word)
    {
        return rawSelect(folder.file(), QStringLiteral("SELECT updated_at_us AS t FROM blacklist_words WHERE word = ?"),
                         {word})
            .first()
            .integer(u"t");
    }

    ScratchFolder folder;
    VirtualClock clock;
    std::unique_ptr<LumoraDatabase> database;
    std::unique_ptr<BlacklistStore> store;
};

TEST_F(BlacklistStoreTest, ReadsAlphabeticallyAndReAddingOnlyTouchesTheTime)
{
    // Added out of order, so the sorted result below cannot come from insertion order.
    for (const QString &word : {QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("gamma*")})
        awaitTask(store->add(word));
    const qint64 first = updatedAt(QStringLiteral("beta"));
    clock.advance(10s);
    awaitTask(store->add(QStringLiteral("beta")));
    // The column counts microseconds: 10 s on the clock is 10,000,000.
    EXPECT_EQ(updatedAt(QStringLiteral("beta")), first + 10'000'000);
    EXPECT_EQ(awaitTask(store->read()),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma*")}));
    awaitTask(store->remove(QStringLiteral("beta")));
    EXPECT_EQ(awaitTask(store->read()), (QStringList{QStringLiteral("Alpha"), QStringLiteral("gamma*")}));
}

TEST_F(BlacklistStoreTest, ReplaceIsAllOrNothing)
{
    awaitTask(store->add(QStringLiteral("old")));
    awaitTask(store->replace(QStringLiteral("old"), QStringLiteral("new")));
    EXPECT_EQ(awaitTask(store->read()), QStringList{QStringLiteral("new")});

    rawExecute(folder.file(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON blacklist_words "
                                             "WHEN NEW.word = 'boom' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The insert of "boom" is aborted, so "new" survives only if its removal is undone together
    // with the failed insert.
    EXPECT_THROW(awaitTask(store->replace(QStringLiteral("new"), QStringLiteral("boom"))), SqliteException);
    EXPECT_EQ(awaitTask(store->read()), QStringList{QStringLiteral("new")});
}

} // namespace
