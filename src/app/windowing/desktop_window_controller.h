#pragma once

#include "app/windowing/desktop_window_preferences.h"
#include "app/windowing/secondary_window_service.h"
#include "app/windowing/startup_registration.h"
#include "app/windowing/tray_icon_service.h"
#include "app/windowing/window_management.h"
#include "core/common/lifetime_guard.h"
#include "features/stream/presentation/stream_workspace_window.h"

#include <QObject>
#include <QSizeF>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ScheduledTimer;
class QWidget;

// What the main window controller drives: the window, the displays, the
// tray icon (none when this desktop has no tray), the start-at-login entry,
// and where the tray's icon file and texts come from.
struct DesktopWindowPlatform {
    // The interface language's translation asset, as text; may complete later.
    using TranslationLoader = std::function<QCoro::Task<QByteArray>(QString languageCode)>;

    std::unique_ptr<ManagedWindow> window;
    std::unique_ptr<DisplayService> displays;
    std::unique_ptr<TrayIconService> tray;
    std::unique_ptr<StartupRegistration> startup;
    // Further windows of this process (the compact overlay); none where
    // the program opens no other window.
    std::unique_ptr<SecondaryWindowService> secondaryWindows;
    QString supportDirectory;
    TranslationLoader loadTranslations;

    // Qt's window, screens and tray; the user's autostart folder.
    static DesktopWindowPlatform forThisDesktop(QString supportDirectory);
    // The packaged translation asset of a language.
    static QCoro::Task<QByteArray> packagedTranslations(QString languageCode);
};

// What a failure of the main window controller was about.
enum class DesktopWindowFailure {
    // Moving, restoring, sizing or stacking the window.
    window,
    // Reading or changing whether Lumora starts at login.
    startAtLoginCheck,
    startAtLoginChange,
    // The autostart entry could not be written because the disk is full.
    startAtLoginNoRoom,
    // The desktop has no usable tray: closing or minimising to it is off.
    trayUnavailable,
    // Hiding the window to the tray failed.
    hideToTray,
};

// The main window and its tray icon: what closing and minimising mean (the
// tray or the end of the program), the orderly exit, start at login, always
// on top, and the window's placement across restarts and displays. Built
// once at start-up and never disposed; it is the only writer of the window
// preferences file.
//
// Operations never throw to their caller except initialize(); failures the
// streamer should see become lastError(). changed() follows every change the
// caption buttons and the settings show.
class DesktopWindowController final : public QObject, public StreamWorkspaceWindow {
    Q_OBJECT

public:
    using ShutdownHook = std::function<QCoro::Task<void>()>;
    // Ends the event loop with an exit code (QCoreApplication::exit in the program).
    using QuitApplication = std::function<void(int exitCode)>;

    struct TrayMenuLabels {
        QString showWindow = QStringLiteral("Show Lumora");
        QString alwaysOnTop = QStringLiteral("Always on Top");
        QString exit = QStringLiteral("Exit Lumora");
        bool operator==(const TrayMenuLabels &) const = default;
    };

