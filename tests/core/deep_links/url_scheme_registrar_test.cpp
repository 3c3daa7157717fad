/*
 * Checks how the lumora: link scheme is registered, through desktop files on XDG systems and
 * through the registry on Windows. The XDG tests work on real files: the fixture first points the
 * data and config homes at a temporary directory, then a registrar writes there and the results
 * are compared byte for byte. One test goes further and has xdg-open and gio start a small shell
 * script through the written entry. The Windows tests hand the registrar a fake registry and look
 * at its values and at the order in which keys were closed. Both halves register a second time to
 * show that a repeat changes nothing.
 */
#include "core/deep_links/data/windows_protocol_registrar.h"
#include "core/deep_links/data/xdg_url_scheme_registrar.h"

#include "core/common/lumora_exception.h"
#include "support/qt_printers.h"
#include "support/await_task.h"
#include "support/fake_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so tests that care
// about the difference also ask QFileInfo::exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &content)
{
    // QFile creates the file but not its parent folders, and a fresh temporary directory has no
    // config folder yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT leaves just this helper; the calling test goes on. The macro also needs the
    // function to return void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Points the XDG data and config homes at a temporary directory.
class XdgUrlSchemeRegistrarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no registrar runs without a
        // directory of its own.
        ASSERT_TRUE(home.isValid());
        _oldData = qgetenv("XDG_DATA_HOME");
        _oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    }
    void TearDown() override
    {
        // A variable that was unset before the test comes back empty, which the XDG base directory
        // rules treat like unset.
        qputenv("XDG_DATA_HOME", _oldData);
        qputenv("XDG_CONFIG_HOME", _oldConfig);
    }
    QString desktopFile() const { return home.filePath("data/applications/lumora-desk-url-handler.desktop"); }
    QString mimeApps() const { return home.filePath("config/mimeapps.list"); }

    // Removed with its contents when the fixture object goes. gtest builds a new fixture for every
    // test, so no test sees another's files.
    QTemporaryDir home;

private:
    QByteArray _oldData;
    QByteArray _oldConfig;
};

} // namespace

TEST_F(XdgUrlSchemeRegistrarTest, WritesTheHandlerAndMakesItTheDefaultTwiceTheSame)
{
    // Another program's default and a second section are already there. The new line has to land
    // at the end of the first section, before the blank line, and leave the rest alone.
    writeFile(mimeApps(), "[Default Applications]\ntext/html=firefox.desktop\n\n"
                          "[Added Associations]\nimage/png=gimp.desktop;\n");
    XdgUrlSchemeRegistrar registrar("/opt/Lumora Desk/lumora_desk");
    awaitTask(registrar.registerScheme());

    EXPECT_EQ(readFile(desktopFile()), "[Desktop Entry]\n"
                                       "Type=Application\n"
                                       "Name=Lumora Desk\n"
                                       "Comment=Opens lumora: links in Lumora Desk\n"
                                       "Exec=\"/opt/Lumora Desk/lumora_desk\" %u\n"
                                       "Terminal=false\n"
                                       "NoDisplay=true\n"
                                       "MimeType=x-scheme-handler/lumora;\n");
    const QByteArray expectedMimeApps = "[Default Applications]\ntext/html=firefox.desktop\n"
                                        "x-scheme-handler/lumora=lumora-desk-url-handler.desktop;\n\n"
                                        "[Added Associations]\nimage/png=gimp.desktop;\n";
    EXPECT_EQ(readFile(mimeApps()), expectedMimeApps);

    // Taken between the two registrations: comparing contents alone would not notice a rewrite
    // with identical bytes.
    const QDateTime written = QFileInfo(mimeApps()).lastModified();
    awaitTask(registrar.registerScheme());
    EXPECT_EQ(readFile(mimeApps()), expectedMimeApps);
    EXPECT_EQ(QFileInfo(mimeApps()).lastModified(), written) << "an unchanged file is not rewritten";
    // The folder holds just the entry, so writing it twice left no temporary or second file
    // behind.
    EXPECT_EQ(QDir(home.filePath("data/applications")).entryList(QDir::Files),
              QStringList{"lumora-desk-url-handler.desktop"});
}

