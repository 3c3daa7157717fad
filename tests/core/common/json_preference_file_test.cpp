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