    static constexpr std::chrono::milliseconds placementSaveDelay{300};
    static constexpr std::chrono::milliseconds minimizeToTrayDelay{60};
    static constexpr std::chrono::milliseconds frameTime{16};
    static constexpr std::chrono::milliseconds shutdownHookLimit{10'000};
    static constexpr const char *trayIconAsset = ":/lumora/assets/images/lumora-logo.svg";
    static constexpr const char *trayIconFileName = "lumora_tray.svg";
    static constexpr const char *trayToolTip = "Lumora Desk";

    DesktopWindowController(DesktopWindowPreferencesStore store, DesktopWindowPlatform platform, Clock &clock,
                            QuitApplication quit, QObject *parent = nullptr);
    ~DesktopWindowController() override;

    // The main window; the application view fills it.
    QWidget *window() const;
    ManagedWindow &managedWindow() const { return *_platform.window; }
    DisplayService &displays() const { return *_platform.displays; }
    SecondaryWindowService *secondaryWindows() const { return _platform.secondaryWindows.get(); }

    // Once: reads the preferences, checks the start-at-login entry, hides the
    // title bar, applies the minimum size, prevent-close and always-on-top,
    // and creates the tray icon. Window-manager failures reach the caller.
    QCoro::Task<void> initialize();
    // Once, after the first frame: restores the saved placement, shows the
    // window (maximised when it was) and focuses it when a focus was asked for.
    QCoro::Task<void> activateAfterFirstFrame();
    // Brings the window to the front (tray, later launches, quick markers);
    // before activation it only asks activation to focus the window.
    QCoro::Task<void> showAndFocus();
    // Makes the window draw itself again after it was shown or restored.
    QCoro::Task<void> refreshVisibleSurface();
    // The close button and the window's close request: to the tray when
    // close-to-tray is on and the tray works, otherwise the exit.
    QCoro::Task<void> requestClose();
    QCoro::Task<void> hideToTray(bool capturePlacement = true);
    void minimizeWindow();
    void toggleMaximized();
    // Once: saves the placement, hides the window, removes the tray icon,
    // runs the shutdown hook (at most 10 s) and ends the program with 0.
    QCoro::Task<void> exitApplication();

    QCoro::Task<void> setAlwaysOnTop(bool value);
    QCoro::Task<void> setStartWithWindows(bool value);
    QCoro::Task<void> setMinimizeToTray(bool value);
    QCoro::Task<void> setCloseToTray(bool value);
    // The tray menu in the interface language (English when unknown).
    QCoro::Task<void> setTrayLocale(QString languageCode);

    // The live workspace's width requests (content widths in logical pixels).
    QCoro::Task<void> setMinimumContentWidth(double currentContentWidth, double requiredContentWidth) override;
    QCoro::Task<void> ensureContentWidth(double currentContentWidth, double requiredContentWidth) override;
    QCoro::Task<void> resetMinimumSize();

    void setShutdownHook(ShutdownHook hook) { _shutdownHook = std::move(hook); }
    bool hasShutdownHook() const { return static_cast<bool>(_shutdownHook); }

    const DesktopWindowPreferences &preferences() const { return _preferences; }
    // The name the preferences file was kept under when it could not be read.
    const std::optional<QString> &preferencesSetAside() const { return _store.setAside(); }
    // The last failure in English words, for logs and diagnostics; the kind
    // of it, which the settings page words in the streamer's language.
    const std::optional<QString> &lastError() const { return _lastError; }
    std::optional<DesktopWindowFailure> lastFailure() const { return _lastError ? std::optional(_lastFailure) : std::nullopt; }
    bool isMaximized() const { return _isMaximized; }
    bool trayReady() const { return _trayReady; }
    bool isInitialized() const { return _initialized; }
    bool isActivated() const { return _activated; }
    bool isExiting() const { return _exiting; }
    bool isHidden() const { return _hidden; }
    QSizeF minimumSize() const { return _minimumSize; }
    const std::optional<QString> &trayLanguage() const { return _trayLanguage; }
    const TrayMenuLabels &trayLabels() const { return _trayLabels; }
    // The tray menu as it is built from the labels and the preferences.
    QList<TrayMenuItem> trayMenu() const;
    // Completes when every preference write started so far has ended.
    QCoro::Task<void> preferencesWritten() const { return _store.idle(); }

Q_SIGNALS:
    void changed();
    // The window was put anew in the window manager's stacking: "Always on
    // top" switched, or the window brought to the front. A window of this
    // program that belongs above it (the compact overlay) raises itself.
    void stackingChanged();

private:
    void connectWindow();
    void disconnectWindow();
    void connectTray();
    void disconnectTray();

    QCoro::Task<void> initializeTray();
    QString materializeTrayIcon();
    void refreshTrayMenu();
    void onTrayMenuItem(const QString &key);

    void onMinimized();
    // A hide to the tray still waiting for its moment does not happen.
    void cancelMinimizeToTray();
    void onMaximized();
    void onUnmaximized();
    void onRestored();

    QCoro::Task<void> waitForFrame();
    QCoro::Task<void> refreshSurfaceAfterShow();
    QCoro::Task<void> restorePlacement();
    QCoro::Task<void> capturePlacement();
    void schedulePlacementSave();
    std::optional<DisplayInfo> displayForWindow(const QRectF &bounds) const;
    void applyMinimumSize(QSizeF size);

    void recordError(DesktopWindowFailure kind, QString text);
    QCoro::Task<void> persist();
    void replacePreferences(const DesktopWindowPreferences::Change &change);

    DesktopWindowPreferencesStore _store;
    DesktopWindowPlatform _platform;
    Clock &_clock;
    QuitApplication _quit;
    DesktopWindowPreferences _preferences;
    std::unique_ptr<ScheduledTimer> _placementSaveTimer;
    std::unique_ptr<ScheduledTimer> _minimizeTimer;
    ShutdownHook _shutdownHook;
    std::optional<QRectF> _lastNormalBounds;
    bool _initialized = false;
    bool _initializing = false;
    bool _activated = false;
    bool _activating = false;
    bool _shown = false;
    bool _refreshingSurface = false;
    bool _focusWhenActivated = false;
    bool _hidden = false;
    bool _trayReady = false;
    TrayMenuLabels _trayLabels;
    std::optional<QString> _trayLanguage;
    int _trayLocaleGeneration = 0;
    bool _exiting = false;
    bool _minimizingToTray = false;
    bool _isMaximized = false;
    // Activation shows a window that was closed maximised and maximises it
    // a frame later; in between the window is not resized.
    struct ContentWidthRequest {
        double current;
        double required;
    };
    bool _maximizePending = false;
    std::optional<ContentWidthRequest> _waitingContentWidth;
    std::optional<QString> _lastError;
    DesktopWindowFailure _lastFailure = DesktopWindowFailure::window;
    QSizeF _minimumSize{720, 700};
    QList<QMetaObject::Connection> _windowConnections;
    QList<QMetaObject::Connection> _trayConnections;
    LifetimeGuard _lifetime;
};