TEST_F(XdgUrlSchemeRegistrarTest, ReplacesAnotherDefaultAndCreatesMissingFiles)
{
    // Text in, text out, without touching files. Empty input gets the whole section.
    EXPECT_EQ(XdgUrlSchemeRegistrar::withDefaultHandler(""),
              "[Default Applications]\nx-scheme-handler/lumora=lumora-desk-url-handler.desktop;\n");
    // The old line has spaces around "=" and is still recognised as the same key; it is replaced
    // in place, not joined by a second one. The last line, "a=b", had no line end and gains one.
    EXPECT_EQ(XdgUrlSchemeRegistrar::withDefaultHandler(
                  "[Default Applications]\nx-scheme-handler/lumora = other.desktop;\n[X]\na=b"),
              "[Default Applications]\nx-scheme-handler/lumora=lumora-desk-url-handler.desktop;\n[X]\na=b\n");
    // Without a [Default Applications] section, one is appended after a separating blank line.
    EXPECT_EQ(XdgUrlSchemeRegistrar::withDefaultHandler("[Added Associations]\na=b\n"),
              "[Added Associations]\na=b\n\n[Default Applications]\n"
              "x-scheme-handler/lumora=lumora-desk-url-handler.desktop;\n");

    // Neither the data nor the config folder exists at this point, so the registrar has to create
    // both.
    awaitTask(XdgUrlSchemeRegistrar("/usr/bin/lumora_desk").registerScheme());
    EXPECT_TRUE(QFileInfo::exists(desktopFile()));
    EXPECT_TRUE(readFile(mimeApps()).contains("x-scheme-handler/lumora=lumora-desk-url-handler.desktop;"));
}

// Other programs' entries keep every byte, also bytes that are not UTF-8.
TEST_F(XdgUrlSchemeRegistrarTest, KeepsTheBytesOfOtherEntries)
{
    // \xe9\xff and \xc3\x28 are not valid UTF-8; a round trip through QString would turn them into
    // replacement characters. The existing lines end in CRLF while the added one ends in a plain
    // LF.
    const QByteArray others = "[Default Applications]\r\ntext/html=f\xe9\xff.desktop\r\n\n"
                              "[Added Associations]\nimage/png=\xc3\x28gimp.desktop;\n";
    writeFile(mimeApps(), others);
    awaitTask(XdgUrlSchemeRegistrar("/usr/bin/lumora_desk").registerScheme());
    EXPECT_EQ(readFile(mimeApps()), QByteArray("[Default Applications]\r\ntext/html=f\xe9\xff.desktop\r\n"
                                               "x-scheme-handler/lumora=lumora-desk-url-handler.desktop;\n\n"
                                               "[Added Associations]\nimage/png=\xc3\x28gimp.desktop;\n"));
}

TEST(XdgUrlSchemeRegistrar, QuotesTheExecutablePathOnlyWhereTheDesktopEntryNeedsIt)
{
    EXPECT_EQ(XdgUrlSchemeRegistrar::execLine("/usr/bin/lumora"), "/usr/bin/lumora %u");
    // A single % starts a field code such as %u, so a literal one is doubled. That alone does not
    // call for quotes.
    EXPECT_EQ(XdgUrlSchemeRegistrar::execLine("/opt/lumora/100%/lumora"), "/opt/lumora/100%%/lumora %u");
    // " ` $ \ escaped for Exec, % doubled, then every backslash doubled for the string value.
    EXPECT_EQ(XdgUrlSchemeRegistrar::execLine("/a \"b\"/$c`d`/e\\f/100%"),
              "\"/a \\\\\"b\\\\\"/\\\\$c\\\\`d\\\\`/e\\\\\\\\f/100%%\" %u");
    // A line break would end the Exec line and start another key, so the path is refused, not
    // escaped.
    EXPECT_THROW(XdgUrlSchemeRegistrar::execLine("/tmp/a\nExec=evil"), ArgumentError);
}

namespace {

// A program for the entry to start: it writes the arguments it got, one a
// line, into "<its path>.received".
QString writeLinkProbe(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile probe(path);
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(probe.open(QIODevice::WriteOnly));
    // The arguments go to a ".part" file that is then renamed, so ".received" appears complete and
    // a test waiting for it cannot read half a line.
    probe.write("#!/bin/sh\n"
                "printf '%s\\n' \"$@\" >\"$0.part\" && mv \"$0.part\" \"$0.received\"\n");
    probe.close();
    probe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path + QStringLiteral(".received");
}

} // namespace

