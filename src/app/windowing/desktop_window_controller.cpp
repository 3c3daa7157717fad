#include "app/windowing/desktop_window_controller.h"

#include "ui/localization/lumora_locale_definition.h"
#include "ui/localization/lumora_localization.h"
#include "core/common/cancellation_token.h"
#include "core/common/clock.h"
#include "core/common/first_of.h"
#include "core/common/lumora_exception.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>

namespace {

QString trayKey(const char *name) { return QStringLiteral("ui.") + QLatin1String(name); }

// Runs a task to its end and swallows its failure: the exit hook and the
// frame waits may fail without stopping what comes after them.
QCoro::Task<void> ignoringFailure(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

DesktopWindowController::DesktopWindowController(DesktopWindowPreferencesStore store, Clock &clock,
                                                 QuitApplication quit, bool systemTray, QObject *parent)
    : QObject(parent), _store(std::move(store)), _clock(clock), _quit(std::move(quit)), _systemTray(systemTray)
{
    _window = new QWidget(nullptr, Qt::Window);
    _window->setWindowTitle(QStringLiteral("Lumora Desk"));
    _window->setAttribute(Qt::WA_DeleteOnClose, false);
    _window->resize(1280, 820);
    _trayTexts = LumoraLocalization::loadAsset(QString::fromLatin1(LumoraLocalization::fallbackLanguage));
    _trayLanguage = QString::fromLatin1(LumoraLocalization::fallbackLanguage);
}

DesktopWindowController::~DesktopWindowController()
{
    _lifetime.dispose();
    if (_tray)
        _tray->hide();
    delete _window.data();
}

QCoro::Task<void> DesktopWindowController::initialize()
{
    if (_initialized || _initializing)
        co_return;
    _initializing = true;
    _preferences = _store.read();
    _window->setWindowFlag(Qt::FramelessWindowHint, true);
    _window->setMinimumSize(baseMinimumSize);
    _window->installEventFilter(this);
    applyAlwaysOnTop(_preferences.alwaysOnTop);
    createTray();
    _initializing = false;
    _initialized = true;
    Q_EMIT changed();
}

QCoro::Task<void> DesktopWindowController::activateAfterFirstFrame()
{
    if (!_initialized || _activated || _activating)
        co_return;
    _activating = true;
    const LifetimeToken alive = _lifetime.token();
    try {
        if (const auto &placement = _preferences.placement) {
            // A placement off every screen (a monitor that is gone) is dropped.
            bool visibleSomewhere = false;
            for (const QScreen *screen : QGuiApplication::screens())
                visibleSomewhere = visibleSomewhere || screen->availableGeometry().intersects(placement->geometry);
            if (visibleSomewhere)
                _window->setGeometry(placement->geometry);
        }
        _window->show();
        co_await _clock.sleep(frameWait);
        if (!alive)
            co_return;
        _window->update();
        if (_preferences.placement && _preferences.placement->maximized)
            _window->showMaximized();
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        _lastError = QStringLiteral("Could not activate saved window placement: ") + exceptionText(error);
        _window->show();
    }
    _activating = false;
    _activated = true;
    if (_focusRequested) {
        _focusRequested = false;
        raiseAndFocus();
    }
    capturePlacement();
    Q_EMIT changed();
}

QCoro::Task<void> DesktopWindowController::showAndFocus()
{
    if (_exiting)
        co_return;
    if (!_activated) {
        _focusRequested = true;
        co_return;
    }
    raiseAndFocus();
    co_await refreshVisibleSurface();
}

void DesktopWindowController::raiseAndFocus()
{
    if (_window->isMinimized())
        _window->showNormal();
    _window->show();
    _window->raise();
    _window->activateWindow();
}

QCoro::Task<void> DesktopWindowController::refreshVisibleSurface()
{
    if (!_activated || _exiting || !_window->isVisible())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _window->update();
    co_await _clock.sleep(frameWait);
    if (alive && _window)
        _window->repaint();
}

QCoro::Task<void> DesktopWindowController::resetMinimumSize()
{
    if (_window)
        _window->setMinimumSize(baseMinimumSize);
    co_return;
}

QCoro::Task<void> DesktopWindowController::setAlwaysOnTop(bool value)
{
    if (value == _preferences.alwaysOnTop)
        co_return;
    DesktopWindowPreferences next = _preferences;
    next.alwaysOnTop = value;
    try {
        _store.write(next);
    } catch (const std::exception &error) {
        _lastError = QStringLiteral("Could not change Always on Top: ") + exceptionText(error);
        Q_EMIT changed();
        co_return;
    }
    _preferences = next;
    applyAlwaysOnTop(value);
    if (_trayAlwaysOnTop)
        _trayAlwaysOnTop->setChecked(value);
    Q_EMIT changed();
}

QCoro::Task<void> DesktopWindowController::setTrayLocale(QString code)
{
    const auto definition = LumoraLocaleDefinition::byLanguageCode(code);
    const QString language = definition ? definition->languageCode()
                                        : QString::fromLatin1(LumoraLocalization::fallbackLanguage);
    if (language == _trayLanguage)
        co_return;
    _trayLanguage = language;
    _trayTexts = LumoraLocalization::loadAsset(language);
    const auto fallback = LumoraLocalization::loadAsset(QString::fromLatin1(LumoraLocalization::fallbackLanguage));
    for (auto it = fallback.cbegin(); it != fallback.cend(); ++it)
        if (!_trayTexts.contains(it.key()))
            _trayTexts.insert(it.key(), it.value());
    applyTrayLabels();
    Q_EMIT changed();
}

QStringList DesktopWindowController::trayLabels() const
{
    QStringList labels;
    for (const char *name : {"trayShowLumora", "trayAlwaysOnTop", "trayQuitLumora"})
        labels.append(_trayTexts.value(trayKey(name), trayKey(name)));
    return labels;
}

QCoro::Task<void> DesktopWindowController::exitApplication()
{
    if (_exiting)
        co_return;
    _exiting = true;
    const LifetimeToken alive = _lifetime.token();
    if (_window && _window->isVisible())
        capturePlacement();
    if (_tray)
        _tray->hide();
    if (_window)
        _window->hide();
    try {
        savePreferences();
    } catch (...) {
    }
    if (_exitHook) {
        ExitHook hook = _exitHook;
        Clock &clock = _clock;
        co_await ignoringFailure(firstOf<void>(hook(), CancellationToken(), clock,
                                               std::chrono::duration_cast<Clock::Duration>(exitHookLimit), {}));
    }
    if (!alive)
        co_return;
    if (_quit)
        _quit(0);
}

void DesktopWindowController::minimize()
{
    if (_window)
        _window->showMinimized();
}

void DesktopWindowController::toggleMaximized()
{
    if (!_window)
        return;
    if (_window->isMaximized())
        _window->showNormal();
    else
        _window->showMaximized();
    Q_EMIT changed();
}

bool DesktopWindowController::isMaximized() const { return _window && _window->isMaximized(); }

bool DesktopWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window) {
        if (event->type() == QEvent::Close) {
            // The window never closes by itself: closing it ends the program
            // through the exit sequence, which first lets the account shut down.
            event->ignore();
            exitApplication();
            return true;
        }
        if (event->type() == QEvent::WindowStateChange)
            Q_EMIT changed();
    }
    return QObject::eventFilter(watched, event);
}

