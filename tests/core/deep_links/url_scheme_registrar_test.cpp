#include "core/deep_links/data/windows_protocol_registrar.h"
#include "core/deep_links/data/xdg_url_scheme_registrar.h"

#include "core/common/lumora_exception.h"
#include "support/qt_printers.h"
#include "support/await_task.h"
#include "support/fake_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Points the XDG data and config homes at a temporary directory.
class XdgUrlSchemeRegistrarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        _oldData = qgetenv("XDG_DATA_HOME");
        _oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", _oldData);
        qputenv("XDG_CONFIG_HOME", _oldConfig);
    }
    QString desktopFile() const { return home.filePath("data/applications/lumora-desk-url-handler.desktop"); }
    QString mimeApps() const { return home.filePath("config/mimeapps.list"); }

    QTemporaryDir home;

private:
    QByteArray _oldData;
    QByteArray _oldConfig;
};

} // namespace

TEST_F(XdgUrlSchemeRegistrarTest, WritesTheHandlerAndMakesItTheDefaultTwiceTheSame)
{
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

    const QDateTime written = QFileInfo(mimeApps()).lastModified();
    awaitTask(registrar.registerScheme());
    EXPECT_EQ(readFile(mimeApps()), expectedMimeApps);
    EXPECT_EQ(QFileInfo(mimeApps()).lastModified(), written) << "an unchanged file is not rewritten";
    EXPECT_EQ(QDir(home.filePath("data/applications")).entryList(QDir::Files),
              QStringList{"lumora-desk-url-handler.desktop"});
}

TEST_F(XdgUrlSchemeRegistrarTest, ReplacesAnotherDefaultAndCreatesMissingFiles)
{
    EXPECT_EQ(XdgUrlSchemeRegistrar::withDefaultHandler(""),
              "[Default Applications]\nx-scheme-handler/lumora=lumora-desk-url-handler.desktop;\n");
    EXPECT_EQ(XdgUrlSchemeRegistrar::withDefaultHandler(
                  "[Default Applications]\nx-scheme-handler/lumora = other.desktop;\n[X]\na=b"),
              "[Default Applications]\nx-scheme-handler/lumora=lumora-desk-url-handler.desktop;\n[X]\na=b\n");
    EXPECT_EQ(XdgUrlSchemeRegistrar::withDefaultHandler("[Added Associations]\na=b\n"),
              "[Added Associations]\na=b\n\n[Default Applications]\n"
              "x-scheme-handler/lumora=lumora-desk-url-handler.desktop;\n");

    awaitTask(XdgUrlSchemeRegistrar("/usr/bin/lumora_desk").registerScheme());
    EXPECT_TRUE(QFileInfo::exists(desktopFile()));
    EXPECT_TRUE(readFile(mimeApps()).contains("x-scheme-handler/lumora=lumora-desk-url-handler.desktop;"));
}

// Other programs' entries keep every byte, also bytes that are not UTF-8.
TEST_F(XdgUrlSchemeRegistrarTest, KeepsTheBytesOfOtherEntries)
{
    const QByteArray others = "[Default Applications]\r\ntext/html=f\xe9\xff.desktop\r\n\n"
                              "[Added Associations]\nimage/png=\xc3\x28gimp.desktop;\n";
    writeFile(mimeApps(), others);
    awaitTask(XdgUrlSchemeRegistrar("/usr/bin/lumora_desk").registerScheme());
    EXPECT_EQ(readFile(mimeApps()), QByteArray("[Default Applications]\r\ntext/html=f\xe9\xff.desktop\r\n"
                                               "x-scheme-handler/lumora=lumora-desk-url-handler.desktop;\n\n"
                                               "[Added Associations]\nimage/png=\xc3\x28gimp.desktop;\n"));
}

TEST(XdgUrlSchemeRegistrar, QuotesTheExecutablePathForTheDesktopEntry)
{
    EXPECT_EQ(XdgUrlSchemeRegistrar::execLine("/usr/bin/lumora"), "\"/usr/bin/lumora\" %u");
    // " ` $ \ escaped for Exec, % doubled, then every backslash doubled for the string value.
    EXPECT_EQ(XdgUrlSchemeRegistrar::execLine("/a \"b\"/$c`d`/e\\f/100%"),
              "\"/a \\\\\"b\\\\\"/\\\\$c\\\\`d\\\\`/e\\\\\\\\f/100%%\" %u");
    EXPECT_THROW(XdgUrlSchemeRegistrar::execLine("/tmp/a\nExec=evil"), ArgumentError);
}

TEST(WindowsProtocolRegistrar, WritesTheSchemeKeysTwiceTheSame)
{
    FakeRegistry registry;
    WindowsProtocolRegistrar registrar(registry, "C:/Program Files/Lumora/lumora_desk.exe");
    awaitTask(registrar.registerScheme());
    const QMap<QString, QString> expected{
        {"Software\\Classes\\lumora|", "URL:Lumora Protocol"},
        {"Software\\Classes\\lumora|URL Protocol", ""},
        {"Software\\Classes\\lumora\\DefaultIcon|", "\"C:\\Program Files\\Lumora\\lumora_desk.exe\",0"},
        {"Software\\Classes\\lumora\\shell\\open\\command|",
         "\"C:\\Program Files\\Lumora\\lumora_desk.exe\" \"%1\""},
    };
    EXPECT_EQ(registry.values(), expected);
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
    EXPECT_EQ(registry.closedKeys(), QStringList{"Software\\Classes\\lumora"});
}
