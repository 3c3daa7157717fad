#include "shell_files_fixture.h"

#include "app/windowing/compact_overlay_preferences.h"
#include "app/windowing/desktop_window_preferences.h"
#include "core/common/async_write_queue.h"
#include "core/common/json_preference_file.h"
#include "features/stream/data/stream_pin_draft_store.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/localization/core_message_text.h"
#include "ui/localization/settings_file_text.h"

#include "app/presentation/settings/settings_window_adapter.h"

#include "support/full_disk.h"
#include "support/without_permission_override.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// Files of the shell that hold no setting: copies of packaged files, made
// again at the next start when they are missing (a refused copy is told by
// its owner, the tray as unavailable).
const char *const packagedCopies[] = {"tray/lumora_tray.svg"};

const std::vector<ShellFileRow> &shellFileRows()
{
    static const std::vector<ShellFileRow> rows{
        {"theme", QString::fromLatin1(LumoraThemePreferencesStore::fileName),
         [](ShellFilesTest &t, std::shared_ptr<void> &owner) -> std::function<void()> {
             auto themes = std::make_shared<LumoraThemeController>(LumoraThemePreferencesStore(t.data(), &t.saves));
             themes->initialize();
             owner = themes;
             return [themes] {
                 themes->setThemeMode(LumoraThemeMode::light);
                 themes->setAccent(LumoraAccentPreset::mint);
             };
         },
         [](const Json &json) { return jsonText(json, "themeMode", "light") && jsonText(json, "accentPreset", "mint"); }},
        {"compactOverlay", CompactOverlayPreferencesStore::fileName(),
         [](ShellFilesTest &t, std::shared_ptr<void> &owner) -> std::function<void()> {
             std::shared_ptr<CompactOverlayController> overlay = t.overlayController();
             owner = overlay;
             return [overlay] { leaveRunning(overlay->setShowCounters(false)); };
         },
         [](const Json &json) { return jsonFlag(json, "showCounters", false); }},
        {"language", QString::fromLatin1(LumoraLocalization::preferenceFileName),
         [](ShellFilesTest &t, std::shared_ptr<void> &owner) -> std::function<void()> {
             auto language = std::make_shared<LumoraLocalization>(t.data(), QStringLiteral("en"), nullptr, &t.saves);
             language->initialize();
             owner = language;
             return [language] { language->setLanguage(QStringLiteral("ja")); };
         },
         [](const Json &json) { return jsonText(json, "locale", "ja"); }},
        {"desktopWindow", QString::fromLatin1(DesktopWindowPreferencesStore::fileName),
         [](ShellFilesTest &t, std::shared_ptr<void> &owner) -> std::function<void()> {
             std::shared_ptr<DesktopWindowController> window = t.windowController();
             owner = window;
             return [window] { leaveRunning(window->setAlwaysOnTop(false)); };
         },
         [](const Json &json) { return jsonFlag(json, "alwaysOnTop", false); }},
        {"updates", QString::fromLatin1(DesktopUpdatePreferencesStore::fileName),
         [](ShellFilesTest &t, std::shared_ptr<void> &owner) -> std::function<void()> {
             std::shared_ptr<DesktopUpdateController> updates = t.updateController();
             owner = updates;
             return [updates] { leaveRunning(updates->setReceiveBetaUpdates(true)); };
         },
         [](const Json &json) { return jsonFlag(json, "receiveBetaUpdates", true); }},
        // The overlay window's client saves its place through this store,
        // built over the overlay program's FileSaves.
        {"overlayPlacement", CompactOverlayWindowPlacementStore::fileName(),
         [](ShellFilesTest &t, std::shared_ptr<void> &owner) -> std::function<void()> {
             auto placement = std::make_shared<CompactOverlayWindowPlacementStore>(t.data(), &t.saves);
             owner = placement;
             return [placement] {
                 leaveRunning(placement->write(CompactOverlayWindowPlacement{QRectF(40, 50, 400, 300)}));
             };
         },
         [](const Json &json) { return json.contains("bounds") && json.at("bounds").value("width", 0.0) == 400.0; }},
        // The pin dialog's draft, through the store the dialog builds.
        {"pinDraft", QString::fromLatin1(StreamPinDraftStore::fileName),
         [](ShellFilesTest &t, std::shared_ptr<void> &owner) -> std::function<void()> {
             auto drafts = std::make_shared<StreamPinDraftStore>(t.data(), &t.saves);
             owner = drafts;
             return [drafts] {
                 StreamPinDraft draft;
                 draft.text = QStringLiteral("pinned while full");
                 leaveRunning(drafts->write(draft));
             };
         },
         [](const Json &json) { return jsonText(json, "text", "pinned while full"); }},
    };
    return rows;
}

std::string rowName(const ::testing::TestParamInfo<int> &row) { return shellFileRows()[row.param].name; }

class ShellFileFullDiskTest : public ShellFilesTest, public ::testing::WithParamInterface<int> {
protected:
    const ShellFileRow &row() const { return shellFileRows()[GetParam()]; }
};

