#include "desktop_core_fixture.h"

#include "core/common/async_write_queue.h"
#include "core/common/json.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/data/lumora_notes_store.h"
#include "features/ai_summary/data/summary_settings_store.h"
#include "features/hotkeys/data/lumora_hotkey_preferences_store.h"
#include "features/hotkeys/domain/lumora_hotkey_binding.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music/data/music_request_settings_store.h"
#include "features/music/data/spotify_request_store.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music_links/data/music_link_request_store.h"
#include "features/settings/data/chat_behavior_settings_store.h"
#include "features/tts/data/tts_audio_output_preferences_store.h"
#include "features/tts/data/tts_provider_preferences_store.h"
#include "features/tiktok/data/tiktok_automation_settings_store.h"
#include "features/tts/data/gemini_tts_settings_store.h"
#include "features/tts/data/tts_text_settings_store.h"
#include "features/widgets/application/widget_management_controller.h"
#include "features/widgets/data/widget_address_store.h"
#include "app/runtime/platform_connections_coordinator.h"
#include "ui/localization/settings_file_text.h"
#include "support/full_disk.h"
#include "support/test_file.h"

#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

namespace {

// One setting the streamer changes while the disk is full: how to change it
// through the account's core, the file it lives in, and whether that file
// holds the new value.
struct FullDiskSetting {
    const char *name;
    std::function<QString()> fileName;
    std::function<void(DesktopCoreController &)> change;
    std::function<bool(const QByteArray &stored)> holdsChange;
    // What the change builds on, made while the disk still has room.
    std::function<QCoro::Task<void>(DesktopCoreController &)> prepare = nullptr;
};

// A setter's task goes on by itself; its write is watched through the file.
void leaveRunning(QCoro::Task<void> task) { Q_UNUSED(task); }

bool storedFlag(const QByteArray &stored, const char *key, bool expected, const char *section = nullptr)
{
    try {
        Json json = parseJson(stored);
        if (section)
            json = json.is_object() && json.contains(section) ? json.at(section) : Json();
        return json.is_object() && json.contains(key) && json.at(key).is_boolean() && json.at(key).get<bool>() == expected;
    } catch (...) {
        return false;
    }
}

bool storedVolume(const QByteArray &stored, double expected)
{
    try {
        const Json json = parseJson(stored);
        return json.is_object() && json.contains("volume") && json.at("volume").is_number()
               && json.at("volume").get<double>() == expected;
    } catch (...) {
        return false;
    }
}

// A widget of the streamer's, stored while the disk has room.
QCoro::Task<void> makeAWidget(DesktopCoreController &core)
{
    WidgetManagementController &widgets = core.widgetManagement();
    co_await widgets.initialize();
    co_await widgets.create(QStringLiteral("Chat"), QStringLiteral("chat"));
}

// The streamer copies the widget's browser-source address: the port the
// address carries is kept for the widget.
QCoro::Task<void> copyTheWidgetAddress(DesktopCoreController &core)
{
    WidgetManagementController &widgets = core.widgetManagement();
    co_await widgets.browserSourceUrl(widgets.instances().value(0).id());
}

QString notesFileName()
{
    // The fixture's account is "u1".
    return QFileInfo(LumoraNotesStore(QStringLiteral("u1"), QStringLiteral("/")).filePath()).fileName();
}

const FullDiskSetting fullDiskSettings[] = {
    {"chatBehavior", [] { return ChatBehaviorSettingsStore::fileName(); },
     [](DesktopCoreController &core) { core.setShowEventsPanel(false); },
     [](const QByteArray &stored) { return storedFlag(stored, "showEventsPanel", false); }},
    {"speechText", [] { return TtsTextSettingsStore::fileName(); },
     [](DesktopCoreController &core) { core.setTtsSpeakEmoji(false); },
     [](const QByteArray &stored) { return storedFlag(stored, "speakEmoji", false); }},
    {"gemini", [] { return GeminiTtsSettingsStore::fileName(); },
     [](DesktopCoreController &core) { core.setGeminiProviderExpanded(false); },
     [](const QByteArray &stored) { return storedFlag(stored, "providerExpanded", false); }},
    {"tiktokAutomation", [] { return TikTokAutomationSettingsStore::fileName; },
     [](DesktopCoreController &core) { core.platforms().setTikTokAutoConnectWhenAnotherPlatformGoesLive(true); },
     [](const QByteArray &stored) { return storedFlag(stored, "autoConnectWhenAnotherPlatformGoesLive", true); }},
    {"musicRequests", [] { return QString::fromLatin1(MusicRequestSettingsStore::fileName); },
     [](DesktopCoreController &core) {
         leaveRunning(core.musicRequests().updateSettings(core.musicRequests().settings().copyWith({.enabled = false})));
     },
     [](const QByteArray &stored) { return storedFlag(stored, "enabled", false); }},
    {"speechVolume", [] { return TtsAudioOutputPreferencesStore::fileName(); },
     [](DesktopCoreController &core) { leaveRunning(core.setTtsChatVolume(0.5)); },
     [](const QByteArray &stored) { return storedVolume(stored, 0.5); }},
    {"spotifyRequests", [] { return QString::fromLatin1(SpotifyRequestStore::fileName); },
     [](DesktopCoreController &core) {
         leaveRunning(core.spotifyRequests().updateSettings(core.spotifyRequests().settings().copyWith({.queueLimit = 7})));
     },
     [](const QByteArray &stored) {
         try {
             const Json json = parseJson(stored);
             return json.contains("settings") && json.at("settings").value("queueLimit", 0) == 7;
         } catch (...) {
             return false;
         }
     }},
    {"musicLinkRequests", [] { return QString::fromLatin1(MusicLinkRequestStore::fileName); },
     [](DesktopCoreController &core) {
         leaveRunning(core.musicLinkRequests().updateSettings(core.musicLinkRequests().settings().copyWith({.allowVk = false})));
     },
     [](const QByteArray &stored) { return storedFlag(stored, "allowVk", false, "settings"); }},
    {"speechProvider", [] { return TtsProviderPreferencesStore::fileName(); },
     [](DesktopCoreController &core) { leaveRunning(core.setWindowsTtsRate(3)); },
     [](const QByteArray &stored) {
         try {
             const Json json = parseJson(stored);
             return json.value("windowsRate", 0) == 3;
         } catch (...) {
             return false;
         }
     }},
    {"summary", [] { return QString::fromLatin1(SummarySettingsStore::fileName); },
     [](DesktopCoreController &core) { leaveRunning(core.setSummaryVoiceEnabled(false)); },
     [](const QByteArray &stored) { return storedFlag(stored, "voiceEnabled", false); }},
    {"hotkeys", [] { return LumoraHotkeyPreferencesStore::fileName(); },
     [](DesktopCoreController &core) {
         QCoro::Task<std::optional<QString>> setting = core.setGlobalHotkey(
             QStringLiteral("add_stream_marker"),
             DesktopCoreController::GlobalHotkeyKeys{.keyCode = LumoraHotkeyBinding::f1Usage + 8, .keyLabel = QStringLiteral("F9")});
         Q_UNUSED(setting);
     },
     [](const QByteArray &stored) { return stored.contains("F9"); }},
    {"widgetAddresses", [] { return WidgetAddressStore::fileName(); },
     [](DesktopCoreController &core) { leaveRunning(copyTheWidgetAddress(core)); },
     [](const QByteArray &stored) {
         try {
             const Json json = parseJson(stored);
             return json.contains("ports") && json.at("ports").is_object() && json.at("ports").size() == 1;
         } catch (...) {
             return false;
         }
     },
     makeAWidget},
    {"notes", [] { return notesFileName(); },
     [](DesktopCoreController &core) { core.notes().create(QStringLiteral("typed on a full disk")); },
     [](const QByteArray &stored) { return stored.contains("typed on a full disk"); }},
};

// When the disk has room again: the program goes on (the write is tried
// again on the clock), or the streamer quits at once.
enum class RoomReturns { whileRunning, beforeExit };

using FullDiskCase = std::tuple<int, RoomReturns>;

class DesktopCoreFullDiskTest : public DesktopCoreTest, public ::testing::WithParamInterface<FullDiskCase> {
protected:
    QString filePath(const FullDiskSetting &setting) const { return data.filePath(setting.fileName()); }

