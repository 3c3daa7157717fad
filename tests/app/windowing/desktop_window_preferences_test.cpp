/*
 * Pins down how window preferences are read from JSON, changed, turned back into JSON and kept on
 * disk. The first cases work on values alone: parsed() turns JSON text into preferences, and
 * copyWith() builds the expected ones. The later cases open a store on a fresh temporary folder,
 * await the writes before reading, and check the value that comes back or the files left behind.
 * Missing or damaged input has to yield the defaults instead of an error.
 */
#include "app/windowing/desktop_window_preferences.h"

#include "support/await_task.h"
#include "support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

DesktopWindowPreferences parsed(const char *json) { return DesktopWindowPreferences::fromJson(parseJson(std::string_view(json))); }

} // namespace

TEST(DesktopWindowPreferencesTest, ReadingFallsBackFieldByField)
{
    // closeToTray and alwaysOnTop default to true, minimizeToTray and maximized to false. The row
    // of wrongly typed flags therefore holds the opposite of each default, and a reader that
    // converted text or numbers to bool would fail it.
    const DesktopWindowPreferences defaults;
    const struct {
        const char *json;
        // The whole value is compared, so a bad field must leave its neighbours at their defaults
        // too. Bounds are taken complete or not at all: 480x320 is accepted, while 479x320 and
        // 480x319 lose their position as well. Numbers written as text count, even with spaces
        // around them, provided they are finite.
        DesktopWindowPreferences expected;
    } cases[] = {
        {"{}", defaults},
        {R"({"closeToTray":"no","alwaysOnTop":0,"minimizeToTray":1,"maximized":"true"})", defaults},
        {R"({"startWithWindows":true,"closeToTray":false,"minimizeToTray":true,"alwaysOnTop":false,"maximized":true})",
         defaults.copyWith({.startWithWindows = true, .closeToTray = false, .minimizeToTray = true,
                            .alwaysOnTop = false, .maximized = true})},
        {R"({"monitorId":2})", defaults.copyWith({.monitorId = QStringLiteral("2")})},
        {R"({"monitorId":"HDMI-1"})", defaults.copyWith({.monitorId = QStringLiteral("HDMI-1")})},
        {R"({"monitorId":null})", defaults},
        {R"({"normalBounds":{"left":10,"top":20,"width":480,"height":320}})",
         defaults.copyWith({.normalBounds = QRectF(10, 20, 480, 320)})},
        {R"({"normalBounds":{"left":10,"top":20,"width":479,"height":320}})", defaults},
        {R"({"normalBounds":{"left":10,"top":20,"width":480,"height":319}})", defaults},
        {R"({"normalBounds":{"left":"10.5","top":" -20 ","width":"800","height":"600.25"}})",
         defaults.copyWith({.normalBounds = QRectF(10.5, -20, 800, 600.25)})},
        {R"({"normalBounds":{"left":"ten","top":20,"width":800,"height":600}})", defaults},
        {R"({"normalBounds":{"left":10,"top":20,"width":800}})", defaults},
        {R"({"normalBounds":{"left":10,"top":20,"width":"nan","height":600}})", defaults},
        {R"({"normalBounds":{"left":"inf","top":20,"width":800,"height":600}})", defaults},
        {R"({"normalBounds":[10,20,800,600]})", defaults},
    };
    for (const auto &item : cases)
        EXPECT_EQ(parsed(item.json), item.expected) << item.json;
}

TEST(DesktopWindowPreferencesTest, CopyWithCannotClearThePlacement)
{
    const DesktopWindowPreferences placed =
        DesktopWindowPreferences().copyWith({.normalBounds = QRectF(1, 2, 800, 600), .monitorId = QStringLiteral("a")});
    // A field left out of the change means "keep", which is why an empty optional cannot erase the
    // bounds or the monitor. alwaysOnTop starts as true, so the false below shows that the change
    // itself took effect.
    const DesktopWindowPreferences next = placed.copyWith({.alwaysOnTop = false});
    EXPECT_EQ(next.normalBounds, QRectF(1, 2, 800, 600));
    EXPECT_EQ(next.monitorId, QStringLiteral("a"));
    EXPECT_FALSE(next.alwaysOnTop);
}

