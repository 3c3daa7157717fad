/*
 * Runs the theme controller against a real preferences file in a temporary directory. A test may
 * first put bytes on disk, then builds a controller over a store, calls initialize() to load the
 * choices, changes them through the setters and compares both the controller's state and the file.
 * Setters notify at once, while the write waits for the event loop or the controller's
 * destruction, so tests call processEvents() before they look at the disk. Broken input, failing
 * writes and a full disk are covered as well.
 */
#include "ui/design_system/theme/lumora_theme_controller.h"

#include "support/full_disk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ThemeControllerTest : public ::testing::Test {
protected:
    // Must be the name the store itself uses inside its directory, since the tests write and read
    // the file behind the store's back.
    QString path() const { return _dir.filePath(QStringLiteral("ui_preferences.json")); }
    void writeFile(const QByteArray &bytes) const
    {
        // A failed ASSERT returns from this helper alone; the calling test carries on with the
        // failure recorded.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readFile() const
    {
        QFile file(path());
        // A file that cannot be opened reads as empty bytes, so a missing write shows up as a
        // mismatch with the expected JSON.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Each call makes a new store on the same directory, which lets a second controller stand for
    // a restart of the program.
    LumoraThemePreferencesStore store() const { return LumoraThemePreferencesStore(_dir.path()); }

    QTemporaryDir _dir;
};

struct FileCase {
    const char *name;
    QByteArray contents; // empty: no file
    LumoraThemeMode mode;
    LumoraAccentPreset accent;
};

// GoogleTest finds this overload by argument lookup and prints the case name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const FileCase &c, std::ostream *os)
{
    *os << c.name;
}

class ThemeControllerFileTest : public ThemeControllerTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ThemeControllerFileTest, ReadsFieldByFieldWithDefaults)
{
    const FileCase &c = GetParam();
    if (!c.contents.isEmpty())
        writeFile(c.contents);
    LumoraThemeController controller(store());
    // Attached before initialize(), so a signal sent while loading would be counted; loading must
    // stay silent.
    QSignalSpy changed(&controller, &LumoraThemeController::changed);
    controller.initialize();
    EXPECT_EQ(controller.themeMode(), c.mode);
    EXPECT_EQ(controller.accentPreset(), c.accent);
    EXPECT_EQ(changed.count(), 0);
    QCoreApplication::processEvents();
    // Initialize writes nothing: a broken file is only moved aside, whole.
    QList<QByteArray> onDisk;
    // Reads whatever files are there, under any name, because a broken file may have been renamed.
    // The list must hold exactly the original bytes once, or nothing when the case had no file.
    for (const QString &name : QDir(_dir.path()).entryList(QDir::Files)) {
        QFile file(_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        onDisk << file.readAll();
    }
    EXPECT_EQ(onDisk, c.contents.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{c.contents});
}

// Each member falls back by itself: a themeMode of 1 gives dark, yet "mint" beside it is kept.
// Content that is no JSON object gives both defaults, dark and lavender.
INSTANTIATE_TEST_SUITE_P(
    Files, ThemeControllerFileTest,
    ::testing::Values(
        FileCase{"noFile", {}, LumoraThemeMode::dark, LumoraAccentPreset::lavender},
        FileCase{"both", R"({"themeMode":"light","accentPreset":"rose"})", LumoraThemeMode::light,
                 LumoraAccentPreset::rose},
        FileCase{"system", R"({"themeMode":"system","accentPreset":"amber"})", LumoraThemeMode::system,
                 LumoraAccentPreset::amber},
        FileCase{"namesAreCaseSensitive", R"({"themeMode":"Light"})", LumoraThemeMode::dark,
                 LumoraAccentPreset::lavender},
        FileCase{"badJson", "{\"themeMode\":", LumoraThemeMode::dark, LumoraAccentPreset::lavender},
        FileCase{"jsonList", R"(["light","rose"])", LumoraThemeMode::dark, LumoraAccentPreset::lavender},
        FileCase{"wrongTypeModeKeepsAccent", R"({"themeMode":1,"accentPreset":"mint"})", LumoraThemeMode::dark,
                 LumoraAccentPreset::mint},
        FileCase{"wrongTypeAccentKeepsMode", R"({"themeMode":"light","accentPreset":["mint"]})",
                 LumoraThemeMode::light, LumoraAccentPreset::lavender},
        FileCase{"unknownAccent", R"({"themeMode":"system","accentPreset":"teal"})", LumoraThemeMode::system,
                 LumoraAccentPreset::lavender},
        FileCase{"notUtf8", "\xff\xfe\x00", LumoraThemeMode::dark, LumoraAccentPreset::lavender}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(ThemeControllerTest, SettingAChoiceNotifiesThenWritesBothMembers)
{
    LumoraThemeController controller(store());
    controller.initialize();
    QSignalSpy changed(&controller, &LumoraThemeController::changed);

    controller.setAccent(LumoraAccentPreset::rose);
    // The signal has already arrived here, before the event loop has run.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(controller.accentPreset(), LumoraAccentPreset::rose);
    QCoreApplication::processEvents();
    // The comparison is byte for byte, so member order and the lack of spaces count. The mode was
    // never set, yet its default is written too.
    EXPECT_EQ(readFile(), QByteArray(R"({"themeMode":"dark","accentPreset":"rose"})"));
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".tmp")));