    // Lets queued writes run on the event loop, without moving the clock.
    static void runWrites()
    {
        for (int i = 0; i < 20; ++i)
            settle();
    }
};

TEST_P(DesktopCoreFullDiskTest, AChangeRefusedByAFullDiskIsWrittenOnceThereIsRoom)
{
    const FullDiskSetting &setting = fullDiskSettings[std::get<0>(GetParam())];
    const RoomReturns room = std::get<1>(GetParam());
    std::unique_ptr<DesktopCoreController> core = create();
    if (setting.prepare)
        awaitTask(setting.prepare(*core));
    runWrites();
    core->clearStatusMessage();
    const QByteArray before = readTestFile(filePath(setting));

    {
        const ScopedFullDisk full;
        setting.change(*core);
        // The notes save 350 ms after the last change.
        clock.advance(LumoraNotesController::autosaveDelay);
        runWrites();
        if (std::string_view(setting.name) == "notes") {
            ASSERT_TRUE(waitUntil([&] { return core->notes().lastSaveError().has_value(); }));
            EXPECT_TRUE(core->notes().lastSaveError()->contains(QStringLiteral("No space left on device")));
        } else {
            ASSERT_TRUE(waitUntil([&] { return core->statusMessage().has_value(); })) << "the refused write is told";
            EXPECT_TRUE(core->statusMessage()->contains(QStringLiteral("No space left on device")))
                << core->statusMessage()->toStdString();
        }
        EXPECT_EQ(readTestFile(filePath(setting)), before) << "the old file stays whole";

        // Still full: the next try fails too and is not told again.
        core->clearStatusMessage();
        clock.advance(AsyncWriteQueue::settingsRetryInterval);
        runWrites();
        EXPECT_FALSE(core->statusMessage().has_value()) << core->statusMessage().value_or(QString()).toStdString();
        EXPECT_FALSE(setting.holdsChange(readTestFile(filePath(setting))));
    }

    if (room == RoomReturns::whileRunning) {
        clock.advance(AsyncWriteQueue::settingsRetryInterval);
        EXPECT_TRUE(waitUntil([&] { return setting.holdsChange(readTestFile(filePath(setting))); }))
            << "written within one retry interval of the room returning: " << readTestFile(filePath(setting)).toStdString();
        if (std::string_view(setting.name) == "notes") {
            EXPECT_TRUE(waitUntil([&] { return !core->notes().lastSaveError(); })) << "the failure is no longer shown";
        }
    }
    awaitTask(core->shutdown());
    EXPECT_TRUE(setting.holdsChange(readTestFile(filePath(setting))))
        << "on disk at exit: " << readTestFile(filePath(setting)).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DesktopCoreFullDiskTest,
    ::testing::Combine(::testing::Range(0, int(std::size(fullDiskSettings))),
                       ::testing::Values(RoomReturns::whileRunning, RoomReturns::beforeExit)),
    [](const ::testing::TestParamInfo<FullDiskCase> &row) {
        return std::string(fullDiskSettings[std::get<0>(row.param)].name)
               + (std::get<1>(row.param) == RoomReturns::whileRunning ? "_RoomWhileRunning" : "_RoomBeforeExit");
    });

class DesktopCoreNotKeptAtExitTest : public DesktopCoreTest, public ::testing::WithParamInterface<int> {};

// Quitting while the disk is still full: the change is not on disk, and the
// program knows which file it could not keep, for the message at exit.
TEST_P(DesktopCoreNotKeptAtExitTest, AChangeStillRefusedAtExitIsNamedAsNotKept)
{
    const FullDiskSetting &setting = fullDiskSettings[GetParam()];
    std::unique_ptr<DesktopCoreController> core = create();
    if (setting.prepare)
        awaitTask(setting.prepare(*core));
    for (int i = 0; i < 20; ++i)
        settle();
    {
        const ScopedFullDisk full;
        setting.change(*core);
        // The notes save 350 ms after the last change.
        clock.advance(LumoraNotesController::autosaveDelay);
        for (int i = 0; i < 20; ++i)
            settle();
        ASSERT_TRUE(waitUntil([&] { return saves.waiting().contains(setting.fileName()); }));
        awaitTask(core->shutdown());
        core.reset();
        EXPECT_TRUE(saves.waiting().contains(setting.fileName())) << saves.waiting().join(u", ").toStdString();
    }
    EXPECT_TRUE(hasSettingsFileText(setting.fileName())) << "the warning at exit names its settings";
    EXPECT_FALSE(setting.holdsChange(readTestFile(data.filePath(setting.fileName()))));
}

INSTANTIATE_TEST_SUITE_P(Settings, DesktopCoreNotKeptAtExitTest, ::testing::Range(0, int(std::size(fullDiskSettings))),
                         [](const ::testing::TestParamInfo<int> &row) {
                             return std::string(fullDiskSettings[row.param].name);
                         });

} // namespace

