#include "core/common/json_preference_file.h"

#include "core/common/async_write_queue.h"
#include "core/common/checked_file_save.h"
#include "core/common/file_saves.h"
#include "core/common/lumora_exception.h"

#include "support/await_task.h"
#include "support/file_modes.h"
#include "support/full_disk.h"
#include "support/test_file.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

TEST(JsonPreferenceFile, WritesIntoAFolderAndAFileOnlyTheUserCanReadUnderTheUsualUmask)
{
    const ScopedUmask umask(022);
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Lumora Desk"));
    JsonPreferenceFile preferences([folder] { return folder; }, QStringLiteral("theme.json"));
    awaitTask(preferences.write(Json{{"mode", "dark"}}));
    EXPECT_EQ(fileModeOf(folder), 0700);
    EXPECT_EQ(fileModeOf(preferences.path()), 0600);
    ASSERT_TRUE(preferences.readObject());
    EXPECT_EQ(preferences.readObject()->at("mode"), "dark");

    // A file an earlier version left readable to everyone is replaced by a private one.
    ASSERT_TRUE(QFile::setPermissions(preferences.path(), QFileDevice::Permissions(0x6644)));
    awaitTask(preferences.write(Json{{"mode", "light"}}));
    EXPECT_EQ(fileModeOf(preferences.path()), 0600);
    EXPECT_EQ(preferences.readObject()->at("mode"), "light");
}

namespace {

// Everything in the folder but the file itself.
QStringList siblingsOf(const JsonPreferenceFile &preferences)
{
    QStringList names = QFileInfo(preferences.path()).dir().entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QFileInfo(preferences.path()).fileName());
    return names;
}

} // namespace

TEST(JsonPreferenceFile, EveryBrokenVersionIsKeptUnderANameOfItsOwnAndNamedOnce)
{
    struct Row {
        const char *name;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"notJson", "{\"mode\": \"dark\""},
        {"notAnObject", "[\"dark\"]"},
        {"nestedTooDeep", QByteArray(maxJsonNestingDepth + 1, '[') + QByteArray(maxJsonNestingDepth + 1, ']')},
        {"empty", ""},
    };
    QTemporaryDir root;
    JsonPreferenceFile preferences([&root] { return root.path(); }, QStringLiteral("theme.json"));
    QStringList kept;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        writeTestFile(preferences.path(), row.bytes);
        EXPECT_FALSE(preferences.readObject());
        ASSERT_TRUE(preferences.setAside());
        EXPECT_FALSE(kept.contains(*preferences.setAside())) << "an earlier broken version is never replaced";
        kept << *preferences.setAside();
        EXPECT_TRUE(preferences.setAside()->startsWith(QStringLiteral("theme.json.unreadable-")));
        EXPECT_EQ(readTestFile(root.filePath(*preferences.setAside())), row.bytes);
        awaitTask(preferences.write(Json{{"mode", "light"}}));
        EXPECT_EQ(preferences.readObject()->at("mode"), "light");
        EXPECT_FALSE(preferences.setAside()) << "a sound file names nothing";
    }
    QStringList onDisk = siblingsOf(preferences);
    onDisk.sort();
    kept.sort();
    EXPECT_EQ(onDisk, kept);
}

TEST(JsonPreferenceFile, AWriteThatFindsABrokenFileKeepsACopyOfEachVersion)
{
    QTemporaryDir root;
    JsonPreferenceFile preferences([&root] { return root.path(); }, QStringLiteral("theme.json"));
    writeTestFile(preferences.path(), "{broken");
    // Written before any read: the write itself finds the broken file.
    awaitTask(preferences.write(Json{{"mode", "dark"}}));
    writeTestFile(preferences.path(), "{broken again");
    awaitTask(preferences.write(Json{{"mode", "light"}}));
    const QStringList kept = siblingsOf(preferences);
    ASSERT_EQ(kept.size(), 2);
    QList<QByteArray> contents{readTestFile(root.filePath(kept[0])), readTestFile(root.filePath(kept[1]))};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (QList<QByteArray>{"{broken", "{broken again"}));
    EXPECT_EQ(fileModeOf(root.filePath(kept[0])), 0600);
}

TEST(JsonPreferenceFile, AReadRemovesTheTemporaryFileOfASaveKilledBeforeItsRename)
{
    QTemporaryDir root;
    JsonPreferenceFile preferences([&root] { return root.path(); }, QStringLiteral("theme.json"));
    awaitTask(preferences.write(Json{{"mode", "dark"}}));
    const QString stray = preferences.path() + QStringLiteral(".lumora-save-q7Hz0p");
    writeTestFile(stray, "{\"mode\":");
    QFile old(stray);
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    old.close();
    EXPECT_EQ(preferences.readObject()->at("mode"), "dark");
    EXPECT_FALSE(QFile::exists(stray));
}

