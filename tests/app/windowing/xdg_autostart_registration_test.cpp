#include "app/windowing/xdg_autostart_registration.h"

#include "core/common/desktop_entry_exec.h"
#include "core/common/lumora_exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace {

QString entryText(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

// The arguments a desktop runs for an Exec value, by the desktop entry
// rules, then each argument's field codes expanded ("%%" is "%"; the others
// are codes an autostart entry must not hold). Also as the session's
// autostart loader does it: the first argument is looked up as a file
// before any "%%" is undone, so it must hold no "%". None when the value
// breaks a rule.
std::optional<QStringList> desktopArguments(const QString &execValue)
{
    std::optional<QStringList> arguments = desktopExecArguments(execValue);
    if (!arguments || arguments->isEmpty() || arguments->first().contains(QLatin1Char('%')))
        return std::nullopt;
    for (QString &argument : *arguments) {
        QString expanded;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument.at(i) != QLatin1Char('%')) {
                expanded += argument.at(i);
                continue;
            }
            if (i + 1 >= argument.size() || argument.at(i + 1) != QLatin1Char('%'))
                return std::nullopt; // a field code
            expanded += QLatin1Char('%');
            ++i;
        }
        argument = expanded;
    }
    return arguments;
}

QString execValueOf(const QString &entry)
{
    for (const QString &line : entry.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Exec=")))
            return line.mid(5);
    return QString();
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

// The command is one argument, quoted only where the desktop entry rules
// need it (core/common/desktop_entry_exec.h has the rules' whole table).
TEST(XdgAutostartRegistrationTest, ExecQuotingFollowsTheDesktopEntryRules)
{
    const struct {
        const char *path;
        const char *command;   // one argument
        const char *execValue; // as the file spells it
    } cases[] = {
        {"/usr/bin/lumora", "/usr/bin/lumora", "/usr/bin/lumora"},
        {"/home/a b/lumora", R"("/home/a b/lumora")", R"("/home/a b/lumora")"},
        {"/x/\"q\"/l", R"("/x/\"q\"/l")", R"("/x/\\"q\\"/l")"},
        {"/x/$HOME/`l`", R"("/x/\$HOME/\`l\`")", R"("/x/\\$HOME/\\`l\\`")"},
        {"/x/back\\slash", R"("/x/back\\slash")", R"("/x/back\\\\slash")"},
        {"/x/100%/l", R"(env /x/100%%/l)", R"(env /x/100%%/l)"},
    };
    for (const auto &item : cases) {
        const QString path = QString::fromUtf8(item.path);
        const QString command = XdgAutostartRegistration::commandFor(path);
        EXPECT_EQ(command, QString::fromUtf8(item.command)) << item.path;

        QTemporaryDir temp;
        XdgAutostartRegistration registration(temp.path(), path);
        registration.enable();
        EXPECT_EQ(execValueOf(entryText(registration.entryPath())), QString::fromUtf8(item.execValue)) << item.path;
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
    writeEntry("[Desktop Entry]\nExec=/usr/bin/lumora --other\n");
    EXPECT_FALSE(registration.isEnabled());
    writeEntry("[Desktop Entry]\nExec=\"/usr/bin/lumora\n");
    EXPECT_FALSE(registration.isEnabled()) << "an Exec line no desktop can run";
    // Quoted, as the program wrote its entry before; and plain.
    writeEntry("[Desktop Entry]\nExec=\"/usr/bin/lumora\"\n");
    EXPECT_TRUE(registration.isEnabled());
    writeEntry("[Desktop Entry]\nExec=/usr/bin/lumora\n");
    EXPECT_TRUE(registration.isEnabled());
    writeEntry("[Other]\nExec=\"/usr/bin/lumora\"\n");
    EXPECT_FALSE(registration.isEnabled());
    writeEntry("# mine\n[Desktop Entry]\nName=Lumora\nExec=\"/usr/bin/lumora\"\n");
    EXPECT_TRUE(registration.isEnabled());
}

// Every path a program can live at gives an entry that a desktop starts the
// program at that path from.
TEST(XdgAutostartRegistrationTest, TheDesktopStartsTheProgramAtItsPathWhateverThePathHolds)
{
    for (const char *raw : {"/usr/bin/lumora", "/home/a b/lumora", "/x/\"q\"/l", "/x/$HOME/`l`", "/x/back\\slash",
                            "/x/100%/l", "/x/%u %%/l", "/x/a=b/l", "/home/ü 配信/lumora"}) {
        const QString path = QString::fromUtf8(raw);
        QTemporaryDir temp;
        XdgAutostartRegistration registration(temp.path(), path);
        registration.enable();
        EXPECT_TRUE(registration.isEnabled()) << raw;
        const std::optional<QStringList> arguments = desktopArguments(execValueOf(entryText(registration.entryPath())));
        ASSERT_TRUE(arguments.has_value()) << raw << ": " << entryText(registration.entryPath()).toStdString();
        if (path.contains(QLatin1Char('%')))
            EXPECT_EQ(*arguments, (QStringList{QStringLiteral("env"), path})) << raw;
        else
            EXPECT_EQ(*arguments, QStringList{path}) << raw;
    }
}

// env would take a path with "=" for a variable: such a path with "%" in it
// cannot be started at login, and nothing is written.
TEST(XdgAutostartRegistrationTest, APathNoEntryCanStartIsRefused)
{
    QTemporaryDir temp;
    XdgAutostartRegistration registration(temp.path(), QStringLiteral("/x/50%/a=b/l"));
    EXPECT_THROW(registration.enable(), StateError);
    EXPECT_FALSE(QFile::exists(registration.entryPath()));
    EXPECT_FALSE(registration.isEnabled());
}

// What the desktop's startup tool writes to switch the entry off, and any
// key of someone else's, survive the program's own writes.
TEST(XdgAutostartRegistrationTest, TheDesktopsSwitchReadsAsOffAndEnablingKeepsOtherKeys)
{
    QTemporaryDir temp;
    XdgAutostartRegistration registration(temp.path(), QStringLiteral("/usr/bin/lumora"));
    QFile file(registration.entryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# written by the streamer\n"
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Lumora Desk\n"
               "Name[ru]=Lumora Desk RU\n"
               "Exec=\"/usr/bin/lumora\"\n"
               "X-GNOME-Autostart-Delay=15\n"
               "X-GNOME-Autostart-enabled=false\n"
               "\n"
               "[Desktop Action extra]\n"
               "Exec=/usr/bin/other\n"
               "X-GNOME-Autostart-enabled=false\n");
    file.close();
    EXPECT_FALSE(registration.isEnabled());

    registration.enable();
    EXPECT_TRUE(registration.isEnabled());
    EXPECT_EQ(entryText(registration.entryPath()), QStringLiteral("# written by the streamer\n"
                                                                  "[Desktop Entry]\n"
                                                                  "Type=Application\n"
                                                                  "Name=Lumora Desk\n"
                                                                  "Name[ru]=Lumora Desk RU\n"
                                                                  "Exec=/usr/bin/lumora\n"
                                                                  "X-GNOME-Autostart-Delay=15\n"
                                                                  "X-GNOME-Autostart-enabled=true\n"
                                                                  "\n"
                                                                  "[Desktop Action extra]\n"
                                                                  "Exec=/usr/bin/other\n"
                                                                  "X-GNOME-Autostart-enabled=false\n"));

    // An entry of a copy elsewhere, hidden: enabling makes it this program's
    // and shown, with its other keys.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Desktop Entry]\nExec=/opt/old/lumora\nHidden=true\nComment=mine\n");
    file.close();
    EXPECT_FALSE(registration.isEnabled());
    registration.enable();
    EXPECT_TRUE(registration.isEnabled());
    EXPECT_EQ(entryText(registration.entryPath()),
              QStringLiteral("[Desktop Entry]\nExec=/usr/bin/lumora\nHidden=false\nComment=mine\n"
                             "X-GNOME-Autostart-enabled=true\n"));
}
