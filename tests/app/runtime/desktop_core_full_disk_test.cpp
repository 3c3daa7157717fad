#include "desktop_core_fixture.h"

#include "core/common/async_write_queue.h"
#include "core/common/json.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/data/lumora_notes_store.h"
#include "features/settings/data/chat_behavior_settings_store.h"
#include "features/tiktok/data/tiktok_automation_settings_store.h"
#include "features/tts/data/gemini_tts_settings_store.h"
#include "features/tts/data/tts_text_settings_store.h"
#include "app/runtime/platform_connections_coordinator.h"
#include "support/full_disk.h"
#include "support/test_file.h"

#include <QFile>

#include <algorithm>
#include <functional>

namespace {

// One setting the streamer changes while the disk is full: how to change it
// through the account's core, the file it lives in, and whether that file
// holds the new value.
struct FullDiskSetting {
    const char *name;
    std::function<QString()> fileName;
    std::function<void(DesktopCoreController &)> change;
    std::function<bool(const QByteArray &stored)> holdsChange;
};

bool storedFlag(const QByteArray &stored, const char *key, bool expected)
{
    try {
        const Json json = parseJson(stored);
        return json.is_object() && json.contains(key) && json.at(key).is_boolean() && json.at(key).get<bool>() == expected;
    } catch (...) {
        return false;
    }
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
        if (std::string_view(setting.name) == "notes")
            EXPECT_TRUE(waitUntil([&] { return !core->notes().lastSaveError(); })) << "the failure is no longer shown";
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

} // namespace