TEST(JsonPreferenceFile, ReplacingAMissingOrSoundFileKeepsNoCopy)
{
    QTemporaryDir root;
    JsonPreferenceFile preferences([&root] { return root.path(); }, QStringLiteral("theme.json"));
    EXPECT_FALSE(preferences.readObject());
    awaitTask(preferences.write(Json{{"mode", "dark"}}));
    awaitTask(preferences.write(Json{{"mode", "light"}}));
    EXPECT_TRUE(siblingsOf(preferences).isEmpty());
}

TEST(JsonPreferenceFile, AWriteOnAFullDiskFailsAndLeavesTheOldFileWhole)
{
    QTemporaryDir root;
    JsonPreferenceFile preferences([&root] { return root.path(); }, QStringLiteral("theme.json"));
    awaitTask(preferences.write(Json{{"mode", "dark"}}));
    const QByteArray before = readTestFile(preferences.path());
    std::optional<FileSaveError> refused;
    {
        const ScopedFullDisk full;
        try {
            awaitTask(preferences.write(Json{{"mode", "light"}}));
        } catch (const FileSaveError &error) {
            refused = error;
        }
    }
    ASSERT_TRUE(refused) << "the caller is told the write did not happen";
    EXPECT_TRUE(refused->noSpace());
    EXPECT_EQ(refused->message(), QStringLiteral("Could not write theme.json: No space left on device"));
    EXPECT_EQ(readTestFile(preferences.path()), before);
    EXPECT_TRUE(siblingsOf(preferences).isEmpty()) << "no temporary file is left";
    // The next write, with room again, goes through.
    awaitTask(preferences.write(Json{{"mode", "light"}}));
    EXPECT_EQ(preferences.readObject()->at("mode"), "light");
}

namespace {

// While it lives the process has no file handle left: every open fails
// with EMFILE, as under a program that leaks them.
class NoFileHandlesLeft {
public:
    NoFileHandlesLeft()
    {
        getrlimit(RLIMIT_NOFILE, &_limit);
        rlimit lowered = _limit;
        lowered.rlim_cur = std::min<rlim_t>(_limit.rlim_cur, 512);
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd = ::dup(0); fd >= 0; fd = ::dup(0))
            _taken.push_back(fd);
    }
    ~NoFileHandlesLeft()
    {
        for (const int fd : _taken)
            ::close(fd);
        setrlimit(RLIMIT_NOFILE, &_limit);
    }
    NoFileHandlesLeft(const NoFileHandlesLeft &) = delete;
    NoFileHandlesLeft &operator=(const NoFileHandlesLeft &) = delete;

private:
    rlimit _limit{};
    std::vector<int> _taken;
};

} // namespace

// A sound file that does not open only for now (no file handle left) is
// left where it is: the read uses the defaults, the write is refused and
// told, and once it opens again it reads as it was.
TEST(JsonPreferenceFile, AFileThatCannotBeOpenedForNowIsLeftAsItIs)
{
    QTemporaryDir root;
    JsonPreferenceFile preferences([&root] { return root.path(); }, QStringLiteral("theme.json"));
    awaitTask(preferences.write(Json{{"mode", "dark"}}));
    const QByteArray before = readTestFile(preferences.path());
    std::optional<Json> read = Json::object();
    std::optional<QString> refused;
    {
        const NoFileHandlesLeft none;
        read = preferences.readObject();
        try {
            awaitTask(preferences.write(Json{{"mode", "light"}}));
        } catch (const StateError &error) {
            refused = error.message();
        }
    }
    EXPECT_FALSE(read);
    EXPECT_FALSE(preferences.setAside());
    ASSERT_TRUE(refused) << "the caller is told the write did not happen";
    EXPECT_TRUE(refused->startsWith(QStringLiteral("Could not write theme.json: "))) << refused->toStdString();
    EXPECT_EQ(readTestFile(preferences.path()), before);
    EXPECT_TRUE(siblingsOf(preferences).isEmpty()) << "nothing is set aside";
    EXPECT_EQ(preferences.readObject()->at("mode"), "dark");
}

namespace {

// A settings file given the program's FileSaves, on a virtual clock, and
// what it told.
class KeptPreferenceFileTest : public ::testing::Test {
protected:
    KeptPreferenceFileTest()
    {
        saves.setTell([this](const QString &text) { told << text; });
    }

    JsonPreferenceFile file() { return JsonPreferenceFile([this] { return root.path(); }, QStringLiteral("kept.json"), &saves); }
    QByteArray stored() const { return readTestFile(QDir(root.path()).filePath(QStringLiteral("kept.json"))); }
    static bool holds(const QByteArray &bytes, int value)
    {
        try {
            return parseJson(bytes).value("value", -1) == value;
        } catch (...) {
            return false;
        }
    }
    // Lets the queued writes run, without moving the clock.
    static void runWrites()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    QTemporaryDir root;
    VirtualClock clock;
    FileSaves saves{clock};
    QStringList told;
};

} // namespace

