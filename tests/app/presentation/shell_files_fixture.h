#pragma once

// The shell's own files as the program builds their owners: each owner
// over the test's data folder with one FileSaves on a virtual clock, whose
// refused saves are told as the application view tells them (a warning
// toast in the streamer's language, here Russian).

#include "app/distribution/desktop_release_api.h"
#include "app/distribution/desktop_update_controller.h"
#include "app/presentation/file_save_notices.h"
#include "app/windowing/compact_overlay_controller.h"
#include "app/windowing/compact_overlay_window_placement.h"
#include "app/windowing/desktop_window_controller.h"
#include "app/windowing/xdg_autostart_registration.h"
#include "core/common/file_saves.h"
#include "core/common/json.h"
#include "ui/design_system/theme/lumora_theme_controller.h"
#include "ui/design_system/theme/lumora_theme_preferences_store.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/lumora_localization.h"

#include "../windowing/fake_desktop_platform.h"
#include "support/await_task.h"
#include "support/fake_stream_workspace_facade.h"
#include "support/recording_system_browser.h"
#include "support/test_file.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class ShellFilesTest;

// One shell file the streamer changes: its owner as the program builds it,
// the change through the owner, and whether the file holds it.
struct ShellFileRow {
    const char *name;
    QString fileName;
    // Builds the owner into `owner` (which keeps it alive) and gives the change.
    std::function<std::function<void()>(ShellFilesTest &, std::shared_ptr<void> &owner)> open;
    std::function<bool(const Json &stored)> holdsChange;
};

// The owners' builders are used by the table's rows, so the fixture's
// members are open to them.
class ShellFilesTest : public ::testing::Test {
public:
    ShellFilesTest()
    {
        texts.initialize();
        texts.setLanguage(QStringLiteral("ru"));
        saves.setTell([this, toast = toastRefusedSaves(toasts, texts)](const QString &text) {
            toast(text);
            told << toasts.entries().value(toasts.entries().size() - 1).message;
        });
    }
    ~ShellFilesTest() override { saves.setTell({}); }

    QString data() const { return dataFolder.path(); }
    QString config() const { return configFolder.path(); }
    QString filePath(const ShellFileRow &row) const { return QDir(data()).filePath(row.fileName); }
    bool fileHolds(const ShellFileRow &row) const
    {
        try {
            const Json json = parseJson(readTestFile(filePath(row)));
            return json.is_object() && row.holdsChange(json);
        } catch (...) {
            return false;
        }
    }

    // Lets queued writes run on the event loop, without moving the clock.
    static void runWrites()
    {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The window controller over fakes of the window, screens and tray, its
    // autostart entry in the test's config folder.
    std::shared_ptr<DesktopWindowController> windowController()
    {
        DesktopWindowPlatform platform;
        auto window = std::make_unique<FakeManagedWindow>();
        window->currentBounds = QRectF(100, 100, 1000, 800);
        auto displays = std::make_unique<FakeDisplayService>();
        displays->list = {display("main", {0, 0}, {1920, 1080})};
        displays->primaryId = QStringLiteral("main");
        platform.window = std::move(window);
        platform.displays = std::move(displays);
        platform.tray = std::make_unique<FakeTrayIconService>();
        platform.startup = std::make_unique<XdgAutostartRegistration>(QDir(config()).filePath(QStringLiteral("autostart")),
                                                                      QStringLiteral("/opt/lumora/lumora_desk"));
        platform.supportDirectory = data();
        auto controller = std::make_shared<DesktopWindowController>(DesktopWindowPreferencesStore(data(), &saves),
                                                                    std::move(platform), clock, [](int) {});
        awaitTask(controller->initialize());
        return controller;
    }

    std::shared_ptr<DesktopUpdateController> updateController()
    {
        // The release service is never asked: no check is started.
        AppBuildInfo info{QStringLiteral("1.6.0"), 8, InstallSource::direct, QStringLiteral("x64"),
                          QStringLiteral("linux")};
        auto updates = std::make_shared<DesktopUpdateController>(
            std::make_unique<DesktopReleaseApi>(QStringLiteral("http://127.0.0.1:9"), clock,
                                                downloads.path()),
            info, DesktopUpdatePreferencesStore(data(), &saves), browser, QUrl(QStringLiteral("https://lumora.example")));
        return std::shared_ptr<DesktopUpdateController>(updates.get(), [updates](DesktopUpdateController *) mutable {
            updates->dispose();
            updates.reset();
        });
    }

    std::shared_ptr<CompactOverlayController> overlayController()
    {
        std::unique_ptr<CompactOverlayController> made =
            awaitTask(CompactOverlayController::create(workspace, texts, clock, data(), nullptr, &saves));
        return std::shared_ptr<CompactOverlayController>(made.release(), [](CompactOverlayController *controller) {
            controller->dispose();
            delete controller;
        });
    }

    QTemporaryDir dataFolder;
    QTemporaryDir configFolder;
    QTemporaryDir textsFolder;
    QTemporaryDir downloads;
    VirtualClock clock;
    FileSaves saves{clock};
    LumoraLocalization texts{textsFolder.path(), QStringLiteral("en")};
    LumoraToastController toasts{clock};
    RecordingSystemBrowser browser;
    FakeStreamWorkspaceFacade workspace;
    // The toasts' texts of the refused saves, as shown.
    QStringList told;
};

// A setter's task goes on by itself; its write is watched through the file.
inline void leaveRunning(QCoro::Task<void> task) { Q_UNUSED(task); }

inline bool jsonFlag(const Json &json, const char *key, bool expected)
{
    return json.contains(key) && json.at(key).is_boolean() && json.at(key).get<bool>() == expected;
}

inline bool jsonText(const Json &json, const char *key, const char *expected)
{
    return json.contains(key) && json.at(key).is_string() && json.at(key).get<std::string>() == expected;
}