TEST(DesktopWindowPreferencesTest, TheFileHoldsTheKeysInOrderAndOptionalOnesOnlyWhenSet)
{
    const DesktopWindowPreferences bare;
    // Comparing the dumped text fixes the key order as well as the values, and shows that
    // normalBounds and monitorId are absent while unset.
    EXPECT_EQ(dumpJson(bare.toJson()), R"({"version":1,"startWithWindows":false,"closeToTray":true,)"
                                       R"("minimizeToTray":false,"alwaysOnTop":true,"maximized":false})");
    const DesktopWindowPreferences placed =
        bare.copyWith({.normalBounds = QRectF(-10, 20, 800.5, 600), .monitorId = QStringLiteral("DP-2")});
    const Json json = placed.toJson();
    EXPECT_EQ(json["monitorId"], "DP-2");
    // The half pixel must survive, so sizes are not rounded to whole numbers on the way out.
    EXPECT_EQ(json["normalBounds"]["width"].get<double>(), 800.5);
    EXPECT_EQ(DesktopWindowPreferences::fromJson(json), placed);
}

TEST(DesktopWindowPreferencesTest, TheStoreRoundTripsAndLeavesNoTemporaryFile)
{
    QTemporaryDir temp;
    DesktopWindowPreferencesStore store(temp.path());
    EXPECT_EQ(store.read(), DesktopWindowPreferences()) << "no file yet";
    const DesktopWindowPreferences first = DesktopWindowPreferences().copyWith({.closeToTray = false});
    const DesktopWindowPreferences second = first.copyWith({.normalBounds = QRectF(5, 6, 900, 700)});
    // Two writes started at once: the later one ends up on disk.
    auto a = store.write(first);
    // Started before the first write is awaited, so the store has to keep the two in order by
    // itself.
    auto b = store.write(second);
    awaitTask(std::move(a));
    awaitTask(std::move(b));
    EXPECT_EQ(store.read(), second);
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList{QStringLiteral("desktop_window_preferences.json")});

    // Three kinds of damage: JSON cut off in the middle, valid JSON that is not an object, and an
    // empty file.
    for (const QByteArray &broken : {QByteArray("{\"closeToTray\": fals"), QByteArray("[1,2]"), QByteArray("")}) {
        QFile file(store.path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(broken);
        // Closing flushes the bytes, so the read below sees the damaged content.
        file.close();
        EXPECT_EQ(store.read(), DesktopWindowPreferences()) << broken.constData();
    }
}

TEST(DesktopWindowPreferencesTest, AFailedWriteIsSwallowedAndKeepsTheOldFile)
{
    QTemporaryDir temp;
    QFile blocker(temp.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DesktopWindowPreferencesStore store(blocker.fileName()); // a file where the folder should be
    EXPECT_NO_THROW(awaitTask(store.write(DesktopWindowPreferences().copyWith({.alwaysOnTop = false}))));
    // The refused write carried alwaysOnTop false and the default is true, so a value that had
    // slipped through would show here.
    EXPECT_EQ(store.read(), DesktopWindowPreferences());
}

TEST(DesktopWindowPreferencesTest, AWriteOnAFullDiskKeepsTheStoredPlacement)
{
    QTemporaryDir temp;
    DesktopWindowPreferencesStore store(temp.path());
    const DesktopWindowPreferences placed = DesktopWindowPreferences().copyWith({.normalBounds = QRectF(5, 6, 900, 700)});
    awaitTask(store.write(placed));
    {
        // The guard lives until the closing brace, and the write is awaited inside it, so the
        // whole attempt runs while the disk counts as full.
        const ScopedFullDisk full;
        // A window resize while the disk is full.
        awaitTask(store.write(placed.copyWith({.normalBounds = QRectF(5, 6, 1000, 800)})));
    }
    // Still 900x700, not the 1000x800 of the failed write.
    EXPECT_EQ(store.read(), placed);
    // The next write, with room again, finds a sound file: nothing to keep aside.
    awaitTask(store.write(placed.copyWith({.maximized = true})));
    // With QDir::Hidden the listing includes dot files too, so a leftover under a hidden name
    // would also fail the comparison.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("desktop_window_preferences.json")});
}
