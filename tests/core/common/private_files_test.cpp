/*
 * Checks that folders and files meant for one user get modes 0700 and 0600, and that links, taken
 * names and other users' folders are handled without touching what they lead to. Each test works
 * in a temporary folder and reads the modes back from disk. Refusals arrive as StateError, which a
 * helper turns into text to search or compare. The last test changes environment variables of the
 * whole process and puts them back at its end.
 */
#include "core/common/private_files.h"

#include "core/common/lumora_exception.h"

#include "support/file_modes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace {

// Also gives an empty string when the file cannot be opened, so callers compare with text that is
// not empty.
QString readAllOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves this helper only, and the
// calling test goes on.
void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Catches StateError only; another exception passes on and fails the test. The text for no refusal
// contains none of the phrases searched for, so a missing refusal shows up as a failed search.
std::string refusalOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const StateError &error) {
        return error.message().toStdString();
    }
    return "(no refusal)";
}

} // namespace

TEST(PrivateFiles, FoldersAreMadeAndTightenedTo0700UnderTheUsualUmask)
{
    // With this umask a folder made the ordinary way would get 0755, so 0700 has to come from the
    // code under test.
    const ScopedUmask umask(022);
    QTemporaryDir root;
    // Neither a nor b exists yet, so the missing parents have to be made as well.
    const QString fresh = root.filePath(QStringLiteral("a/b/data"));
    ensurePrivateDirectory(fresh);
    EXPECT_EQ(fileModeOf(fresh), 0700);

    const QString loose = root.filePath(QStringLiteral("loose"));
    ASSERT_TRUE(QDir().mkdir(loose));
    // Qt's flags use one hex digit each for owner, user, group and others, so 0x7777 is mode 0777
    // and 0x7755 is 0755.
    ASSERT_TRUE(QFile::setPermissions(loose, QFileDevice::Permissions(0x7777)));
    ensurePrivateDirectory(loose);
    EXPECT_EQ(fileModeOf(loose), 0700);
}

TEST(PrivateFiles, RefusesALinkAFileOrAFolderOfAnotherUserInsteadOfTheFolder)
{
    QTemporaryDir root;
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    ASSERT_TRUE(QFile::setPermissions(elsewhere, QFileDevice::Permissions(0x7755)));
    const QString link = root.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(elsewhere, link));
    EXPECT_NE(refusalOf([&] { ensurePrivateDirectory(link); }).find("not a folder of its own"), std::string::npos);
    EXPECT_EQ(fileModeOf(elsewhere), 0755) << "the link's target is left alone";

    // In the user's own data folder a link is theirs: it is followed and its
    // folder made private.
    ensurePrivateDirectory(link, FolderPlace::usersOwn);
    EXPECT_EQ(fileModeOf(elsewhere), 0700);

    const QString file = root.filePath(QStringLiteral("file"));
    writeText(file, "x");
    EXPECT_NE(refusalOf([&] { ensurePrivateDirectory(file); }).find("not a folder of its own"), std::string::npos);

    // Only root can give a folder away. The checks above have already run by the time the test is
    // skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a folder to another user needs root";
    const QString foreign = root.filePath(QStringLiteral("foreign"));
    ASSERT_TRUE(QDir().mkdir(foreign));
    // Any owner other than root will do, since the test runs as root from here on.
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    EXPECT_EQ(refusalOf([&] { ensurePrivateDirectory(foreign); }),
              QStringLiteral("Refusing to use %1: the folder belongs to another user.").arg(foreign).toStdString());
    // The user's own data folder handed to someone else on purpose is left as it is.
    ASSERT_TRUE(QFile::setPermissions(foreign, QFileDevice::Permissions(0x7755)));
    // The same folder was refused above; only the place passed along makes the difference.
    EXPECT_EQ(refusalOf([&] { ensurePrivateDirectory(foreign, FolderPlace::usersOwn); }), "(no refusal)");
    EXPECT_EQ(fileModeOf(foreign), 0755);
}

TEST(PrivateFiles, NewFilesAre0600AndNeverReplaceOrFollowWhatIsThere)
{
    const ScopedUmask umask(022);
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("new.bin"));
    {
        // The block closes the file, so its content is on disk before it is read back.
        std::unique_ptr<QFile> file = createPrivateFile(path);
        ASSERT_TRUE(file->isOpen());
        file->write("fresh");
    }
    // Ordinary creation under umask 022 would give 0644.
    EXPECT_EQ(fileModeOf(path), 0600);
    EXPECT_EQ(readAllOf(path), QStringLiteral("fresh"));

    // Taken names fail and keep their content: a stale file, a planted link.
    EXPECT_NE(refusalOf([&] { createPrivateFile(path); }).find("already has that name"), std::string::npos);
    EXPECT_EQ(readAllOf(path), QStringLiteral("fresh"));
    const QString victim = root.filePath(QStringLiteral("victim.txt"));
    writeText(victim, "keep me");
    const QString planted = root.filePath(QStringLiteral("planted"));
    ASSERT_TRUE(QFile::link(victim, planted));
    // The link's name counts as taken, so creation fails instead of opening the file it points to.
    EXPECT_NE(refusalOf([&] { createPrivateFile(planted); }).find("already has that name"), std::string::npos);
    EXPECT_EQ(readAllOf(victim), QStringLiteral("keep me"));
}

TEST(PrivateFiles, RestrictingAFileMakesIt0600AndLeavesALinksTargetAlone)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("chat.sqlite"));
    writeText(path, "x");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions(0x6644)));
    restrictFileToOwner(path);
    EXPECT_EQ(fileModeOf(path), 0600);
    // A missing file must not throw, unlike the link below.
    restrictFileToOwner(root.filePath(QStringLiteral("missing"))); // nothing to do

    const QString target = root.filePath(QStringLiteral("target"));
    writeText(target, "x");
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::Permissions(0x6644)));
    const QString link = root.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(target, link));
    // Changing the mode through a link would reach its target, so the link is refused and the
    // target keeps 0644.
    EXPECT_THROW(restrictFileToOwner(link), StateError);
    EXPECT_EQ(fileModeOf(target), 0644);
}

TEST(PrivateFiles, WithoutARuntimeFolderTheUserGetsAPrivateFolderInTheTemporaryFolder)
{
    const ScopedUmask umask(022);
    QTemporaryDir temp;
    // The old values are kept to be restored at the end, because the environment is shared by all
    // tests in the process.
    const QByteArray previousTmp = qgetenv("TMPDIR");
    const QByteArray previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    qunsetenv("XDG_RUNTIME_DIR");
    const QString folder = userRuntimeDirectory();
    // The name carries the user's number, for example lumora-1000 for user 1000, which keeps users
    // of one temporary folder apart.
    const QString expected = QDir(temp.path()).filePath(QStringLiteral("lumora-%1").arg(::geteuid()));
    EXPECT_EQ(folder, expected);
    EXPECT_EQ(fileModeOf(folder), 0700);

    // A runtime folder others can enter is not the session's own.
    QTemporaryDir shared;
    ASSERT_TRUE(QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7777)));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(shared.path()));
    // The folder already exists from the first call, so this also checks that it is accepted
    // again.
    EXPECT_EQ(userRuntimeDirectory(), expected);
    ASSERT_TRUE(QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7700)));
    // Nothing but the mode changed from 0777 to 0700, so the mode alone decides whether the
    // runtime folder is used.
    EXPECT_EQ(userRuntimeDirectory(), shared.path());

    // An unset variable was read as empty, so it is removed again rather than set to an empty
    // value.
    if (previousTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previousTmp);
    if (previousRuntime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", previousRuntime);
}