void DesktopWindowController::applyAlwaysOnTop(bool value)
{
    const bool wasVisible = _window->isVisible();
    _window->setWindowFlag(Qt::WindowStaysOnTopHint, value);
    // Changing a window flag hides a shown window; bring it back.
    if (wasVisible)
        _window->show();
}

void DesktopWindowController::createTray()
{
    if (!_systemTray || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    _trayMenu = std::make_unique<QMenu>();
    _trayShow = _trayMenu->addAction(QString());
    _trayAlwaysOnTop = _trayMenu->addAction(QString());
    _trayAlwaysOnTop->setCheckable(true);
    _trayAlwaysOnTop->setChecked(_preferences.alwaysOnTop);
    _trayMenu->addSeparator();
    _trayQuit = _trayMenu->addAction(QString());
    connect(_trayShow, &QAction::triggered, this, [this] { showAndFocus(); });
    connect(_trayAlwaysOnTop, &QAction::triggered, this, [this](bool on) { setAlwaysOnTop(on); });
    connect(_trayQuit, &QAction::triggered, this, [this] { exitApplication(); });
    _tray = std::make_unique<QSystemTrayIcon>(QIcon(QStringLiteral(":/lumora/assets/images/lumora-logo.svg")));
    _tray->setToolTip(QStringLiteral("Lumora Desk"));
    _tray->setContextMenu(_trayMenu.get());
    connect(_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            showAndFocus();
    });
    applyTrayLabels();
    _tray->show();
}

void DesktopWindowController::applyTrayLabels()
{
    if (!_trayMenu)
        return;
    const QStringList labels = trayLabels();
    _trayShow->setText(labels.at(0));
    _trayAlwaysOnTop->setText(labels.at(1));
    _trayQuit->setText(labels.at(2));
}

void DesktopWindowController::capturePlacement()
{
    if (!_window || !_window->isVisible() || _window->isMinimized())
        return;
    const bool maximized = _window->isMaximized();
    const QRect geometry = maximized ? _window->normalGeometry() : _window->geometry();
    if (geometry.isValid())
        _preferences.placement = DesktopWindowPlacement{geometry, maximized};
}

void DesktopWindowController::savePreferences() { _store.write(_preferences); }
