#include "core/common/json_preference_file.h"

#include "core/common/checked_file_save.h"

#include "support/await_task.h"
#include "support/file_modes.h"
#include "support/full_disk.h"
#include "support/test_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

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