// A sign-in link opened on the desktop reaches the program the registrar
// wrote into the entry: through xdg-open on a desktop without a session
// name (Openbox, i3), which reads the entry itself and starts the first
// word of its Exec line as it is, and through GLib's opener, which follows
// the desktop entry rules in full (also for a path that must be quoted).
TEST_F(XdgUrlSchemeRegistrarTest, AnOpenedLinkReachesTheRegisteredProgram)
{
    // The link holds a percent escape and an "&", which a field code expansion, a decoding step or
    // an unquoted shell word would damage.
    const QString link = QStringLiteral("lumora://auth/callback?code=4%2F0Ab-c_d&state=s1");
    const struct {
        const char *folder;
        QStringList opener;
    } cases[] = {
        {"programs/lumora", {"xdg-open"}},
        {"programs/lumora", {"gio", "open"}},
        {"programs/Lumora Desk (beta)", {"gio", "open"}},
    };
    for (const auto &item : cases) {
        const QString program = QStandardPaths::findExecutable(item.opener.first());
        ASSERT_FALSE(program.isEmpty()) << item.opener.first().toStdString()
                                        << " is missing (scripts/install-deps.sh installs it)";
        const QString probe = home.filePath(QString::fromUtf8(item.folder) + QStringLiteral("/lumora_desk"));
        const QString received = writeLinkProbe(probe);
        // The first two cases share a folder, so the file left by xdg-open would otherwise satisfy
        // the check for gio.
        QFile::remove(received);
        awaitTask(XdgUrlSchemeRegistrar(probe).registerScheme());

        // Only the test's own folders, no session name, no desktop's bus.
        QProcessEnvironment environment;
        // The environment starts empty and inherits nothing. PATH is passed on because the openers
        // and the script call other tools, such as mv.
        environment.insert("PATH", qEnvironmentVariable("PATH"));
        environment.insert("HOME", home.path());
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        // These system folders are not created, so no handler installed on the machine can take
        // the link.
        environment.insert("XDG_DATA_DIRS", home.filePath("system/data"));
        environment.insert("XDG_CONFIG_DIRS", home.filePath("system/config"));
        environment.insert("XDG_CURRENT_DESKTOP", "");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("no-bus"));
        environment.insert("GIO_USE_VFS", "local");
        environment.insert("DISPLAY", qEnvironmentVariable("DISPLAY", QStringLiteral(":0")));
        environment.insert("BROWSER", "false"); // never a real browser
        QProcess opener;
        opener.setProcessEnvironment(environment);
        opener.setProcessChannelMode(QProcess::MergedChannels);
        // mid(1) drops the program's own name: {"gio", "open"} gives the arguments "open" and the
        // link, {"xdg-open"} gives the link alone.
        opener.start(program, item.opener.mid(1) << link);
        ASSERT_TRUE(opener.waitForFinished(hangLimitMs)) << item.folder;
        const QString output = QString::fromLocal8Bit(opener.readAll());
        EXPECT_EQ(opener.exitCode(), 0) << item.folder << " " << output.toStdString();

        // GLib's opener starts the program and returns.
        if (opener.exitCode() == 0)
            waitUntil([&] { return QFileInfo::exists(received); });
        EXPECT_TRUE(QFileInfo::exists(received))
            << item.folder << " " << item.opener.join(' ').toStdString() << ": " << output.toStdString();
        // The script prints one line per argument, so this also proves that the link arrived as a
        // single argument.
        EXPECT_EQ(readFile(received), link.toUtf8() + '\n') << item.folder;
    }
}

TEST(WindowsProtocolRegistrar, WritesTheSchemeKeysTwiceTheSame)
{
    FakeRegistry registry;
    WindowsProtocolRegistrar registrar(registry, "C:/Program Files/Lumora/lumora_desk.exe");
    awaitTask(registrar.registerScheme());
    // The part before "|" is the key and the part after it the value name; nothing after it means
    // the key's default value. The path went in with forward slashes and is expected with
    // backslashes, in quotes because of its space.
    const QMap<QString, QString> expected{
        {"Software\\Classes\\lumora|", "URL:Lumora Protocol"},
        {"Software\\Classes\\lumora|URL Protocol", ""},
        {"Software\\Classes\\lumora\\DefaultIcon|", "\"C:\\Program Files\\Lumora\\lumora_desk.exe\",0"},
        {"Software\\Classes\\lumora\\shell\\open\\command|",
         "\"C:\\Program Files\\Lumora\\lumora_desk.exe\" \"%1\""},
    };
    EXPECT_EQ(registry.values(), expected);
    // The scheme's own key is closed last, after the keys below it.
    EXPECT_EQ(registry.closedKeys(), (QStringList{"Software\\Classes\\lumora\\shell\\open\\command",
                                                  "Software\\Classes\\lumora\\DefaultIcon",
                                                  "Software\\Classes\\lumora"}));
    awaitTask(registrar.registerScheme());
    EXPECT_EQ(registry.values(), expected);
}

TEST(WindowsProtocolRegistrar, AFailedWriteIsPassedOnWithEveryKeyClosed)
{
    FakeRegistry registry;
    registry.failWritesOf("URL Protocol");
    WindowsProtocolRegistrar registrar(registry, "C:/lumora.exe");
    EXPECT_THROW(awaitTask(registrar.registerScheme()), LumoraException);
    EXPECT_EQ(registry.openKeys(), 0);
    // Just the scheme's own key appears: the failed write ended the registration before the icon
    // and command keys were opened.
    EXPECT_EQ(registry.closedKeys(), QStringList{"Software\\Classes\\lumora"});
}
