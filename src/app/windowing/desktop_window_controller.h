#pragma once

#include "app/windowing/desktop_window_preferences.h"
#include "core/common/lifetime_guard.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The main window and its tray icon. The window is frameless (the shell
// draws its own caption buttons and drag areas), at least 720 x 700, on top
// of other windows by default, and never closes by itself: a close request
// runs the exit sequence, which gives the exit hook (the running account's
// shutdown) up to 10 s before the process ends with 0.
//
// Every operation is safe to call at any time; failures that the caller
// cannot act on become lastError() rather than exceptions. changed() follows
// every change the views show (always-on-top, maximised, tray labels).
class DesktopWindowController final : public QObject {
    Q_OBJECT

public:
    using ExitHook = std::function<QCoro::Task<void>()>;
    // Ends the event loop with an exit code (QCoreApplication::exit in the program).
    using QuitApplication = std::function<void(int exitCode)>;

    static constexpr QSize baseMinimumSize{720, 700};
    static constexpr std::chrono::milliseconds exitHookLimit{10'000};
    static constexpr std::chrono::milliseconds frameWait{16};

    // The window is created at once (hidden); `systemTray` false keeps the
    // tray icon off even when the desktop has a tray (tests).
    DesktopWindowController(DesktopWindowPreferencesStore store, Clock &clock, QuitApplication quit,
                            bool systemTray = true, QObject *parent = nullptr);
    ~DesktopWindowController() override;

    // The main window; the application view fills it.
    QWidget *window() const { return _window; }

    // Once: reads the preferences, hides the native title bar, sets the
    // minimum size, keeps the window from closing by itself, applies
    // always-on-top and creates the tray icon. Throws when the preferences
    // cannot be applied.
    QCoro::Task<void> initialize();
    // Once, after the first frame: restores the saved placement, shows the
    // window, maximises when it was saved maximised and focuses it when a
    // focus was asked for before. Does nothing before initialize().
    QCoro::Task<void> activateAfterFirstFrame();
    // Before activation only remembers to focus then; afterwards un-hides,
    // restores a minimised window, raises and focuses it. Never throws.
    QCoro::Task<void> showAndFocus();
    // Repaints the whole window when it is shown and not exiting.
    QCoro::Task<void> refreshVisibleSurface();
    QCoro::Task<void> resetMinimumSize();
    // Throws nothing; a failure leaves the preference and becomes lastError().
    QCoro::Task<void> setAlwaysOnTop(bool value);
    // Sets the tray menu's labels in the language of `code` ("en" when unknown).
    QCoro::Task<void> setTrayLocale(QString code);
    // Once: saves the placement, hides the window and the tray icon, runs the
    // exit hook (at most 10 s, failures ignored) and ends the process with 0.
    QCoro::Task<void> exitApplication();

    void minimize();
    void toggleMaximized();
    bool isMaximized() const;

    void setExitHook(ExitHook hook) { _exitHook = std::move(hook); }
    bool hasExitHook() const { return static_cast<bool>(_exitHook); }

    const DesktopWindowPreferences &preferences() const { return _preferences; }
    const std::optional<QString> &lastError() const { return _lastError; }
    bool isInitialized() const { return _initialized; }
    bool isActivated() const { return _activated; }
    bool isExiting() const { return _exiting; }
    const QString &trayLanguage() const { return _trayLanguage; }
    // Show, always on top, quit; in the tray language.
    QStringList trayLabels() const;

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyAlwaysOnTop(bool value);
    void createTray();
    void applyTrayLabels();
    void capturePlacement();
    void savePreferences();
    void raiseAndFocus();

    DesktopWindowPreferencesStore _store;
    Clock &_clock;
    QuitApplication _quit;
    bool _systemTray;
    QPointer<QWidget> _window;
    DesktopWindowPreferences _preferences;
    std::unique_ptr<QSystemTrayIcon> _tray;
    std::unique_ptr<QMenu> _trayMenu;
    QAction *_trayShow = nullptr;
    QAction *_trayAlwaysOnTop = nullptr;
    QAction *_trayQuit = nullptr;
    QString _trayLanguage;
    QHash<QString, QString> _trayTexts;
    ExitHook _exitHook;
    std::optional<QString> _lastError;
    bool _initialized = false;
    bool _initializing = false;
    bool _activated = false;
    bool _activating = false;
    bool _focusRequested = false;
    bool _exiting = false;
    LifetimeGuard _lifetime;
};
