// The desktop window controller's system tray: the icon, its menu and its
// labels in the chosen language, and hiding the window to the tray.
#include "app/windowing/desktop_window_controller.h"

#include "core/common/checked_file_save.h"

#include "core/common/lumora_exception.h"
#include "ui/localization/lumora_locale_definition.h"

#include <QDebug>
#include <QDir>
#include <QFile>

namespace {

// A missing key, a value that is not a string and a blank text all give the fallback, so no menu
// entry ends up without words. Trimming serves the test only; the text is returned with its own
// spaces.
QString translatedLabel(const Json &ui, const char *key, const QString &fallback)
{
    const auto found = ui.find(key);
    if (found == ui.end() || !found->is_string())
        return fallback;
    const QString text = fromJsonString(found->get<std::string>());
    return text.trimmed().isEmpty() ? fallback : text;
}

} // namespace

// The connections are kept in a list so that disconnectTray() can cut exactly these. Without a
// tray there is nothing to connect.
void DesktopWindowController::connectTray()
{
    TrayIconService *tray = _platform.tray.get();
    if (!tray)
        return;
    _trayConnections = {
        connect(tray, &TrayIconService::leftPressed, this, [this] { QCoro::Task<void> run = showAndFocus(); }),
        connect(tray, &TrayIconService::rightPressed, this,
                [this] {
                    // An exception must not leave a slot, since Qt's signal delivery does not
                    // support it; a menu that fails to open is only logged.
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

// Does nothing without a working tray, because the user would have no icon to bring the window
// back with.
QCoro::Task<void> DesktopWindowController::hideToTray(bool capture)
{
    if (!_trayReady || _exiting || _hidden)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // A pending save is dropped because the placement is captured right below, and once the window
    // is hidden capturePlacement() returns without saving.
    _placementSaveTimer.reset();
    try {
        if (capture && !_platform.window->isMinimized()) {
            // Must come before _hidden is set, or the capture would do nothing. The controller may
            // be destroyed during the wait, hence the token check before any member is touched
            // again.
            co_await capturePlacement();
            if (!alive)
                co_return;
        }
        // Set ahead of hide(), so code that runs during the call already sees the window as
        // hidden; the handler below takes it back if hiding throws.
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

QCoro::Task<void> DesktopWindowController::setMinimizeToTray(bool value)
{
    // Only switching on needs the tray; switching off works without one, so a stored choice can
    // still be cleared.
    if (value && !_trayReady) {
        recordError(DesktopWindowFailure::trayUnavailable,
                    QStringLiteral("System tray is unavailable, so Minimize to tray cannot be enabled."));
        co_return;
    }
    if (value == _preferences.minimizeToTray)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // The preference in memory changes before the write is awaited, so it applies at once;
    // changed() follows after the write, and only if the controller still exists.
    replacePreferences({.minimizeToTray = value});
    co_await persist();
    if (alive)
        Q_EMIT changed();
}

QCoro::Task<void> DesktopWindowController::setCloseToTray(bool value)
{
    // Refused before the preference is touched, so closing keeps its present meaning when there is
    // no tray to close to.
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

QCoro::Task<void> DesktopWindowController::initializeTray()
{
    try {
        // Thrown so that a missing tray takes the same path as a failing one: _trayReady stays
        // false and the failure is recorded, while start-up goes on.
        if (!_platform.tray)
            throw UnsupportedError(QStringLiteral("This desktop has no system tray"));
        _platform.tray->setIcon(materializeTrayIcon());
        _platform.tray->setToolTip(QString::fromLatin1(trayToolTip));
        // Must be set before refreshTrayMenu(), which returns early otherwise. If building the
        // menu throws, the handler sets it back to false.
        _trayReady = true;
        refreshTrayMenu();
    } catch (const std::exception &error) {
        _trayReady = false;
        recordError(DesktopWindowFailure::trayUnavailable,
                    QStringLiteral("System tray could not be initialized: ") + failureMessage(error));
    }
    // Makes this function a coroutine; nothing else in it awaits.
    co_return;
}

// Returns the path of the icon file. A folder that cannot be made or a missing asset throws, which
// initializeTray() turns into an unavailable tray.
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
    saveFileChecked(path, bytes);
    return path;
}

// The keys here are the ones onTrayMenuItem() compares, so change both together. The checkbox
// state is a snapshot of the preference: the menu has to be set again to show a later change.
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

// Keys other than these three are ignored. Each task runs on after its handle goes out of scope.
void DesktopWindowController::onTrayMenuItem(const QString &key)
{
    if (key == QStringLiteral("show_window")) {
        QCoro::Task<void> run = showAndFocus();
    } else if (key == QStringLiteral("always_on_top")) {
        // Flips the stored preference and does not ask the menu for its check mark.
        QCoro::Task<void> run = setAlwaysOnTop(!_preferences.alwaysOnTop);
    } else if (key == QStringLiteral("exit_app")) {
        QCoro::Task<void> run = exitApplication();
    }
}

QCoro::Task<void> DesktopWindowController::setTrayLocale(QString languageCode)
{
    // Normalised first, so " DE " and "de" count as one language. An unknown code becomes "en"
    // before the comparison below, and so changes nothing when English is already set.
    QString code = languageCode.toLower().trimmed();
    if (!LumoraLocaleDefinition::byLanguageCode(code))
        code = QStringLiteral("en");
    if (_trayLanguage == code)
        co_return;
    // Recorded before the load, so a second request for the same language returns while the first
    // is still loading.
    _trayLanguage = code;
    // Numbers the requests so that the last one wins. If request 1 is still loading when request 2
    // begins, the counter is 2 and the labels of request 1 are dropped when they arrive.
    const int generation = ++_trayLocaleGeneration;
    const LifetimeToken alive = _lifetime.token();
    // Begins with the English defaults, which stay in use when loading or parsing fails or the
    // asset has no "ui" object.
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
    // Kept even when the tray is not ready: refreshTrayMenu() then does nothing, and
    // initializeTray() builds its menu from these labels later.
    _trayLabels = labels;
    try {
        refreshTrayMenu();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Could not refresh localized tray menu: ") + exceptionText(error);
    }
    Q_EMIT changed();
}
