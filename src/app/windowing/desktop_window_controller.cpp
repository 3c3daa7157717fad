// The desktop window controller's life cycle, showing, minimising, closing,
// exit and its switches. The other members live beside it by job: `_tray`
// (the system tray and hiding to it) and `_placement` (placement and sizing).

#include "app/windowing/desktop_window_controller.h"

#include "app/windowing/qt_tray_icon_service.h"
#include "app/windowing/qt_window_management.h"
#include "app/windowing/window_placement_rules.h"
#include "app/windowing/xdg_autostart_registration.h"
#include "core/common/cancellation_token.h"
#include "core/common/checked_file_save.h"
#include "core/common/clock.h"
#include "core/common/first_of.h"
#include "core/common/lumora_exception.h"

#include <QDebug>
#include <QFile>
#include <QWidget>

#include <utility>

namespace {

// Runs a task to its end and swallows its failure.
QCoro::Task<void> ignoringFailure(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

DesktopWindowPlatform DesktopWindowPlatform::forThisDesktop(QString supportDirectory)
{
    DesktopWindowPlatform platform;
    platform.window = std::make_unique<QtManagedWindow>();
    platform.displays = std::make_unique<QtDisplayService>();
    platform.tray = std::make_unique<QtTrayIconService>();
    platform.startup = std::make_unique<XdgAutostartRegistration>(XdgAutostartRegistration::forThisUser());
    platform.supportDirectory = std::move(supportDirectory);
    platform.loadTranslations = &DesktopWindowPlatform::packagedTranslations;
    return platform;
}

QCoro::Task<QByteArray> DesktopWindowPlatform::packagedTranslations(QString languageCode)
{
    QFile file(QStringLiteral(":/lumora/translations/%1.json").arg(languageCode));
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("No translations for %1").arg(languageCode));
    co_return file.readAll();
}

DesktopWindowController::DesktopWindowController(DesktopWindowPreferencesStore store, DesktopWindowPlatform platform,
                                                 Clock &clock, QuitApplication quit, QObject *parent)
    : QObject(parent), _store(std::move(store)), _platform(std::move(platform)), _clock(clock),
      _quit(std::move(quit))
{
    if (!_platform.loadTranslations)
        _platform.loadTranslations = &DesktopWindowPlatform::packagedTranslations;
}

DesktopWindowController::~DesktopWindowController()
{
    _lifetime.dispose();
    disconnectWindow();
    disconnectTray();
    if (_platform.tray && _trayReady) {
        try {
            _platform.tray->destroy();
        } catch (...) {
        }
    }
}

QWidget *DesktopWindowController::window() const { return _platform.window->widget(); }

void DesktopWindowController::connectWindow()
{
    ManagedWindow *window = _platform.window.get();
    _windowConnections = {
        connect(window, &ManagedWindow::closeRequested, this, [this] { QCoro::Task<void> run = requestClose(); }),
        connect(window, &ManagedWindow::minimized, this, &DesktopWindowController::onMinimized),
        connect(window, &ManagedWindow::maximized, this, &DesktopWindowController::onMaximized),
        connect(window, &ManagedWindow::unmaximized, this, &DesktopWindowController::onUnmaximized),
        connect(window, &ManagedWindow::restored, this, &DesktopWindowController::onRestored),
        connect(window, &ManagedWindow::moved, this, &DesktopWindowController::schedulePlacementSave),
        connect(window, &ManagedWindow::resized, this, &DesktopWindowController::schedulePlacementSave),
    };
}

void DesktopWindowController::disconnectWindow()
{
    for (const QMetaObject::Connection &connection : std::as_const(_windowConnections))
        disconnect(connection);
    _windowConnections.clear();
}

void DesktopWindowController::recordError(DesktopWindowFailure kind, QString text)
{
    _lastError = std::move(text);
    _lastFailure = kind;
    if (!_exiting)
        Q_EMIT changed();
}

QCoro::Task<void> DesktopWindowController::persist() { return _store.write(_preferences); }

void DesktopWindowController::replacePreferences(const DesktopWindowPreferences::Change &change)
{
    _preferences = _preferences.copyWith(change);
}

QCoro::Task<void> DesktopWindowController::initialize()
{
    if (_initialized || _initializing)
        co_return;
    _initializing = true;
    const LifetimeToken alive = _lifetime.token();
    try {
        _preferences = _store.read();
        _lastNormalBounds = _preferences.normalBounds;
        connectWindow();
        connectTray();
        try {
            const bool registered = _platform.startup ? _platform.startup->isEnabled() : false;
            if (registered != _preferences.startWithWindows) {
                replacePreferences({.startWithWindows = registered});
                co_await persist();
                if (!alive)
                    co_return;
            }
        } catch (const std::exception &error) {
            recordError(DesktopWindowFailure::startAtLoginCheck,
                        QStringLiteral("Could not read the start at login registration: ") + failureMessage(error));
        }
        ManagedWindow &window = *_platform.window;
        window.hideTitleBar();
        std::optional<DisplayInfo> primary;
        try {
            primary = _platform.displays->primaryDisplay();
        } catch (...) {
        }
        _minimumSize = WindowPlacementRules::baseMinimumForDisplay(primary);
        window.setMinimumSize(_minimumSize);
        _isMaximized = window.isMaximized();
        window.setPreventClose(true);
        window.setAlwaysOnTop(_preferences.alwaysOnTop);
    } catch (...) {
        if (alive)
            _initializing = false;
        throw;
    }
    co_await initializeTray();
    if (!alive)
        co_return;
    _initializing = false;
    _initialized = true;
    Q_EMIT changed();
}

QCoro::Task<void> DesktopWindowController::waitForFrame()
{
    // One frame of the engine: the window draws at the next paint, which
    // comes within a frame's time.
    _platform.window->requestFrame();
    co_await _clock.sleep(frameTime);
}

QCoro::Task<void> DesktopWindowController::activateAfterFirstFrame()
{
    if (!_initialized || _activated || _exiting)
        co_return;
    _activated = true;
    _activating = true;
    const LifetimeToken alive = _lifetime.token();
    const bool wasMaximized = _preferences.maximized;
    ManagedWindow &window = *_platform.window;
    bool failed = false;
    QString failure;
    // Until the window is maximised, the workspace's width requests wait:
    // their resize, between the show and the maximise, would reach the
    // window manager beside the maximise and end it.
    _maximizePending = wasMaximized;
    try {
        co_await restorePlacement();
        if (!alive)
            co_return;
        _hidden = false;
        window.show();
        _shown = true;
        co_await ignoringFailure(waitForFrame());
        if (!alive)
            co_return;
        // A window about to be maximised is not nudged: the maximise itself
        // draws it anew, and a window manager may still be handling the
        // nudge's resize when the maximise arrives, then drops the maximise.
        if (!wasMaximized) {
            co_await refreshSurfaceAfterShow();
            if (!alive)
                co_return;
        }
        window.requestFrame();
        if (wasMaximized) {
            window.maximize();
            _isMaximized = true;
            _maximizePending = false;
            if (const std::optional<ContentWidthRequest> waiting = std::exchange(_waitingContentWidth, std::nullopt))
                co_await setMinimumContentWidth(waiting->current, waiting->required);
            if (!alive)
                co_return;
        } else {
            _isMaximized = window.isMaximized();
        }
        window.requestFrame();
        if (_focusWhenActivated) {
            _focusWhenActivated = false;
            window.focus();
        }
        co_await capturePlacement();
        if (!alive)
            co_return;
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        failed = true;
        failure = failureMessage(error);
    }
    if (failed) {
        _maximizePending = false;
        recordError(DesktopWindowFailure::window, QStringLiteral("Could not activate saved window placement: ") + failure);
        try {
            _hidden = false;
            window.show();
            _shown = true;
            window.requestFrame();
        } catch (...) {
        }
        co_await refreshSurfaceAfterShow();
        if (!alive)
            co_return;
        if (const std::optional<ContentWidthRequest> waiting = std::exchange(_waitingContentWidth, std::nullopt))
            co_await setMinimumContentWidth(waiting->current, waiting->required);
        if (!alive)
            co_return;
    }
    _activating = false;
    Q_EMIT changed();
}

QCoro::Task<void> DesktopWindowController::showAndFocus()
{
    if (_exiting)
        co_return;
    if (!_activated) {
        _focusWhenActivated = true;
        co_return;
    }
    // Brought back: a hide to the tray still waiting for a minimise is off
    // (the window manager may report the show itself as one).
    cancelMinimizeToTray();
    try {
        ManagedWindow &window = *_platform.window;
        _hidden = false;
        if (window.isMinimized())
            window.restore();
        if (!window.isPreventClose())
            window.setPreventClose(true);
        window.show();
        // A window manager drops "on top" from a window hidden while
        // minimised (to the tray), which it maps again without it.
        if (_preferences.alwaysOnTop)
            window.setAlwaysOnTop(true);
        window.focus();
        Q_EMIT stackingChanged();
        QCoro::Task<void> refresh = ignoringFailure(refreshVisibleSurface());
        schedulePlacementSave();
    } catch (const std::exception &error) {
        recordError(DesktopWindowFailure::window, QStringLiteral("Could not restore the Lumora window: ") + failureMessage(error));
    }
}

QCoro::Task<void> DesktopWindowController::refreshVisibleSurface()
{
    if (!_initialized || !_activated || !_shown || _activating || _hidden || _exiting || _refreshingSurface)
        co_return;
    _refreshingSurface = true;
    const LifetimeToken alive = _lifetime.token();
    // A window shown maximised may be reported unmaximised for a moment
    // while the window manager maps it; a nudge then would end the maximise
    // (it is only repainted).
    const bool maximized = _platform.window->isMaximized();
    std::exception_ptr failure;
    try {
        co_await ignoringFailure(waitForFrame());
        if (!alive)
            co_return;
        if (!_hidden && !_exiting) {
            if (!maximized) {
                co_await refreshSurfaceAfterShow();
                if (!alive)
                    co_return;
            }
            _platform.window->requestFrame();
        }
    } catch (...) {
        if (!alive)
            co_return;
        failure = std::current_exception();
    }
    _refreshingSurface = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> DesktopWindowController::refreshSurfaceAfterShow()
{
    // A window shown while hidden or minimised may keep a stale surface until
    // its size changes: nudge the width by one pixel and back. Not a
    // maximised one: a window manager takes a resize of a maximised window
    // as the end of its maximised state (and the restore size would then be
    // the maximised one).
    const LifetimeToken alive = _lifetime.token();
    try {
        // Nor a minimised one: it shows nothing to refresh, and it may be
        // maximised again when it comes back.
        ManagedWindow &window = *_platform.window;
        if (window.isMaximized() || window.isMinimized())
            co_return;
        const QRectF bounds = window.bounds();
        if (bounds.width() <= 2 || bounds.height() <= 2)
            co_return;
        const double width = bounds.width() > 721 ? bounds.width() - 1 : bounds.width() + 1;
        window.setBounds(QRectF(bounds.left(), bounds.top(), width, bounds.height()));
        co_await _clock.sleep(frameTime);
        // Maximised meanwhile: putting the width back would end that.
        if (!alive || window.isMaximized() || window.isMinimized())
            co_return;
        window.setBounds(bounds);
        co_await _clock.sleep(frameTime);
    } catch (...) {
    }
}

QCoro::Task<void> DesktopWindowController::requestClose()
{
    if (_exiting)
        co_return;
    if (_preferences.closeToTray && _trayReady)
        co_await hideToTray(true);
    else
        co_await exitApplication();
}

void DesktopWindowController::minimizeWindow()
{
    if (_exiting)
        return;
    try {
        _platform.window->minimize();
    } catch (const std::exception &error) {
        qDebug().noquote() << "Could not minimise the window:" << exceptionText(error);
    }
}

void DesktopWindowController::toggleMaximized()
{
    if (_exiting)
        return;
    try {
        ManagedWindow &window = *_platform.window;
        if (window.isMaximized())
            window.unmaximize();
        else
            window.maximize();
    } catch (const std::exception &error) {
        qDebug().noquote() << "Could not change the window's size:" << exceptionText(error);
    }
}

void DesktopWindowController::onMinimized()
{
    if (_exiting || !_preferences.minimizeToTray || !_trayReady || _minimizingToTray)
        return;
    _minimizingToTray = true;
    // A moment for the minimise to finish; the minimised bounds are not the
    // window's normal bounds, so the placement is not captured. Only a
    // window still minimised then goes to the tray: a restore or a show in
    // between cancels the hide, and a minimise the window manager reported
    // for a moment (while it maps the window) is no minimise.
    _minimizeTimer = _clock.singleShot(minimizeToTrayDelay, [this] {
        if (!_platform.window->isMinimized()) {
            _minimizingToTray = false;
            return;
        }
        [](DesktopWindowController *self, LifetimeToken alive) -> QCoro::Task<void> {
            co_await ignoringFailure(self->hideToTray(false));
            if (alive)
                self->_minimizingToTray = false;
        }(this, _lifetime.token());
    });
}

void DesktopWindowController::cancelMinimizeToTray()
{
    if (!_minimizeTimer || !_minimizeTimer->isActive())
        return;
    _minimizeTimer.reset();
    _minimizingToTray = false;
}

void DesktopWindowController::onMaximized()
{
    _isMaximized = true;
    replacePreferences({.maximized = true});
    QCoro::Task<void> write = persist();
    Q_EMIT changed();
}

void DesktopWindowController::onUnmaximized()
{
    _isMaximized = false;
    replacePreferences({.maximized = false});
    schedulePlacementSave();
    Q_EMIT changed();
}

void DesktopWindowController::onRestored()
{
    cancelMinimizeToTray();
    schedulePlacementSave();
    QCoro::Task<void> refresh = ignoringFailure(refreshVisibleSurface());
}

QCoro::Task<void> DesktopWindowController::exitApplication()
{
    if (_exiting)
        co_return;
    _exiting = true;
    _placementSaveTimer.reset();
    _minimizeTimer.reset();
    const LifetimeToken alive = _lifetime.token();
    QCoro::Task<void> capture = _hidden ? []() -> QCoro::Task<void> { co_return; }()
                                        : ignoringFailure(capturePlacement());
    _hidden = true;
    disconnectTray();
    disconnectWindow();
    // Both are immediate on this desktop; neither may hold up the exit.
    try {
        _platform.window->hide();
    } catch (...) {
    }
    if (_platform.tray && _trayReady) {
        try {
            _platform.tray->destroy();
            _trayReady = false;
        } catch (...) {
        }
    }
    QCoro::Task<void> hook = _shutdownHook ? ignoringFailure(_shutdownHook())
                                           : []() -> QCoro::Task<void> { co_return; }();
    Clock &clock = _clock;
    auto both = [](QCoro::Task<void> first, QCoro::Task<void> second) -> QCoro::Task<void> {
        co_await std::move(first);
        co_await std::move(second);
    };
    co_await ignoringFailure(firstOf<void>(both(std::move(capture), std::move(hook)), CancellationToken(), clock,
                                           std::chrono::duration_cast<Clock::Duration>(shutdownHookLimit), {}));
    if (!alive)
        co_return;
    if (_quit)
        _quit(0);
}

QCoro::Task<void> DesktopWindowController::setAlwaysOnTop(bool value)
{
    if (value == _preferences.alwaysOnTop)
        co_return;
    try {
        _platform.window->setAlwaysOnTop(value);
    } catch (const std::exception &error) {
        recordError(DesktopWindowFailure::window, QStringLiteral("Could not change Always on Top: ") + failureMessage(error));
        co_return;
    }
    // In its new layer the window goes above everything (on or off top).
    Q_EMIT stackingChanged();
    const LifetimeToken alive = _lifetime.token();
    replacePreferences({.alwaysOnTop = value});
    _lastError.reset();
    co_await persist();
    if (!alive)
        co_return;
    try {
        refreshTrayMenu();
    } catch (const std::exception &error) {
        qDebug().noquote() << "Could not refresh the tray menu:" << exceptionText(error);
    }
    Q_EMIT changed();
}

QCoro::Task<void> DesktopWindowController::setStartWithWindows(bool value)
{
    if (value == _preferences.startWithWindows)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    try {
        if (!_platform.startup)
            throw UnsupportedError(QStringLiteral("Starting at login is not available on this desktop"));
        if (value)
            _platform.startup->enable();
        else
            _platform.startup->disable();
    } catch (const std::exception &error) {
        // A full disk is not the folder's fault: the streamer is told to
        // make room, not to check the folder.
        const auto *refused = dynamic_cast<const FileSaveError *>(&error);
        recordError(refused && refused->noSpace() ? DesktopWindowFailure::startAtLoginNoRoom
                                                  : DesktopWindowFailure::startAtLoginChange,
                    QStringLiteral("Could not update Start at login: ") + failureMessage(error));
        co_return;
    }
    replacePreferences({.startWithWindows = value});
    _lastError.reset();
    co_await persist();
    if (!alive)
        co_return;
    Q_EMIT changed();
}
