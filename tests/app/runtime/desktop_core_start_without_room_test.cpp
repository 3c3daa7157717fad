#include "desktop_core_fixture.h"

#include "core/common/lumora_exception.h"
#include "support/full_disk.h"
#include "support/test_file.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A start that cannot write its data: SQLite's own words ("disk I/O error",
// "unable to open database file") give the streamer no way on, so the start
// fails saying which folder cannot take data and why.
class DesktopCoreStartWithoutRoomTest : public DesktopCoreTest {
protected:
    QString startFailure(DesktopCoreEnvironment env)
    {
        try {
            std::unique_ptr<DesktopCoreController> core =
                awaitTask(DesktopCoreController::create(std::move(env), auth, QStringLiteral("en")));
            awaitTask(core->shutdown());
        } catch (const LumoraException &error) {
            return error.message();
        }
        return {};
    }
};

TEST_F(DesktopCoreStartWithoutRoomTest, AFirstStartOnAFullDiskSaysTheDiskIsFull)
{
    QString failure;
    {
        const ScopedFullDisk full;
        failure = startFailure(environment());
    }
    EXPECT_EQ(failure, QStringLiteral("The data folder %1 has no room left.").arg(QDir::toNativeSeparators(data.path())));
    EXPECT_EQ(openDatabaseHandles(), 0);
    EXPECT_FALSE(QFileInfo::exists(data.filePath(QStringLiteral(".lumora-write-check"))));

    // With room again the same folder starts.
    std::unique_ptr<DesktopCoreController> core = create();
    awaitTask(core->shutdown());
}

TEST_F(DesktopCoreStartWithoutRoomTest, AStartOnAFullDiskWithAnExistingProfileSaysTheDiskIsFull)
{
    {
        std::unique_ptr<DesktopCoreController> core = create();
        awaitTask(core->shutdown());
    }
    // Opening the database writes (its journal), so this start fails too.
    QString failure;
    {
        const ScopedFullDisk full;
        failure = startFailure(environment());
    }
    EXPECT_EQ(failure, QStringLiteral("The data folder %1 has no room left.").arg(QDir::toNativeSeparators(data.path())));
}

// The first start with a little room: the write check's few bytes fit, the
// new database does not. However SQLite words the full disk ("database or
// disk is full", or a write error the system refused for room), the start
// says what holds: this start stays failed until there is room and the
// program is opened again.
TEST_F(DesktopCoreStartWithoutRoomTest, AFirstStartWhoseCheckFitsButWhoseDatabaseDoesNotSaysToOpenLumoraAgain)
{
    QString failure;
    {
        const ScopedFullDisk full(96 * 1024);
        failure = startFailure(environment());
    }
    EXPECT_EQ(failure.toStdString(),
              QStringLiteral("The data folder %1 has no room left.").arg(QDir::toNativeSeparators(data.path())).toStdString());
    EXPECT_EQ(openDatabaseHandles(), 0);
}

// A data folder that cannot be written whoever runs the program (root
// included): its path goes through a regular file.
TEST_F(DesktopCoreStartWithoutRoomTest, AStartWhoseDataFolderCannotBeWrittenSaysWhichFolder)
{
    writeTestFile(data.filePath(QStringLiteral("profile")), "a file where the data folder should be");
    const QString support = data.filePath(QStringLiteral("profile/Lumora"));
    DesktopCoreEnvironment env = environment();
    env.supportDirectory = support;
    env.databasePath = QDir(support).filePath(QStringLiteral("lumora.sqlite"));
    EXPECT_EQ(startFailure(std::move(env)),
              QStringLiteral("The data folder %1 cannot be written.").arg(QDir::toNativeSeparators(support)));
}

} // namespace
