/*
 * Runs SqliteUserOverrideRepository on a real database file and compares what it returns with what
 * raw SQL finds in the table. Some tests go the other way and insert rows by hand, to see how
 * unusual values are read. The last test puts an IdentityResolver on top and follows its queued
 * writes down to the table and back into a second resolver. A statement observer counts the SQL
 * that touches the table, which lets a test prove that none was run.
 */
#include "core/policy/data/sqlite_user_override_repository.h"

#include "core/policy/application/identity_resolver.h"

#include "../storage/storage_test_support.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace std::chrono_literals;

namespace {

class SqliteUserOverrideRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SqliteOptions options = quickOptions();
        // Must be set before the database is opened, as the options are passed in then. Opening
        // may itself run statements that name the table, so a test compares the counter with an
        // earlier reading and not with zero.
        options.statementObserver = [this](const QString &sql) {
            std::lock_guard lock(_mutex);
            if (sql.contains(QLatin1String("user_overrides")))
                ++statementsOnTheTable;
        };
        database = openLumora(folder.file(), options);
        repository = std::make_unique<SqliteUserOverrideRepository>(*database, clock);
    }
    // The observer uses the mutex and the counter, which are declared after the database and so
    // destroyed before it. Closing is awaited here, while both still exist.
    void TearDown() override { awaitTask(database->close()); }

    ScratchFolder folder;
    VirtualClock clock;
    std::unique_ptr<LumoraDatabase> database;
    std::unique_ptr<SqliteUserOverrideRepository> repository;
    std::atomic<int> statementsOnTheTable = 0;

private:
    std::mutex _mutex;
};

TEST_F(SqliteUserOverrideRepositoryTest, OverridesReadBackLeastRecentlyWrittenFirst)
{
    awaitTask(repository->upsert(UserOverride(StreamPlatform::twitch, QStringLiteral("t"), QStringLiteral("Tee"), true,
                                              false, std::nullopt, QStringLiteral("voice-1"))));
    // Each write gets its own time; with equal times the order by last write would not be
    // determined.
    clock.advance(1s);
    awaitTask(repository->upsert(UserOverride(StreamPlatform::kick, QStringLiteral("k"))));
    clock.advance(1s);
    // Rewriting the first moves it last and replaces every preference.
    awaitTask(repository->upsert(UserOverride(StreamPlatform::twitch, QStringLiteral("t"), std::nullopt, std::nullopt,
                                              true, false)));
    const QList<UserOverride> all = awaitTask(repository->all());
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.at(0).key(), QStringLiteral("kick:k"));
    // "t" was written at 0 s and again at 2 s, "k" at 1 s, so "t" now comes last. Its old name,
    // speech flag and voice are gone because the new override left them unset.
    const UserOverride &t = all.at(1);
    EXPECT_FALSE(t.customName().has_value());
    EXPECT_FALSE(t.ttsEnabled().has_value());
    EXPECT_EQ(t.widgetMessagesEnabled(), true);
    EXPECT_EQ(t.musicRequestsEnabled(), false);
    EXPECT_FALSE(t.voiceOverride().has_value());
    // The newest stamp equals the injected clock's time in microseconds, so the repository does
    // not use the system clock.
    EXPECT_EQ(rawSelect(folder.file(), QStringLiteral("SELECT max(updated_at_us) AS t FROM user_overrides"))
                  .first()
                  .integer(u"t"),
              clock.now().micros());
}

TEST_F(SqliteUserOverrideRepositoryTest, StoredFlagsAndPlatformsAreReadLeniently)
{
    // Written by raw SQL because a UserOverride cannot hold a flag of 5 or a platform outside the
    // enumeration.
    rawExecute(folder.file(),
               QStringLiteral("INSERT INTO user_overrides VALUES ('twitch', 'a', NULL, 5, 0, NULL, 1, NULL);"
                              "INSERT INTO user_overrides VALUES ('myspace', 'b', 'B', 1, 1, NULL, 2, 1);"));
    const QList<UserOverride> all = awaitTask(repository->all());
    // The row of the unknown platform is left out, without failing the whole read.
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.at(0).ttsEnabled(), true); // any number but 0
    EXPECT_EQ(all.at(0).widgetMessagesEnabled(), false);
    // NULL stays "no preference" and is not read as false.
    EXPECT_FALSE(all.at(0).musicRequestsEnabled().has_value());
}

TEST_F(SqliteUserOverrideRepositoryTest, RemoveSplitsTheKeyAtItsFirstColon)
{
    // The id itself contains a colon. Split at the first one, "youtube:chan:nel" gives youtube and
    // "chan:nel"; a split at the last would look for another row.
    awaitTask(repository->upsert(UserOverride(StreamPlatform::youtube, QStringLiteral("chan:nel"))));
    awaitTask(repository->upsert(UserOverride(StreamPlatform::youtube, QStringLiteral("other"))));
    const int before = statementsOnTheTable;
    // In turn: no platform, no id, no colon. Each is ignored without an exception.
    for (const QString &unusable : {QStringLiteral(":other"), QStringLiteral("youtube:"), QStringLiteral("youtube")})
        awaitTask(repository->remove(unusable));
    EXPECT_EQ(statementsOnTheTable, before); // no SQL at all
    awaitTask(repository->remove(QStringLiteral("youtube:chan:nel")));
    const QList<UserOverride> all = awaitTask(repository->all());
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.at(0).platformUserId(), QStringLiteral("other"));
}

TEST_F(SqliteUserOverrideRepositoryTest, ResolverWritesReachTheTableInOrder)
{
    // Holds a reference to the repository, so it must not outlive it.
    IdentityResolver resolver({}, *repository);
    awaitTask(resolver.initialize());
    resolver.upsertOverride(UserOverride(StreamPlatform::tiktok, QStringLiteral("z"), QStringLiteral("Zed")));
    awaitTask(resolver.flush());
    EXPECT_EQ(rawSelect(folder.file(), QStringLiteral("SELECT custom_name FROM user_overrides"))
                  .first()
                  .text(u"custom_name"),
              QStringLiteral("Zed"));
    resolver.upsertOverride(UserOverride(StreamPlatform::tiktok, QStringLiteral("z"), QStringLiteral("Zee")));
    // Queued right behind the upsert of the same key. Were the two written in the other order, the
    // row would still be there after dispose().
    resolver.removeOverride(QStringLiteral("tiktok:z"));
    awaitTask(resolver.dispose());
    EXPECT_TRUE(rawSelect(folder.file(), QStringLiteral("SELECT * FROM user_overrides")).isEmpty());

    // A second resolver starts with empty memory, so what it shows can only come from the table.
    IdentityResolver reloaded({}, *repository);
    awaitTask(reloaded.initialize());
    EXPECT_TRUE(reloaded.overrides().isEmpty());
}

} // namespace