    LumoraThemeController reread(store());
    reread.initialize();
    EXPECT_EQ(reread.accentPreset(), LumoraAccentPreset::rose);
    EXPECT_EQ(reread.themeMode(), LumoraThemeMode::dark);
}

TEST_F(ThemeControllerTest, EqualChoiceNeitherNotifiesNorWrites)
{
    LumoraThemeController controller(store());
    controller.initialize();
    QSignalSpy changed(&controller, &LumoraThemeController::changed);
    // With no file the controller holds dark and lavender, so both calls pass the value it already
    // has.
    controller.setThemeMode(LumoraThemeMode::dark);
    controller.setAccent(LumoraAccentPreset::lavender);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(ThemeControllerTest, QuickChangesLeaveTheLastChoiceOnDisk)
{
    LumoraThemeController controller(store());
    controller.initialize();
    QSignalSpy changed(&controller, &LumoraThemeController::changed);
    controller.setThemeMode(LumoraThemeMode::light);
    controller.setAccent(LumoraAccentPreset::cyan);
    controller.setThemeMode(LumoraThemeMode::system);
    // Three changes give three signals even though none has reached the disk yet; the file then
    // has to show system, not the light chosen first.
    EXPECT_EQ(changed.count(), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(readFile(), QByteArray(R"({"themeMode":"system","accentPreset":"cyan"})"));
}

TEST_F(ThemeControllerTest, PendingWriteRunsWhenTheControllerGoes)
{
    {
        // No event is processed inside this block, so a write still waiting for the loop has to be
        // done as the controller is destroyed.
        LumoraThemeController controller(store());
        controller.initialize();
        controller.setThemeMode(LumoraThemeMode::light);
    }
    EXPECT_EQ(readFile(), QByteArray(R"({"themeMode":"light","accentPreset":"lavender"})"));
}

TEST_F(ThemeControllerTest, FailedWriteKeepsTheChoiceForTheRun)
{
    // A plain file where the directory should be: the directory cannot be made.
    const QString blocker = _dir.filePath(QStringLiteral("blocked"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    LumoraThemeController controller(LumoraThemePreferencesStore(blocker + QStringLiteral("/sub")));
    controller.initialize();
    controller.setAccent(LumoraAccentPreset::mint);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.accentPreset(), LumoraAccentPreset::mint);
    // The controller reports no error to its caller, so the store is asked directly to show that
    // this path really fails.
    EXPECT_FALSE(LumoraThemePreferencesStore(blocker + QStringLiteral("/sub")).write(Json::object()));
}

TEST_F(ThemeControllerTest, AChoiceMadeOnAFullDiskLeavesTheStoredOneWhole)
{
    const QByteArray stored = R"({"themeMode":"light","accentPreset":"rose"})";
    writeFile(stored);
    LumoraThemeController controller(store());
    controller.initialize();
    {
        // The event loop must turn inside this block, otherwise the waiting write would run after
        // the disk has room again and succeed.
        const ScopedFullDisk full;
        controller.setAccent(LumoraAccentPreset::mint);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(controller.accentPreset(), LumoraAccentPreset::mint);
    EXPECT_EQ(readFile(), stored);
    // Hidden files are listed too, so a partly written temporary file left behind would be seen.
    EXPECT_EQ(QDir(_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ui_preferences.json")});
    // The running controller keeps mint, but a restart goes back to rose, the last choice that
    // reached the disk.
    LumoraThemeController restarted(store());
    restarted.initialize();
    EXPECT_EQ(restarted.accentPreset(), LumoraAccentPreset::rose);
}

TEST_F(ThemeControllerTest, WriteCreatesMissingDirectoriesAndReplacesTheFile)
{
    const QString nested = _dir.filePath(QStringLiteral("a/b"));
    LumoraThemePreferencesStore nestedStore(nested);
    Json first = Json::object();
    first["themeMode"] = "light";
    ASSERT_TRUE(nestedStore.write(first));
    Json second = Json::object();
    second["themeMode"] = "dark";
    // The second write meets an existing file and has to replace it; the listing below shows that
    // nothing else stays beside it.
    ASSERT_TRUE(nestedStore.write(second));
    EXPECT_EQ(nestedStore.read(), second);
    EXPECT_EQ(QDir(nested).entryList(QDir::Files), QStringList{QStringLiteral("ui_preferences.json")});
}

} // namespace