namespace {

// Files of a session that are not settings or queue files: the database
// SQLite keeps (with its write-ahead log) retries nothing by itself, its
// writes are the core's queues' and are told on the status line too.
const char *const databaseFileSuffixes[] = {".sqlite", ".sqlite-wal", ".sqlite-shm", ".sqlite-journal"};

class DesktopCoreWrittenFilesTest : public DesktopCoreTest {};

// Every file a session leaves in the data folder is one of the table's, so a
// new settings file that bypasses the kept writer fails here until it is
// moved onto it and given a row.
TEST_F(DesktopCoreWrittenFilesTest, EveryFileASessionWritesIsInTheFullDiskTable)
{
    std::unique_ptr<DesktopCoreController> core = create();
    for (const FullDiskSetting &setting : fullDiskSettings)
        if (setting.prepare)
            awaitTask(setting.prepare(*core));
    for (const FullDiskSetting &setting : fullDiskSettings)
        setting.change(*core);
    clock.advance(LumoraNotesController::autosaveDelay);
    // Some changes meet in one file (the song request settings share
    // fields), so each file is waited for, not each value.
    for (const FullDiskSetting &setting : fullDiskSettings)
        EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(data.filePath(setting.fileName())); })) << setting.name;
    awaitTask(core->shutdown());
    core.reset();

    QStringList known;
    for (const FullDiskSetting &setting : fullDiskSettings)
        known << setting.fileName();
    QStringList unknown;
    QDirIterator files(data.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString name = QDir(data.path()).relativeFilePath(path);
        const bool database = std::any_of(std::begin(databaseFileSuffixes), std::end(databaseFileSuffixes),
                                          [&](const char *suffix) { return name.endsWith(QLatin1String(suffix)); });
        if (!known.contains(name) && !database)
            unknown << name;
    }
    EXPECT_TRUE(unknown.isEmpty()) << "written outside the table: " << unknown.join(u", ").toStdString();
    EXPECT_TRUE(saves.waiting().isEmpty());
}

} // namespace
