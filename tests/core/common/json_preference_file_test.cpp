#include "core/common/json_preference_file.h"

#include "support/await_task.h"
#include "support/file_modes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

TEST(JsonPreferenceFile, ABrokenFileReadsAsNoneAndTheWriteThatReplacesItKeepsACopy)
{
    struct Row {
        const char *name;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"notJson", "{\"mode\": \"dark\""},
        {"notAnObject", "[\"dark\"]"},
        {"nestedTooDeep", QByteArray(maxJsonNestingDepth + 1, '[') + QByteArray(maxJsonNestingDepth + 1, ']')},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir root;
        JsonPreferenceFile preferences([&root] { return root.path(); }, QStringLiteral("theme.json"));
        {
            QFile file(preferences.path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.bytes);
        }
        EXPECT_FALSE(preferences.readObject());
        EXPECT_TRUE(QFile::exists(preferences.path())) << "reading changes nothing";
        EXPECT_FALSE(QFile::exists(preferences.corruptCopyPath()));
        awaitTask(preferences.write(Json{{"mode", "light"}}));
        EXPECT_EQ(preferences.readObject()->at("mode"), "light");
        QFile kept(preferences.corruptCopyPath());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), row.bytes);
        EXPECT_EQ(fileModeOf(preferences.corruptCopyPath()), 0600);
    }
}

TEST(JsonPreferenceFile, ReplacingAMissingOrSoundFileKeepsNoCopy)
{
    QTemporaryDir root;
    JsonPreferenceFile preferences([&root] { return root.path(); }, QStringLiteral("theme.json"));
    EXPECT_FALSE(preferences.readObject());
    awaitTask(preferences.write(Json{{"mode", "dark"}}));
    awaitTask(preferences.write(Json{{"mode", "light"}}));
    EXPECT_FALSE(QFile::exists(preferences.corruptCopyPath()));
}
