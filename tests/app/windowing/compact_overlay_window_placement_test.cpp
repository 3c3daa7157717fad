/*
 * Checks how the compact overlay's bounds are fitted to the attached displays, which bounds
 * survive parsing, and how the store keeps them on disk. Bounds pass two steps: parsing drops what
 * is malformed or too small, and restoring then grows or moves what is left. The rules and the
 * parser are tested from tables of cases, the store in a temporary folder, once with a full disk
 * and a virtual clock.
 */
#include "app/windowing/compact_overlay_window_placement.h"

#include "core/common/async_write_queue.h"
#include "core/common/file_saves.h"
#include "fake_desktop_platform.h"
#include "support/await_task.h"
#include "support/full_disk.h"
#include "support/virtual_clock.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

TEST(CompactOverlayPlacement, RestoresSavedBoundsOntoAnAttachedDisplay)
{
    // The last argument takes 40 off the height windows may use, so left offers 1920 x 1040 and
    // right its full 2560 x 1440. A window pushed up on left thus ends at y = 1040 - 680 = 360.
    const DisplayInfo left = display("left", {0, 0}, {1920, 1080}, 40);
    const DisplayInfo right = display("right", {1920, 0}, {2560, 1440});
    const struct {
        const char *name;
        QRectF saved;
        QList<DisplayInfo> displays;
        std::optional<DisplayInfo> primary;
        QRectF expected;
    } cases[] = {
        {"inside its display", {100, 100, 540, 680}, {left, right}, left, {100, 100, 540, 680}},
        {"small saved bounds grow to the minimum", {100, 100, 300, 200}, {left}, left, {100, 100, 320, 240}},
        {"centre on the second display", {2000, 100, 540, 680}, {left, right}, left, {2000, 100, 540, 680}},
        {"display gone: the one overlapping most", {1700, 900, 540, 680}, {left}, left, {1380, 360, 540, 680}},
        {"nothing overlaps: the first display", {9000, 9000, 540, 680}, {right, left}, left, {3940, 760, 540, 680}},
        {"taller than the visible area", {0, 0, 540, 2000}, {left}, left, {0, 0, 540, 1040}},
        {"no displays: as saved", {-50, -50, 540, 680}, {}, std::nullopt, {-50, -50, 540, 680}},
        {"an area below the minimum: as saved", {10, 10, 540, 680}, {display("tiny", {0, 0}, {300, 200})},
         std::nullopt, {10, 10, 540, 680}},
    };
    // When nothing overlaps, right wins as the first in the list although left is the primary: x =
    // 1920 + 2560 - 540 = 3940, y = 1440 - 680 = 760.
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(CompactOverlayPlacementRules::visibleRestoredBounds(item.saved, item.displays, item.primary),
                  item.expected);
    }
}

TEST(CompactOverlayPlacement, TheFileKeepsOnlyUsableBounds)
{
    // These limits are lower than the 320 x 240 used on restoring: 300 x 200 is kept here and
    // grown later. One bad or missing number discards the whole rectangle.
    const struct {
        const char *name;
        const char *json;
        std::optional<QRectF> bounds;
    } cases[] = {
        {"complete", R"({"schemaVersion":1,"bounds":{"left":10,"top":20,"width":300,"height":200}})",
         QRectF(10, 20, 300, 200)},
        {"no schema version needed", R"({"bounds":{"left":-5.5,"top":0,"width":280,"height":180}})",
         QRectF(-5.5, 0, 280, 180)},
        {"too narrow", R"({"bounds":{"left":10,"top":20,"width":250,"height":400}})", std::nullopt},
        {"too low", R"({"bounds":{"left":10,"top":20,"width":400,"height":179}})", std::nullopt},
        {"a number as text", R"({"bounds":{"left":"10","top":20,"width":400,"height":400}})", std::nullopt},
        {"a key missing", R"({"bounds":{"left":10,"top":20,"width":400}})", std::nullopt},
        {"no bounds", R"({"schemaVersion":1})", std::nullopt},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(CompactOverlayWindowPlacement::fromJson(parseJson(QString::fromUtf8(item.json))).bounds,
                  item.bounds);
    }
}

TEST(CompactOverlayPlacement, TheStoreWritesReadsBackAndClears)
{
    QTemporaryDir directory;
    CompactOverlayWindowPlacementStore store(directory.path());
    EXPECT_EQ(store.read(), CompactOverlayWindowPlacement());

    // Writes started one after another leave the last one on disk.
    QCoro::Task<void> first = store.write({QRectF(1, 2, 400, 300)});
    // Awaited before the first write, so the result rests on the order in which the writes were
    // started, not on the order of waiting.
    awaitTask(store.write({QRectF(5, 6, 500, 600)}));
    awaitTask(std::move(first));
    EXPECT_EQ(store.read().bounds, QRectF(5, 6, 500, 600));
    QFile file(store.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().trimmed().left(16), QByteArray(R"({"schemaVersion")"));
    file.close();

    awaitTask(store.clear());
    EXPECT_FALSE(QFile::exists(store.filePath()));
    EXPECT_EQ(store.read(), CompactOverlayWindowPlacement());

    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not json");
    file.close();
    EXPECT_EQ(store.read(), CompactOverlayWindowPlacement());
}

// A reset while a place the full disk refused still waits for room: the
// waiting place never comes back, on the clock or at the last try.
TEST(CompactOverlayPlacement, AResetReplacesAPlaceStillWaitingForRoom)
{
    QTemporaryDir directory;
    VirtualClock clock;
    FileSaves saves(clock);
    // An optional lets the test destroy the store before saves.finish(). The store holds a pointer
    // to saves, so saves must be declared first and outlive it.
    std::optional<CompactOverlayWindowPlacementStore> store(std::in_place, directory.path(), &saves);
    {
        const ScopedFullDisk full;
        awaitTask(store->write(CompactOverlayWindowPlacement{QRectF(40, 50, 400, 300)}));
        ASSERT_EQ(saves.waiting(), QStringList{CompactOverlayWindowPlacementStore::fileName()});
        awaitTask(store->clear());
    }
    clock.advance(AsyncWriteQueue::settingsRetryInterval);
    // The condition never holds, so this just runs until its limit and gives a retry the chance to
    // write the old bounds.
    waitUntil([] { return false; }, 20);
    store.reset();
    saves.finish();
    EXPECT_EQ(CompactOverlayWindowPlacementStore(directory.path()).read().bounds, std::nullopt);
    EXPECT_TRUE(saves.waiting().isEmpty());
}
