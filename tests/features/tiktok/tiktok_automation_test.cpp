// Auto-connect when another platform goes live, its preference file, and the
// stored test target.

#include "features/tiktok/data/tiktok_automation_settings_store.h"
#include "features/tiktok/data/tiktok_test_target_store.h"
#include "features/tiktok/domain/tiktok_automation.h"

#include "core/storage/database/lumora_database.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Status = PlatformConnectionStatus;

namespace {

// Checks three separate parts of the TikTok automation: the decision to connect, the preference
// file and the stored test target. The decision is a pure function of the connection lists before
// and after a change plus a context, so it is tested as a table built with this helper. The two
// stores run against real storage in a temporary directory, a JSON file and an SQLite database,
// and are read back both through the store and directly, so that the stored form is checked as
// well.
PlatformConnection conn(StreamPlatform platform, Status status, std::optional<QString> live = std::nullopt)
{
    return PlatformConnection(platform, status, std::nullopt, 0, false, std::move(live));
}

// One row of the decision table; the name also becomes part of the test's name, so it must stay
// unique once its punctuation is replaced.
struct AutoConnectCase {
    const char *name;
    QList<PlatformConnection> previous;
    QList<PlatformConnection> current;
    TikTokAutoConnectContext context;
    bool connects;
};

// Fields not named here keep their defaults, and those must not block connecting, since the
// positive rows use this context.
constexpr TikTokAutoConnectContext allowed{.settingOn = true, .linkedAndAuthorized = true};

const PlatformConnection tiktokReady = conn(StreamPlatform::tiktok, Status::ready);
const PlatformConnection youtubeLive = conn(StreamPlatform::youtube, Status::connected, QStringLiteral("abc"));
const PlatformConnection twitchLive = conn(StreamPlatform::twitch, Status::connected, QStringLiteral("t1"));

class TikTokAutoConnectPolicyTest : public ::testing::TestWithParam<AutoConnectCase> {};

TEST_P(TikTokAutoConnectPolicyTest, DecidesFromTheTwoConnectionLists)
{
    const AutoConnectCase &row = GetParam();
    EXPECT_EQ(TikTokAutoConnectPolicy::shouldConnect(row.previous, row.current, row.context), row.connects);
}

// A platform absent from the previous list counts as not live before, as the row "youtube absent
// before" shows. The later rows with an empty previous list would therefore connect, were it not
// for the one condition each of them changes. A reconnect that ends with the live id abc it
// already had is not a new start, whereas connecting followed by connected with abc is.
INSTANTIATE_TEST_SUITE_P(
    Table, TikTokAutoConnectPolicyTest,
    ::testing::Values(
        AutoConnectCase{"youtube goes live", {conn(StreamPlatform::youtube, Status::connecting), tiktokReady},
                        {youtubeLive, tiktokReady}, allowed, true},
        AutoConnectCase{"blank live session id",
                        {conn(StreamPlatform::youtube, Status::connecting), tiktokReady},
                        {conn(StreamPlatform::youtube, Status::connected, QStringLiteral("  ")), tiktokReady}, allowed,
                        false},
        AutoConnectCase{"a finished reconnect is no go-live edge",
                        {conn(StreamPlatform::youtube, Status::reconnecting, QStringLiteral("abc")), tiktokReady},
                        {youtubeLive, tiktokReady}, allowed, false},
        AutoConnectCase{"already connected before", {youtubeLive, tiktokReady}, {youtubeLive, tiktokReady}, allowed, false},
        AutoConnectCase{"youtube absent before", {tiktokReady}, {youtubeLive, tiktokReady}, allowed, true},
        AutoConnectCase{"twitch goes live after an error", {conn(StreamPlatform::twitch, Status::error), tiktokReady},
                        {twitchLive, tiktokReady}, allowed, true},
        AutoConnectCase{"kick alone does not count", {conn(StreamPlatform::kick, Status::ready), tiktokReady},
                        {conn(StreamPlatform::kick, Status::connected, QStringLiteral("k")), tiktokReady}, allowed, false},
        AutoConnectCase{"tiktok offering a retry", {}, {youtubeLive, conn(StreamPlatform::tiktok, Status::retryAvailable)},
                        allowed, false},
        AutoConnectCase{"tiktok in error", {}, {youtubeLive, conn(StreamPlatform::tiktok, Status::error)}, allowed, false},
        AutoConnectCase{"tiktok already connecting", {}, {youtubeLive, conn(StreamPlatform::tiktok, Status::connecting)},
                        allowed, false},
        AutoConnectCase{"no tiktok connection", {}, {youtubeLive}, allowed, false},
        AutoConnectCase{"setting off", {}, {youtubeLive, tiktokReady}, {.linkedAndAuthorized = true}, false},
        AutoConnectCase{"needs reauthorization", {}, {youtubeLive, tiktokReady}, {.settingOn = true}, false},
        AutoConnectCase{"an action is running", {}, {youtubeLive, tiktokReady},
                        {.settingOn = true, .linkedAndAuthorized = true, .actionRunning = true}, false},
        AutoConnectCase{"a test target is set", {}, {youtubeLive, tiktokReady},
                        {.settingOn = true, .linkedAndAuthorized = true, .testTargetSet = true}, false}),
    [](const ::testing::TestParamInfo<AutoConnectCase> &row) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "youtube goes
        // live" becomes youtube_goes_live.
        std::string name = row.param.name;
        for (char &c : name) {
            // The cast is needed because isalnum is undefined for negative char values.
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

// ---------------------------------------------------------------------------

class TikTokAutomationSettingsStoreTest : public ::testing::Test {
protected:
    // Replaces the file's whole content, bypassing the store. The directory must exist already, so
    // a store write has to come first. The file is closed on return, which flushes the bytes
    // before the store reads them.
    void writeRaw(const QByteArray &bytes)
    {
        QFile file(store.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readRaw() const
    {
        QFile file(store.filePath());
        // A file that cannot be opened gives empty bytes instead of a failure here.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir directory;
    // The nested directory does not exist yet, so the first write has to create it. The path comes
    // from the temporary directory, which must stay declared above.
    TikTokAutomationSettingsStore store{directory.filePath(QStringLiteral("support/nested"))};
};

TEST_F(TikTokAutomationSettingsStoreTest, AMissingOrOddFileReadsAsOffAndAWriteHoldsExactlyOneKey)
{
    EXPECT_FALSE(awaitTask(store.read()).autoConnectWhenAnotherPlatformGoesLive());
    awaitTask(store.write(TikTokAutomationSettings().copyWith(true)));
    // Comparing the whole object proves that no second key is written.
    EXPECT_EQ(parseJson(readRaw()), (Json{{"autoConnectWhenAnotherPlatformGoesLive", true}}));
    EXPECT_TRUE(awaitTask(store.read()).autoConnectWhenAnotherPlatformGoesLive());
    // No temporary file may be left beside the real one after a write.
    EXPECT_FALSE(QFile::exists(store.filePath() + QStringLiteral(".tmp")));

    // The text "true", an array, a bare number and broken JSON all read as off; only a real
    // boolean in an object turns the setting on.
    for (const QByteArray &odd : {QByteArray(R"({"autoConnectWhenAnotherPlatformGoesLive":"true"})"),
                                  QByteArray("[true]"), QByteArray("42"), QByteArray("{not json")}) {
        writeRaw(odd);
        EXPECT_FALSE(awaitTask(store.read()).autoConnectWhenAnotherPlatformGoesLive()) << odd.constData();
    }
    // The file still holds the broken JSON from the loop's last round, and a write must replace it
    // regardless.
    awaitTask(store.write(TikTokAutomationSettings(true)));
    EXPECT_TRUE(awaitTask(store.read()).autoConnectWhenAnotherPlatformGoesLive());
}

TEST_F(TikTokAutomationSettingsStoreTest, AWriteThatCannotReplaceTheFileFailsAndLosesNothing)
{
    // This write matters for the next step too: it puts a regular file at the path the second
    // store then uses as its directory.
    awaitTask(store.write(TikTokAutomationSettings(true)));
    // A directory standing where the file's directory should be: nothing can be written.
    TikTokAutomationSettingsStore blocked(store.filePath());
    EXPECT_THROW(awaitTask(blocked.write(TikTokAutomationSettings(false))), StateError);
    // Reading from the unusable place falls back to off, although writing there throws.
    EXPECT_FALSE(awaitTask(blocked.read()).autoConnectWhenAnotherPlatformGoesLive());
    EXPECT_TRUE(awaitTask(store.read()).autoConnectWhenAnotherPlatformGoesLive());
}

// ---------------------------------------------------------------------------

class TikTokTestTargetStoreTest : public ::testing::Test {
protected:
    // The directory and clock members exist before this body runs, so the database can be opened
    // in the one and the store given the other.
    TikTokTestTargetStoreTest()
    {
        database = awaitTask(LumoraDatabase::openAt(directory.filePath(QStringLiteral("lumora.sqlite"))));
        store = std::make_unique<TikTokTestTargetStore>(*database, clock);
    }
    ~TikTokTestTargetStoreTest() override
    {
        // The store was built on the database, so it goes first; the database is then closed while
        // its object and its directory still exist.
        store.reset();
        awaitTask(database->close());
    }
    // Counts the whole table without a filter, so a stray row under another key would show up too.
    qint64 rows()
    {
        return awaitTask(database->select(QStringLiteral("SELECT COUNT(*) FROM connector_preferences"))).first().at(0).integerValue();
    }

    QTemporaryDir directory;
    VirtualClock clock;
    std::unique_ptr<LumoraDatabase> database;
    std::unique_ptr<TikTokTestTargetStore> store;
};

TEST_F(TikTokTestTargetStoreTest, StoresTheNormalizedUsernameInOneRow)
{
    EXPECT_FALSE(awaitTask(store->read()).has_value());
    // The spaces and both leading @ signs are removed before storing.
    awaitTask(store->write(QStringLiteral(" @@tester ")));
    EXPECT_EQ(awaitTask(store->read()), QStringLiteral("tester"));
    awaitTask(store->write(QStringLiteral("other")));
    // The second write replaced the first value instead of adding a row.
    EXPECT_EQ(rows(), 1);
    const SqliteRows stored = awaitTask(database->select(QStringLiteral(
        "SELECT platform, preference_key, preference_value, updated_at_us FROM connector_preferences")));
    EXPECT_EQ(stored.first().text(u"platform"), QStringLiteral("tiktok"));
    EXPECT_EQ(stored.first().text(u"preference_key"), QStringLiteral("test_target_username"));
    EXPECT_EQ(stored.first().text(u"preference_value"), QStringLiteral("other"));
    // The time is stored in microseconds and compared exactly, which needs a clock that stands
    // still between the write and this check.
    EXPECT_EQ(stored.first().at(3).integerValue(), clock.now().micros());

    // A lone @ leaves nothing after normalizing, and writing nothing removes the row instead of
    // storing an empty name.
    awaitTask(store->write(QStringLiteral("@")));
    EXPECT_EQ(rows(), 0);
    // Clearing when no row is left must finish without an error.
    awaitTask(store->clear());

    // Inserted directly, so the value skips the normalizing done by write(); the read has to turn
    // " @tester " into tester itself.
    awaitTask(database->execute(QStringLiteral("INSERT INTO connector_preferences VALUES ('tiktok', "
                                               "'test_target_username', ' @tester ', 1)")));
    EXPECT_EQ(awaitTask(store->read()), QStringLiteral("tester"));
}

} // namespace
