#include "app/windowing/xdg_autostart_registration.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString entryText(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

} // namespace

TEST(XdgAutostartRegistrationTest, TheEntryIsWrittenReadBackAndRemoved)
{
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("config/autostart"));
    XdgAutostartRegistration registration(folder, QStringLiteral("/opt/Lumora Desk/lumora_desk"));
    EXPECT_FALSE(registration.isEnabled());
    registration.enable();
    EXPECT_TRUE(registration.isEnabled());
    EXPECT_EQ(registration.entryPath(), QDir(folder).filePath(QStringLiteral("lumora-desk.desktop")));
    const QString text = entryText(registration.entryPath());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/Lumora Desk/lumora_desk\"\n")));

    // The program moved: the old entry is not this program's.
    EXPECT_FALSE(XdgAutostartRegistration(folder, QStringLiteral("/usr/bin/lumora_desk")).isEnabled());

    registration.disable();
    EXPECT_FALSE(QFile::exists(registration.entryPath()));
    EXPECT_FALSE(registration.isEnabled());
    EXPECT_NO_THROW(registration.disable()) << "nothing to remove";
}

TEST(XdgAutostartRegistrationTest, DisablingCreatesAMissingFolderAndFailuresThrow)
{
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("fresh/autostart"));
    XdgAutostartRegistration(folder, QStringLiteral("/bin/x")).disable();
    EXPECT_TRUE(QDir(folder).exists());

    QFile blocker(temp.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostartRegistration blocked(temp.filePath(QStringLiteral("file/autostart")), QStringLiteral("/bin/x"));
    EXPECT_THROW(blocked.enable(), std::exception);
    EXPECT_THROW(blocked.disable(), std::exception);
    EXPECT_FALSE(blocked.isEnabled());
}

TEST(XdgAutostartRegistrationTest, ExecQuotingFollowsTheDesktopEntryRules)
{
    const struct {
        const char *path;
        const char *command;   // one quoted argument
        const char *execValue; // as the file spells it
    } cases[] = {
        {"/usr/bin/lumora", R"("/usr/bin/lumora")", R"("/usr/bin/lumora")"},
        {"/home/a b/lumora", R"("/home/a b/lumora")", R"("/home/a b/lumora")"},
        {"/x/\"q\"/l", R"("/x/\"q\"/l")", R"("/x/\\"q\\"/l")"},
        {"/x/$HOME/`l`", R"("/x/\$HOME/\`l\`")", R"("/x/\\$HOME/\\`l\\`")"},
        {"/x/back\\slash", R"("/x/back\\slash")", R"("/x/back\\\\slash")"},
        {"/x/100%/l", R"("/x/100%%/l")", R"("/x/100%%/l")"},
    };
    for (const auto &item : cases) {
        const QString path = QString::fromUtf8(item.path);
        const QString command = XdgAutostartRegistration::commandFor(path);
        EXPECT_EQ(command, QString::fromUtf8(item.command)) << item.path;
        EXPECT_EQ(XdgAutostartRegistration::escapeEntryValue(command), QString::fromUtf8(item.execValue));
        EXPECT_EQ(XdgAutostartRegistration::unescapeEntryValue(XdgAutostartRegistration::escapeEntryValue(command)),
                  command);

        QTemporaryDir temp;
        XdgAutostartRegistration registration(temp.path(), path);
        registration.enable();
        EXPECT_TRUE(registration.isEnabled()) << item.path;
    }
}

TEST(XdgAutostartRegistrationTest, AHiddenOrForeignEntryReadsAsDisabled)
{
    QTemporaryDir temp;
    XdgAutostartRegistration registration(temp.path(), QStringLiteral("/usr/bin/lumora"));
    const auto writeEntry = [&](const char *text) {
        QFile file(registration.entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    writeEntry("[Desktop Entry]\nExec=\"/usr/bin/lumora\"\nHidden=true\n");
    EXPECT_FALSE(registration.isEnabled());
    writeEntry("[Desktop Entry]\nExec=/usr/bin/lumora\n"); // not quoted
    EXPECT_FALSE(registration.isEnabled());
    writeEntry("[Other]\nExec=\"/usr/bin/lumora\"\n");
    EXPECT_FALSE(registration.isEnabled());
    writeEntry("# mine\n[Desktop Entry]\nName=Lumora\nExec=\"/usr/bin/lumora\"\n");
    EXPECT_TRUE(registration.isEnabled());
}
