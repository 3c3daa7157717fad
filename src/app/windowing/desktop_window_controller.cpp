#include "app/windowing/desktop_window_controller.h"

#include "app/windowing/qt_tray_icon_service.h"
#include "app/windowing/qt_window_management.h"
#include "app/windowing/window_placement_rules.h"
#include "app/windowing/xdg_autostart_registration.h"
#include "core/common/cancellation_token.h"
#include "core/common/clock.h"
#include "core/common/first_of.h"
#include "core/common/lumora_exception.h"
#include "ui/localization/lumora_locale_definition.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QWidget>

#include <algorithm>

namespace {

constexpr double sizeTolerance = 0.5;

// Runs a task to its end and swallows its failure.
QCoro::Task<void> ignoringFailure(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

QString translatedLabel(const Json &ui, const char *key, const QString &fallback)
{
    const auto found = ui.find(key);
    if (found == ui.end() || !found->is_string())
        return fallback;
    const QString text = fromJsonString(found->get<std::string>());
    return text.trimmed().isEmpty() ? fallback : text;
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

void DesktopWindowController::connectTray()
{
    TrayIconService *tray = _platform.tray.get();
    if (!tray)
        return;
    _trayConnections = {
        connect(tray, &TrayIconService::leftPressed, this, [this] { QCoro::Task<void> run = showAndFocus(); }),
        connect(tray, &TrayIconService::rightPressed, this,
                [this] {
                    try {
                        if (_trayReady)
                            _platform.tray->popUpContextMenu();
                    } catch (const std::exception &error) {
                        qDebug().noquote() << "Could not open the tray menu:" << exceptionText(error);
                    }
                }),
        connect(tray, &TrayIconService::menuItemClicked, this, &DesktopWindowController::onTrayMenuItem),
    };
}

void DesktopWindowController::disconnectTray()
{
    for (const QMetaObject::Connection &connection : std::as_const(_trayConnections))
        disconnect(connection);
    _trayConnections.clear();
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
        co_await refreshSurfaceAfterShow();
        if (!alive)
            co_return;
        window.requestFrame();
        if (wasMaximized) {
            window.maximize();
            _isMaximized = true;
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
    try {
        ManagedWindow &window = *_platform.window;
        _hidden = false;
        if (window.isMinimized())
            window.restore();
        if (!window.isPreventClose())
            window.setPreventClose(true);
        window.show();
        window.focus();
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
    std::exception_ptr failure;
    try {
        co_await ignoringFailure(waitForFrame());
        if (!alive)
            co_return;
        if (!_hidden && !_exiting) {
            co_await refreshSurfaceAfterShow();
            if (!alive)
                co_return;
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
    // its size changes: nudge the width by one pixel and back.
    const LifetimeToken alive = _lifetime.token();
    try {
        ManagedWindow &window = *_platform.window;
        const QRectF bounds = window.bounds();
        if (bounds.width() <= 2 || bounds.height() <= 2)
            co_return;
        const double width = bounds.width() > 721 ? bounds.width() - 1 : bounds.width() + 1;
        window.setBounds(QRectF(bounds.left(), bounds.top(), width, bounds.height()));
        co_await _clock.sleep(frameTime);
        if (!alive)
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

QCoro::Task<void> DesktopWindowController::hideToTray(bool capture)
{
    if (!_trayReady || _exiting || _hidden)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _placementSaveTimer.reset();
    try {
        if (capture && !_platform.window->isMinimized()) {
            co_await capturePlacement();
            if (!alive)
                co_return;
        }
        _hidden = true;
        _platform.window->hide();
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        _hidden = false;
        recordError(DesktopWindowFailure::hideToTray,
                    QStringLiteral("Could not hide Lumora to the system tray: ") + failureMessage(error));
    }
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
    // window's normal bounds, so the placement is not captured.
    _minimizeTimer = _clock.singleShot(minimizeToTrayDelay, [this] {
        [](DesktopWindowController *self, LifetimeToken alive) -> QCoro::Task<void> {
            co_await ignoringFailure(self->hideToTray(false));
            if (alive)
                self->_minimizingToTray = false;
        }(this, _lifetime.token());
    });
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
        recordError(DesktopWindowFailure::startAtLoginChange,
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

QCoro::Task<void> DesktopWindowController::setMinimizeToTray(bool value)
{
    if (value && !_trayReady) {
        recordError(DesktopWindowFailure::trayUnavailable,
                    QStringLiteral("System tray is unavailable, so Minimize to tray cannot be enabled."));
        co_return;
    }
    if (value == _preferences.minimizeToTray)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    replacePreferences({.minimizeToTray = value});
    co_await persist();
    if (alive)
        Q_EMIT changed();
}

QCoro::Task<void> DesktopWindowController::setCloseToTray(bool value)
{
    if (value && !_trayReady) {
        recordError(DesktopWindowFailure::trayUnavailable,
                    QStringLiteral("System tray is unavailable, so Close to tray cannot be enabled."));
        co_return;
    }
    if (value == _preferences.closeToTray)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    replacePreferences({.closeToTray = value});
    co_await persist();
    if (alive)
        Q_EMIT changed();
}

// Tray ----------------------------------------------------------------------

QCoro::Task<void> DesktopWindowController::initializeTray()
{
    try {
        if (!_platform.tray)
            throw UnsupportedError(QStringLiteral("This desktop has no system tray"));
        _platform.tray->setIcon(materializeTrayIcon());
        _platform.tray->setToolTip(QString::fromLatin1(trayToolTip));
        _trayReady = true;
        refreshTrayMenu();
    } catch (const std::exception &error) {
        _trayReady = false;
        recordError(DesktopWindowFailure::trayUnavailable,
                    QStringLiteral("System tray could not be initialized: ") + failureMessage(error));
    }
    co_return;
}

QString DesktopWindowController::materializeTrayIcon()
{
    // The tray takes a file; the packaged picture is copied out once and
    // rewritten only when it differs in length from the packaged one.
    const QString folder = QDir(_platform.supportDirectory).filePath(QStringLiteral("tray"));
    if (!QDir().mkpath(folder))
        throw StateError(QStringLiteral("Could not create the folder %1").arg(folder));
    QFile asset(QString::fromLatin1(trayIconAsset));
    if (!asset.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("The tray icon is missing from this build"));
    const QByteArray bytes = asset.readAll();
    const QString path = QDir(folder).filePath(QString::fromLatin1(trayIconFileName));
    const QFileInfo existing(path);
    if (existing.exists() && existing.size() == bytes.size())
        return path;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw StateError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    return path;
}

QList<TrayMenuItem> DesktopWindowController::trayMenu() const
{
    return {
        {QStringLiteral("show_window"), TrayMenuItem::Kind::normal, _trayLabels.showWindow, false, false},
        {QStringLiteral("always_on_top"), TrayMenuItem::Kind::checkbox, _trayLabels.alwaysOnTop,
         _preferences.alwaysOnTop, false},
        {QString(), TrayMenuItem::Kind::separator, QString(), false, true},
        {QStringLiteral("exit_app"), TrayMenuItem::Kind::normal, _trayLabels.exit, false, false},
    };
}

void DesktopWindowController::refreshTrayMenu()
{
    if (!_trayReady)
        return;
    _platform.tray->setContextMenu(trayMenu());
}

void DesktopWindowController::onTrayMenuItem(const QString &key)
{
    if (key == QStringLiteral("show_window")) {
        QCoro::Task<void> run = showAndFocus();
    } else if (key == QStringLiteral("always_on_top")) {
        QCoro::Task<void> run = setAlwaysOnTop(!_preferences.alwaysOnTop);
    } else if (key == QStringLiteral("exit_app")) {
        QCoro::Task<void> run = exitApplication();
    }
}

QCoro::Task<void> DesktopWindowController::setTrayLocale(QString languageCode)
{
    QString code = languageCode.toLower().trimmed();
    if (!LumoraLocaleDefinition::byLanguageCode(code))
        code = QStringLiteral("en");
    if (_trayLanguage == code)
        co_return;
    _trayLanguage = code;
    const int generation = ++_trayLocaleGeneration;
    const LifetimeToken alive = _lifetime.token();
    TrayMenuLabels labels;
    std::optional<QString> failure;
    try {
        const QByteArray text = co_await _platform.loadTranslations(code);
        if (!alive)
            co_return;
        const Json asset = parseJson(text);
        const auto ui = asset.is_object() ? asset.find("ui") : asset.end();
        if (asset.is_object() && ui != asset.end() && ui->is_object()) {
            const TrayMenuLabels defaults;
            labels.showWindow = translatedLabel(*ui, "showLumora_876362", defaults.showWindow);
            labels.alwaysOnTop = translatedLabel(*ui, "alwaysOnTop_78c57e", defaults.alwaysOnTop);
            labels.exit = translatedLabel(*ui, "exitLumora_bb2171", defaults.exit);
        }
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        failure = exceptionText(error);
    }
    if (failure)
        qDebug().noquote() << QStringLiteral("Could not load tray translations for ") + code + QStringLiteral(": ") +
                                  *failure;
    if (_exiting || generation != _trayLocaleGeneration)
        co_return;
    _trayLabels = labels;
    try {
        refreshTrayMenu();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Could not refresh localized tray menu: ") + exceptionText(error);
    }
    Q_EMIT changed();
}

// Placement and sizing ----------------------------------------------------

std::optional<DisplayInfo> DesktopWindowController::displayForWindow(const QRectF &bounds) const
{
    const QList<DisplayInfo> displays = _platform.displays->displays();
    const std::optional<DisplayInfo> primary = _platform.displays->primaryDisplay();
    return WindowPlacementRules::targetDisplay(displays, _preferences.monitorId, bounds,
                                               primary ? std::optional<QString>(primary->id) : std::nullopt);
}

void DesktopWindowController::applyMinimumSize(QSizeF size)
{
    _platform.window->setMinimumSize(size);
    _minimumSize = size;
}

QCoro::Task<void> DesktopWindowController::restorePlacement()
{
    const std::optional<QRectF> saved = _preferences.normalBounds;
    if (!saved)
        co_return;
    try {
        const std::optional<DisplayInfo> display = displayForWindow(*saved);
        const QRectF bounds =
            display ? WindowPlacementRules::clampBounds(*saved, display->visibleBounds()) : *saved;
        _platform.window->setBounds(bounds);
        _lastNormalBounds = bounds;
    } catch (const std::exception &error) {
        recordError(DesktopWindowFailure::window,
                    QStringLiteral("Could not restore the previous window position: ") + failureMessage(error));
    }
}

QCoro::Task<void> DesktopWindowController::capturePlacement()
{
    if (!_activated || _hidden)
        co_return;
    try {
        ManagedWindow &window = *_platform.window;
        const bool maximized = window.isMaximized();
        std::optional<QRectF> candidate;
        std::optional<QString> monitor = _preferences.monitorId;
        if (!maximized) {
            const QRectF bounds = window.bounds();
            if (bounds.width() >= DesktopWindowPreferences::minimumSavedWidth &&
                bounds.height() >= DesktopWindowPreferences::minimumSavedHeight) {
                _lastNormalBounds = bounds;
                candidate = bounds;
                if (const auto id = WindowPlacementRules::monitorIdForBounds(_platform.displays->displays(), bounds))
                    monitor = id;
            }
        }
        if (!candidate)
            candidate = _lastNormalBounds;
        replacePreferences({.normalBounds = candidate, .monitorId = monitor, .maximized = maximized});
        co_await persist();
    } catch (...) {
    }
}

void DesktopWindowController::schedulePlacementSave()
{
    if (_exiting || !_activated || _hidden)
        return;
    _placementSaveTimer = _clock.singleShot(placementSaveDelay, [this] {
        QCoro::Task<void> capture = capturePlacement();
    });
}

QCoro::Task<void> DesktopWindowController::setMinimumContentWidth(double current, double required)
{
    if (_exiting || !(current > 0))
        co_return;
    try {
        ManagedWindow &window = *_platform.window;
        const QRectF bounds = window.bounds();
        const double chrome = std::max(0.0, bounds.width() - current);
        double minimumWidth = std::max(WindowPlacementRules::baseMinimumSize.width(), chrome + required);
        double minimumHeight = WindowPlacementRules::baseMinimumSize.height();
        const std::optional<DisplayInfo> display = displayForWindow(bounds);
        if (display) {
            const QRectF area = display->visibleBounds();
            minimumWidth = std::min(minimumWidth, area.width());
            minimumHeight = std::min(minimumHeight, area.height());
        }
        if (std::abs(minimumWidth - _minimumSize.width()) > sizeTolerance ||
            std::abs(minimumHeight - _minimumSize.height()) > sizeTolerance)
            applyMinimumSize(QSizeF(minimumWidth, minimumHeight));
        if (window.isMaximized())
            co_return;
        if (minimumWidth > bounds.width() + sizeTolerance || minimumHeight > bounds.height() + sizeTolerance) {
            QRectF grown(bounds.left(), bounds.top(), std::max(bounds.width(), minimumWidth),
                         std::max(bounds.height(), minimumHeight));
            if (display)
                grown = WindowPlacementRules::clampBounds(grown, display->visibleBounds());
            if (grown.width() > bounds.width() + sizeTolerance || grown.height() > bounds.height() + sizeTolerance) {
                window.setBounds(grown);
                _lastNormalBounds = grown;
                schedulePlacementSave();
            }
        }
    } catch (...) {
    }
}

QCoro::Task<void> DesktopWindowController::ensureContentWidth(double current, double required)
{
    if (_exiting || _hidden || !(required > current + sizeTolerance))
        co_return;
    try {
        ManagedWindow &window = *_platform.window;
        if (window.isMaximized())
            co_return;
        const QRectF bounds = window.bounds();
        const double target = bounds.width() + (required - current);
        if (!(target > bounds.width() + sizeTolerance))
            co_return;
        QRectF wider(bounds.left(), bounds.top(), target, bounds.height());
        if (const std::optional<DisplayInfo> display = displayForWindow(bounds)) {
            const QRectF area = display->visibleBounds();
            wider.setWidth(std::min(wider.width(), area.width()));
            if (wider.right() > area.right())
                wider.moveLeft(area.right() - wider.width());
            if (wider.left() < area.left())
                wider.moveLeft(area.left());
            wider = WindowPlacementRules::clampBounds(wider, area);
        }
        if (wider.width() > bounds.width() + sizeTolerance) {
            window.setBounds(wider);
            _lastNormalBounds = wider;
            schedulePlacementSave();
        }
    } catch (const std::exception &error) {
        recordError(DesktopWindowFailure::window, QStringLiteral("Could not expand the Lumora window for Important messages: ") +
                    failureMessage(error));
    }
}

QCoro::Task<void> DesktopWindowController::resetMinimumSize()
{
    if (_exiting)
        co_return;
    try {
        const std::optional<DisplayInfo> display = displayForWindow(_platform.window->bounds());
        const QSizeF base = WindowPlacementRules::baseMinimumForDisplay(display);
        if (base != _minimumSize)
            applyMinimumSize(base);
    } catch (...) {
    }
}
