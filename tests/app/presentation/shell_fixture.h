/*
 * Sets up the shell's controllers for tests, with the network, credential store, browser and time
 * replaced by test doubles, so a case runs without a real account or release service. Data starts
 * in the fakes: a helper puts a token, a reply or a manifest there, and a controller picks it up
 * when its task is awaited. Views then take `context` and the controllers by reference. Teardown
 * disposes the controllers and turns the event loop while the fakes they use still exist.
 */
#pragma once

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_overlay.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/images/lumora_image_loader.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "app/distribution/desktop_update_controller.h"
#include "ui/localization/lumora_localization.h"
#include "app/presentation/shell_context.h"
#include "app/windowing/compact_overlay_window_app.h"
#include "app/windowing/desktop_window_controller.h"
#include "app/windowing/in_process_window_service.h"
#include "app/windowing/qt_window_management.h"
#include "app/windowing/xdg_autostart_registration.h"
#include "core/auth/application/auth_controller.h"
#include "core/auth/data/auth_api.h"
#include "core/auth/data/auth_token_storage.h"
#include "core/auth/domain/system_browser.h"
#include "core/deep_links/application/deep_link_service.h"
#include "support/await_task.h"
#include "support/fake_credential_store.h"
#include "support/fake_http_server.h"
#include "support/fake_release_service.h"
#include "support/recording_system_browser.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

// Everything a shell view needs, real and on 127.0.0.1: the account session
// against a fake product API, the update controller against a fake release
// service, the main window controller on temporary preferences, the English
// texts, and a theme scope on a virtual clock with animations off.

// The real Qt window and screens, no tray (close and minimise then end or
// minimise the program as on a desktop without one), a private autostart
// folder, and the compact overlay as a window tree of its own on `clock`,
// in English, without animations.
inline DesktopWindowPlatform shellWindowPlatform(const QString &directory, Clock *clock = nullptr)
{
    DesktopWindowPlatform platform;
    platform.window = std::make_unique<QtManagedWindow>();
    // Created before the overlay service, which receives a raw pointer to it. Returning `platform`
    // moves only the owning pointer, so that address stays valid.
    platform.displays = std::make_unique<QtDisplayService>();
    // Without a clock, no secondary window service is set.
    if (clock)
        platform.secondaryWindows = makeCompactOverlayWindowService(CompactOverlayEnvironment{
            .clock = clock,
            .displays = platform.displays.get(),
            .supportDirectory = directory,
            .makeTranslator = [directory]() -> std::unique_ptr<Translator> {
                // `directory` is captured by value because the factory can run after this function
                // has returned.
                auto localization = std::make_unique<LumoraLocalization>(directory + QStringLiteral("/overlay-locale"),
                                                                         QStringLiteral("en"));
                localization->initialize();
                return localization;
            },
            .animations = false});
    platform.startup = std::make_unique<XdgAutostartRegistration>(directory + QStringLiteral("/autostart"),
                                                                  QStringLiteral("/opt/lumora/lumora_desk"));
    platform.supportDirectory = directory;
    return platform;
}

// GoogleTest builds a new object for each case, so folders, fakes and session state do not carry
// over. The session is not restored yet and `updates` is null: a case picks its own starting state
// through the helpers.
class ShellTest : public ::testing::Test {
protected:
    ShellTest()
    {
        // Done here so that the fonts are loaded before SetUp() or a test body lays out a view.
        loadLumoraFonts();
        // The consent box's pulse still runs with this off, and tests step it with
        // clock.advance().
        scope.setAnimationsEnabled(false);
        localization.initialize();
    }
    ~ShellTest() override
    {
        // A derived fixture's members, such as `gate`, are already destroyed here, so no view of
        // theirs outlives the controllers it refers to.
        auth.dispose();
        // Null in a case that never called makeUpdates().
        if (updates)
            updates->dispose();
        // What dispose() cut short (a held-back exchange, a store operation)
        // resumes on the next turns: let it end while this case's session
        // still exists, not during the next case.
        settle();
    }

    // The last part has to match the name given to `storage`, or restoreSignedIn() would seed a
    // key that the session does not read.
    static QString refreshKey() { return QStringLiteral("lumora.auth.refresh_token.production"); }

    // The refresh token differs from the "refresh-0" that restoreSignedIn() stores, so a replaced
    // token can be told from the seeded one.
    static Json tokens(const std::string &name = "Ada")
    {
        return Json{{"accessToken", "access-1"},
                    {"refreshToken", "refresh-1"},
                    {"expiresIn", 3600},
                    {"user", {{"id", "u1"}, {"email", "ada@example.com"}, {"displayName", name}}}};
    }