// Copies share one queue and what it keeps: the original going away while a
// copy's refused write waits drops nothing, the newest state wins, and the
// failure is told once for all of them.
TEST_F(KeptPreferenceFileTest, CopiesShareTheKeptWriteSoTheOriginalGoingDropsNothing)
{
    std::optional<JsonPreferenceFile> original(file());
    JsonPreferenceFile copy = *original;
    {
        const ScopedFullDisk full;
        awaitTask(original->write(Json{{"value", 1}}));
        awaitTask(copy.write(Json{{"value", 2}}));
        runWrites();
        original.reset();
        clock.advance(AsyncWriteQueue::settingsRetryInterval);
        runWrites();
        EXPECT_EQ(told.size(), 1) << told.join(u" | ").toStdString();
        EXPECT_TRUE(copy.isWaitingForRoom());
        EXPECT_EQ(saves.waiting(), QStringList{QStringLiteral("kept.json")});
        EXPECT_EQ(copy.readObject()->value("value", -1), 2) << "a read gives the state asked for";
    }
    clock.advance(AsyncWriteQueue::settingsRetryInterval);
    EXPECT_TRUE(waitUntil([&] { return holds(stored(), 2); })) << stored().toStdString();
    EXPECT_TRUE(saves.waiting().isEmpty());
    EXPECT_EQ(told.size(), 1);
}

// The last copy going gives the refused state its last try (room returned
// before the clock's next try), and the file leaves the program's list.
TEST_F(KeptPreferenceFileTest, TheLastCopyGoingWritesTheRefusedStateWhenThereIsRoom)
{
    {
        std::optional<JsonPreferenceFile> kept(file());
        {
            const ScopedFullDisk full;
            awaitTask(kept->write(Json{{"value", 3}}));
            runWrites();
            ASSERT_TRUE(kept->isWaitingForRoom());
        }
        JsonPreferenceFile last = *kept;
        kept.reset();
        EXPECT_FALSE(holds(stored(), 3)) << "a copy still holds it: nothing is tried yet";
    }
    EXPECT_TRUE(holds(stored(), 3)) << stored().toStdString();
    EXPECT_TRUE(saves.waiting().isEmpty());
}

// The last copy going while the disk still refuses its state (a dialog's
// draft closed on a full disk): the FileSaves hold it, so it is written once
// there is room. A file made meanwhile for the same path shares it: it reads
// that state, its newer change is the one left on disk, nothing is told twice.
TEST_F(KeptPreferenceFileTest, AStateStillRefusedWhenTheLastCopyGoesIsHeldUntilItIsWritten)
{
    {
        const ScopedFullDisk full;
        {
            JsonPreferenceFile closing = file();
            awaitTask(closing.write(Json{{"value", 5}}));
            runWrites();
        }
        EXPECT_EQ(saves.waiting(), QStringList{QStringLiteral("kept.json")});
        clock.advance(AsyncWriteQueue::settingsRetryInterval);
        runWrites();
        EXPECT_EQ(told.size(), 1);
    }
    {
        JsonPreferenceFile reopened = file();
        EXPECT_EQ(reopened.readObject().value_or(Json::object()).value("value", -1), 5) << "the held state, not the one on disk";
        const ScopedFullDisk full;
        awaitTask(reopened.write(Json{{"value", 6}}));
        runWrites();
    }
    clock.advance(AsyncWriteQueue::settingsRetryInterval);
    EXPECT_TRUE(waitUntil([&] { return holds(stored(), 6); })) << stored().toStdString();
    clock.advance(AsyncWriteQueue::settingsRetryInterval);
    runWrites();
    EXPECT_TRUE(holds(stored(), 6)) << "the older state is not written over it";
    EXPECT_TRUE(saves.waiting().isEmpty());
    EXPECT_EQ(told.size(), 1) << told.join(u" | ").toStdString();
}

// A copy that outlives the program's FileSaves (a task still running at
// exit) touches them no more: its last try still writes, nothing crashes.
TEST_F(KeptPreferenceFileTest, ACopyThatOutlivesTheFileSavesNoLongerReachesThem)
{
    auto ownSaves = std::make_unique<FileSaves>(clock);
    QStringList ownTold;
    ownSaves->setTell([&ownTold](const QString &text) { ownTold << text; });
    std::optional<JsonPreferenceFile> orphan(
        JsonPreferenceFile([this] { return root.path(); }, QStringLiteral("kept.json"), ownSaves.get()));
    {
        const ScopedFullDisk full;
        awaitTask(orphan->write(Json{{"value", 4}}));
        runWrites();
    }
    ASSERT_EQ(ownTold.size(), 1);
    ownSaves.reset();
    orphan.reset();
    EXPECT_TRUE(holds(stored(), 4));
}