// The streamer changes a setting while the disk is full: the change is told
// once, in their language, the old file stays whole, and once there is room
// the file holds the change, within one retry of the clock.
TEST_P(ShellFileFullDiskTest, AChangeRefusedByAFullDiskIsToldOnceAndWrittenOnceThereIsRoom)
{
    std::shared_ptr<void> owner;
    const std::function<void()> change = row().open(*this, owner);
    runWrites();
    const QByteArray before = readTestFile(filePath(row()));
    {
        const ScopedFullDisk full;
        change();
        runWrites();
        ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); })) << "the refused save is told";
        const QString english = QStringLiteral("Could not write %1: No space left on device").arg(row().fileName);
        EXPECT_EQ(told, QStringList{coreMessageText(texts, english)}) << told.join(u" | ").toStdString();
        EXPECT_FALSE(told.value(0).contains(QStringLiteral("Could not"))) << "in the streamer's language";
        // Named by its settings, not its file.
        EXPECT_TRUE(told.value(0).contains(settingsFileText(texts, row().fileName))) << told.value(0).toStdString();
        EXPECT_FALSE(told.value(0).contains(row().fileName)) << told.value(0).toStdString();
        EXPECT_EQ(readTestFile(filePath(row())), before) << "the old file stays whole";
        EXPECT_TRUE(saves.waiting().contains(row().fileName));

        // Still full: the next try fails too and is not told again.
        clock.advance(AsyncWriteQueue::settingsRetryInterval);
        runWrites();
        EXPECT_EQ(told.size(), 1);
        EXPECT_FALSE(fileHolds(row()));
    }
    clock.advance(AsyncWriteQueue::settingsRetryInterval);
    EXPECT_TRUE(waitUntil([&] { return fileHolds(row()); })) << readTestFile(filePath(row())).toStdString();
    EXPECT_TRUE(saves.waiting().isEmpty());
    EXPECT_EQ(told.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(ShellFiles, ShellFileFullDiskTest, ::testing::Range(0, int(shellFileRows().size())), rowName);

// Quitting while the disk is still full: the last try at exit fails, the
// file is still waiting, and the warning at exit names it.
class ShellFileNotKeptAtExitTest : public ShellFileFullDiskTest {};

TEST_P(ShellFileNotKeptAtExitTest, AChangeStillRefusedAtExitIsNamedInTheWarning)
{
    std::shared_ptr<void> owner;
    const std::function<void()> change = row().open(*this, owner);
    runWrites();
    const ScopedFullDisk full;
    change();
    runWrites();
    ASSERT_TRUE(waitUntil([&] { return saves.waiting().contains(row().fileName); }));
    owner.reset();
    runWrites();
    saves.finish();
    ASSERT_EQ(saves.waiting(), QStringList{row().fileName});
    EXPECT_FALSE(fileHolds(row()));
    const std::unique_ptr<QMessageBox> box =
        settingsNotKeptBox(texts, saves.notKept(), LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
    EXPECT_TRUE(box->text().contains(settingsFileText(texts, row().fileName))) << box->text().toStdString();
    EXPECT_FALSE(box->text().contains(row().fileName)) << "named by its settings: " << box->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(ShellFiles, ShellFileNotKeptAtExitTest, ::testing::Range(0, int(shellFileRows().size())),
                         rowName);

// At exit one file waits on a full disk and one in a folder the streamer's
// account may not write to: the warning gives each its own reason, and a
// file that a retry gets onto disk while the warning is shown leaves it;
// once none is left the warning closes by itself.
TEST_F(ShellFilesTest, TheWarningAtExitGivesEachRefusalItsReasonAndNamesOnlyWhatStillWaits)
{
    if (overridesFilePermissions())
        return expectThisTestPassesWithoutPermissionOverride();
    QTemporaryDir lockedFolder;
    const QString locked = lockedFolder.path();
    const QFileDevice::Permissions open = QFile::permissions(locked);
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    const QString appearance = QStringLiteral("ui_preferences.json");
    const QString overlay = QStringLiteral("compact_overlay_preferences.json");
    JsonPreferenceFile appearanceFile([locked] { return locked; }, appearance, &saves);
    JsonPreferenceFile overlayFile([this] { return data(); }, overlay, &saves);
    std::unique_ptr<QMessageBox> box;
    std::optional<SettingsNotKeptFollower> following;
    {
        const ScopedFullDisk full;
        leaveRunning(appearanceFile.write(Json{{"themeMode", "dark"}}));
        leaveRunning(overlayFile.write(Json{{"locked", true}}));
        runWrites();
        saves.finish();
        ASSERT_EQ(saves.waiting(), (QStringList{overlay, appearance}));
        box = settingsNotKeptBox(texts, saves.notKept(), LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
        following.emplace(*box, saves, texts);
        box->show();
    }
    const auto sentence = [&](const char *key, const QString &file) {
        return texts.text(QString::fromLatin1(key), {{QStringLiteral("files"), settingsFileText(texts, file)}});
    };
    const QString noRoom = sentence("ui.settingsNotKeptAtExit", overlay);
    const QString noPermission = sentence("ui.settingsNotKeptNoPermission_4b9e21", appearance);
    EXPECT_EQ(box->text(), noRoom + QStringLiteral("\n\n") + noPermission);
    EXPECT_NE(noRoom.left(30), noPermission.left(30)) << "the two reasons read apart";

    // There is room again: the retry writes the overlay's file while the
    // warning is shown.
    clock.advance(AsyncWriteQueue::settingsRetryInterval);
    EXPECT_TRUE(waitUntil([&] { return box->text() == noPermission; })) << box->text().toStdString();
    EXPECT_TRUE(box->isVisible());

    ASSERT_TRUE(QFile::setPermissions(locked, open));
    clock.advance(AsyncWriteQueue::settingsRetryInterval);
    EXPECT_TRUE(waitUntil([&] { return !box->isVisible(); })) << "nothing is left to tell";
    EXPECT_EQ(box->result(), QDialog::Accepted);
    EXPECT_TRUE(saves.waiting().isEmpty());
}

// A file the streamer's account may not open (mode 000) holds settings as
// much as a broken one: it is set aside whole, by its owner's read or by the
// first write, and the change goes to a file of its own, never over it.
class ShellFileUnreadableTest : public ShellFileFullDiskTest {};

TEST_P(ShellFileUnreadableTest, AFileThatMayNotBeOpenedIsSetAsideWholeNotWrittenOver)
{
    if (overridesFilePermissions())
        return expectThisTestPassesWithoutPermissionOverride();
    const QByteArray held = R"({"keptBy":"the streamer"})";
    writeTestFile(filePath(row()), held);
    ASSERT_TRUE(QFile::setPermissions(filePath(row()), {}));
    std::shared_ptr<void> owner;
    row().open(*this, owner)();
    runWrites();
    EXPECT_TRUE(waitUntil([&] { return fileHolds(row()); })) << readTestFile(filePath(row())).toStdString();
    const QStringList aside =
        QDir(data()).entryList({row().fileName + QStringLiteral(".unreadable-*")}, QDir::Files | QDir::System);
    ASSERT_EQ(aside.size(), 1) << QDir(data()).entryList(QDir::Files).join(u", ").toStdString();
    const QString kept = QDir(data()).filePath(aside.first());
    ASSERT_TRUE(QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(readTestFile(kept), held) << "what it held is kept as it was";
    EXPECT_TRUE(told.isEmpty()) << told.join(u" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(ShellFiles, ShellFileUnreadableTest, ::testing::Range(0, int(shellFileRows().size())),
                         rowName);

// Start at login refused by a full disk says there is no room, not that the
// autostart folder may not be written to; a folder that cannot be made still
// says the latter.
TEST_F(ShellFilesTest, StartAtLoginRefusedByAFullDiskSaysThereIsNoRoom)
{
    std::shared_ptr<DesktopWindowController> window = windowController();
    SettingsWindowAdapter settings(*window, texts);
    {
        const ScopedFullDisk full;
        awaitTask(settings.setStartAtLogin(true));
    }
    EXPECT_FALSE(settings.startAtLogin());
    EXPECT_EQ(settings.lastError(), texts.text(QStringLiteral("ui.windowFailureStartAtLoginNoRoom")));

    const QString autostart = QDir(config()).filePath(QStringLiteral("autostart"));
    ASSERT_TRUE(QDir(autostart).removeRecursively());
    writeTestFile(autostart, "a file where the folder goes");
    awaitTask(settings.setStartAtLogin(true));
    EXPECT_FALSE(settings.startAtLogin());
    EXPECT_EQ(settings.lastError(), texts.text(QStringLiteral("ui.windowFailureStartAtLoginChange")));
}

// Every file the shell leaves in the data and config folders after every
// row's change is one of the table's: a new shell file that bypasses the
// kept writer fails here until it is moved onto it and given a row.
TEST_F(ShellFilesTest, EveryFileTheShellWritesIsInTheTable)
{
    std::vector<std::shared_ptr<void>> owners;
    for (const ShellFileRow &row : shellFileRows()) {
        owners.emplace_back();
        row.open(*this, owners.back())();
    }
    for (const ShellFileRow &row : shellFileRows())
        EXPECT_TRUE(waitUntil([&] { return fileHolds(row); })) << row.name;
    owners.clear();
    runWrites();

    QStringList known;
    for (const ShellFileRow &row : shellFileRows())
        known << row.fileName;
    QStringList unknown;
    for (const QString &folder : {data(), config()}) {
        QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString name = QDir(folder).relativeFilePath(files.next());
            const bool packaged = std::find(std::begin(packagedCopies), std::end(packagedCopies), name.toStdString())
                                  != std::end(packagedCopies);
            if (folder != data() || (!known.contains(name) && !packaged))
                unknown << name;
        }
    }
    EXPECT_TRUE(unknown.isEmpty()) << "written outside the table: " << unknown.join(u", ").toStdString();
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(saves.waiting().isEmpty());
}

} // namespace
