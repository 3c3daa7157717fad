#include "core/common/checked_file_save.h"

#include "support/file_modes.h"
#include "support/full_disk.h"
#include "support/test_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

std::optional<FileSaveError> saveRefusal(const std::function<void()> &save)
{
    try {
        save();
    } catch (const FileSaveError &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

// Room for nothing, and room for part of the new bytes (a write that stops
// half-way): either way the old file stays as it was and the caller is told.
class CheckedFileSaveOnAFullDisk : public testing::TestWithParam<rlim_t> {};

TEST_P(CheckedFileSaveOnAFullDisk, RefusesTheSaveAndKeepsTheOldFile)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("settings.json"));
    writeTestFile(path, "{\"old\":true}");
    const QByteArray bytes(4096, 'x');
    std::optional<FileSaveError> whole;
    std::optional<FileSaveError> streamed;
    {
        const ScopedFullDisk full(GetParam());
        whole = saveRefusal([&] { saveFileChecked(path, bytes, std::nullopt, QStringLiteral("settings.json")); });
        streamed = saveRefusal([&] {
            CheckedFileSave file(path);
            file.open();
            file.write(bytes.left(1024));
            file.write(bytes.mid(1024));
            file.commit();
        });
    }
    for (const std::optional<FileSaveError> &refusal : {whole, streamed}) {
        ASSERT_TRUE(refusal);
        EXPECT_TRUE(refusal->noSpace());
    }
    EXPECT_EQ(whole->message(), QStringLiteral("Could not write settings.json: No space left on device"));
    EXPECT_EQ(readTestFile(path), "{\"old\":true}");
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.json")});
}

INSTANTIATE_TEST_SUITE_P(Room, CheckedFileSaveOnAFullDisk, testing::Values(rlim_t(0), rlim_t(1000)));

TEST(CheckedFileSave, SavesWithTheGivenPermissionsAndTellsOtherFailuresApart)
{
    const ScopedUmask umask(022);
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("entry.desktop"));
    saveFileChecked(path, "[Desktop Entry]\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readTestFile(path), "[Desktop Entry]\n");
    EXPECT_EQ(fileModeOf(path), 0600);

    // A save that is dropped before commit leaves the file and nothing else.
    {
        CheckedFileSave dropped(path);
        dropped.open();
        dropped.write("half");
    }
    EXPECT_EQ(readTestFile(path), "[Desktop Entry]\n");
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("entry.desktop")});

    const std::optional<FileSaveError> noFolder =
        saveRefusal([&] { saveFileChecked(root.filePath(QStringLiteral("missing/entry.desktop")), "x"); });
    ASSERT_TRUE(noFolder);
    EXPECT_FALSE(noFolder->noSpace());
    EXPECT_TRUE(noFolder->message().startsWith(QStringLiteral("Could not write ")));
}

TEST(CheckedFileSave, RemovesOnlyTheSettledTemporaryFilesOfItsOwnFile)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("prefs.json"));
    const auto file = [&root](const char *name, qint64 ageSeconds) {
        const QString at = root.filePath(QString::fromLatin1(name));
        writeTestFile(at, "x");
        QFile touched(at);
        EXPECT_TRUE(touched.open(QIODevice::ReadWrite));
        EXPECT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                        QFileDevice::FileModificationTime));
    };
    file("prefs.json", 3600);
    file("prefs.json.aB3dE9", 3600);             // a killed save's: removed
    file("prefs.json.Zz0Zz0", 5);                // a save running now: kept
    file("prefs.json.unreadable-20260101-000000", 3600);
    file("prefs.json.bak", 3600);
    file("prefs.json.abcdefg", 3600);            // not a temporary name
    file("other.json.aB3dE9", 3600);             // another file's
    removeStraySaveFiles(path);
    QStringList left = QDir(root.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{"other.json.aB3dE9", "prefs.json", "prefs.json.Zz0Zz0", "prefs.json.abcdefg",
                                 "prefs.json.bak", "prefs.json.unreadable-20260101-000000"}));
}