    // Relies on an empty store: with no saved token there is nothing to refresh, so no reply is
    // queued.
    void restoreSignedOut() { awaitTask(auth.initialize()); }
    void restoreSignedIn()
    {
        // The token and the reply must both be in place before initialize(), which is awaited to
        // its end below.
        store.setValue(refreshKey(), QStringLiteral("refresh-0"));
        server.enqueue("POST", QStringLiteral("/api/v1/auth/refresh"), FakeResponse::json(200, tokens()));
        awaitTask(auth.initialize());
        // A failed ASSERT leaves only this helper; the calling test carries on unless it checks
        // HasFatalFailure().
        ASSERT_EQ(auth.status(), AuthStatus::signedIn);
    }

    void makeUpdates(InstallSource source = InstallSource::direct)
    {
        makeUpdates(AppBuildInfo{QStringLiteral("1.6.0"), 8, source, QStringLiteral("x64"), QStringLiteral("linux")});
    }
    // Call this before building a view that takes `*updates`. Initialisation has finished on
    // return, but no check has been asked for, so a test can still set the manifest first.
    void makeUpdates(const AppBuildInfo &info)
    {
        updates = std::make_unique<DesktopUpdateController>(
            std::make_unique<DesktopReleaseApi>(releases.baseUrl(), clock, temp.filePath(QStringLiteral("tmp"))), info,
            DesktopUpdatePreferencesStore(temp.filePath(QStringLiteral("app"))), browser,
            QUrl(QStringLiteral("https://lumora.example/download")));
        awaitTask(updates->initialize());
    }

    // With the default build the numbers run 1.6.0 < 1.9.0 < 2.0.0: the installed version is below
    // the minimum and the offered one is above it.
    static Json requiredManifest(const QByteArray &installer)
    {
        Json json = FakeReleaseService::manifest(QStringLiteral("2.0.0"), installer);
        json["policy"] = "required";
        json["updateRequired"] = true;
        json["minimumSupportedVersion"] = "1.9.0";
        return json;
    }

    // Events go straight to `widget` with no hit test, so it receives them even when something
    // covers it. The handlers have run on return; work they queue needs settle().
    static void click(QWidget *widget, QPoint at = QPoint(-1, -1))
    {
        ASSERT_NE(widget, nullptr);
        // A negative x selects the centre: the 40 x 40 consent box is clicked at (20, 20).
        const QPointF point = at.x() < 0 ? QPointF(widget->width() / 2.0, widget->height() / 2.0) : QPointF(at);
        QMouseEvent press(QEvent::MouseButtonPress, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        // Qt's button state on a release leaves out the button just let go, hence NoButton here
        // and LeftButton in the press.
        QMouseEvent release(QEvent::MouseButtonRelease, point, widget->mapToGlobal(point), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
    }

    // The button with that label on the topmost dialog open over `host`'s window.
    static LumoraButton *topDialogButton(QWidget &host, const QString &label)
    {
        const QList<LumoraOverlay *> open = LumoraOverlay::openOverlays(host.window());
        if (open.isEmpty())
            return nullptr;
        // Labels are compared exactly, so pass the text in the language currently shown. The
        // result is null when no overlay is open or none of its buttons matches.
        for (LumoraButton *button : open.last()->findChildren<LumoraButton *>())
            if (button->label() == label)
                return button;
        return nullptr;
    }

    // Runs queued calls and deferred deletions.
    static void settle()
    {
        // One round can queue work for the next, such as a handler that calls deleteLater().
        // Longer chains need waitUntil() on a condition instead.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            // processEvents() leaves deferred deletions pending when no event loop is running, as
            // in a test body, so they are sent explicitly.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Declared first and so destroyed last: the folder is removed after the members that were
    // given paths in it.
    QTemporaryDir temp;
    VirtualClock clock;
    LumoraThemeScope scope{clock, localization, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))};
    LumoraToastController toasts{clock};
    LumoraImageLoader images{clock};
    LumoraLocalization localization{temp.filePath(QStringLiteral("locale")), QStringLiteral("en")};
    RecordingSystemBrowser browser;
    ShellContext context{scope, localization, toasts, clock, browser,
                         ShellLinks{QUrl(QStringLiteral("https://lumora.example/")),
                                    QUrl(QStringLiteral("https://lumora.example/terms/")),
                                    QUrl(QStringLiteral("https://lumora.example/privacy/"))},
                         &images};
    FakeHttpServer server;
    FakeCredentialStore store;
    // Takes its address from `server`, which must be declared earlier. Replies are queued under
    // the full path, including this /api/v1 prefix.
    AuthApi authApi{server.url("/api/v1").toString()};
    AuthTokenStorage storage{store, QStringLiteral("production")};
    DeepLinkService deepLinks;
    AuthController auth{authApi, deepLinks, storage, browser, clock};
    FakeReleaseService releases{&clock};
    std::unique_ptr<DesktopUpdateController> updates;
    // Receives the exit codes from `window`, so a quit is recorded instead of ending the test
    // process. Declared before `window` to outlive its callback.
    QList<int> quitCodes;
    DesktopWindowController window{DesktopWindowPreferencesStore(temp.filePath(QStringLiteral("window"))),
                                   shellWindowPlatform(temp.filePath(QStringLiteral("window")), &clock), clock,
                                   [this](int code) { quitCodes.append(code); }};
};
