#include "app/windowing/compact_overlay_controller.h"

#include "app/windowing/compact_overlay_launch_protocol.h"
#include "app/windowing/compact_overlay_link_server.h"
#include "app/windowing/compact_overlay_snapshot_builder.h"
#include "app/windowing/secondary_window_service.h"
#include "app/windowing/window_dialog_watch.h"
#include "app/windowing/window_management.h"
#include "core/common/clock.h"
#include "core/common/file_saves.h"
#include "core/common/lumora_exception.h"
#include "features/stream/application/stream_workspace_facade.h"

#include <QRegularExpression>

namespace {

// Messages are built in plain functions: GCC mishandles the temporaries of
// an initializer list (as in a Json{{...}}) inside a coroutine.
Json overlayMessage(const char *type) { return Json{{"type", type}}; }
Json overlaySetLockedMessage(bool locked) { return Json{{"type", "setLocked"}, {"locked", locked}}; }
Json overlaySetLanguageMessage(const QString &languageCode)
{
    return Json{{"type", "setLanguage"}, {"languageCode", toJsonString(languageCode)}};
}
Json overlaySetDialogShownMessage(bool shown) { return Json{{"type", "setDialogShown"}, {"shown", shown}}; }

// The failure's own words, without the "Bad state: " of the project's errors.
QString overlayFailureText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const LumoraException *>(&error))
        return own->message();
    return exceptionText(error);
}

} // namespace

QCoro::Task<std::unique_ptr<CompactOverlayController>>
CompactOverlayController::create(StreamWorkspaceFacade &core, const Translator &translator, Clock &clock,
                                 QString supportDirectory,
                                 SecondaryWindowService *windows, FileSaves *saves)
{
    CompactOverlayPreferencesStore store(supportDirectory, saves);
    const CompactOverlayPreferences preferences = co_await store.read();
    co_return std::unique_ptr<CompactOverlayController>(
        new CompactOverlayController(core, translator, clock, std::move(store), preferences, windows, saves));
}

CompactOverlayController::CompactOverlayController(StreamWorkspaceFacade &core, const Translator &translator,
                                                   Clock &clock,
                                                   CompactOverlayPreferencesStore store,
                                                   CompactOverlayPreferences preferences,
                                                   SecondaryWindowService *windows, FileSaves *saves)
    : _core(&core), _translator(translator), _clock(clock), _store(std::move(store)), _preferences(preferences),
      _windows(windows), _saves(saves)
{
    connect(&core, &StreamWorkspaceFacade::changed, this, &CompactOverlayController::handleCoreChange);
}

CompactOverlayController::~CompactOverlayController()
{
    _lifetime.dispose();
    _shuttingDown = true;
    _pushTimer.reset();
    // A shutdown cut short by the deletion still takes the window down.
    if (_window)
        closeWindow(_window);
    if (_server) {
        _server->disconnect(this);
        _server->close();
    }
}

quint16 CompactOverlayController::port() const { return _server ? _server->port() : 0; }

QCoro::Task<void> CompactOverlayController::show()
{
    if (_shuttingDown)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    if (!_window && _preferences.locked) {
        // A newly opened overlay starts in edit mode, where it can be found and moved.
        co_await updatePreferences(_preferences.copyWith({.locked = false}));
        if (!alive || _shuttingDown)
            co_return;
    }
    _visible = true;
    _lastError.reset();
    Q_EMIT changed();
    try {
        co_await ensureWindow();
        if (!alive)
            co_return;
        send(overlayMessage("show"));
        pushSnapshotNow();
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        _visible = false;
        recordError(QString::fromLatin1(openFailurePrefix) + overlayFailureText(error));
    }
}

void CompactOverlayController::ensureServer()
{
    if (_server)
        return;
    auto server = std::make_unique<CompactOverlayLinkServer>(_clock);
    server->listen();
    connect(server.get(), &CompactOverlayLinkServer::clientAuthenticated, this,
            &CompactOverlayController::handleAuthenticated);
    connect(server.get(), &CompactOverlayLinkServer::clientDisconnected, this,
            &CompactOverlayController::handleClientDisconnected);
    connect(server.get(), &CompactOverlayLinkServer::messageReceived, this,
            &CompactOverlayController::handleClientMessage);
    _server = std::move(server);
}

QCoro::Task<void> CompactOverlayController::ensureWindow()
{
    if (_window)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    ensureServer();
    const QString token = CompactOverlayLaunchProtocol::newToken();
    _token = token;
    _server->expectToken(token);
    if (!_windows)
        throw StateError(QString::fromLatin1(noWindowsText));
    SecondaryWindowService &windows = *_windows;
    QStringList arguments;
    arguments.append(CompactOverlayLaunchProtocol::encode(_server->port(), token));
    ManagedWindow *created = co_await windows.createWindow(std::move(arguments));
    if (!alive) {
        if (created)
            closeWindow(created);
        co_return;
    }
    if (!created)
        throw StateError(QString::fromLatin1(noWindowsText));
    const QPointer<ManagedWindow> window(created);
    _window = window;

    const UtcTime deadline = UtcTime::fromMicros(_clock.now().micros() +
                                                 std::chrono::duration_cast<std::chrono::microseconds>(helloTimeout).count());
    while (!_connected && _clock.now().micros() < deadline.micros()) {
        co_await _clock.sleep(helloPoll);
        if (!alive)
            co_return;
    }
    if (_connected)
        co_return;
    if (window)
        closeWindow(window);
    if (_window == window)
        _window = nullptr;
    throw StateError(QString::fromLatin1(noSurfaceText));
}

void CompactOverlayController::closeWindow(ManagedWindow *window)
{
    try {
        window->setPreventClose(false);
        window->close();
    } catch (...) {
        // The first refusal ends the attempt; the window goes with its program.
    }
}

void CompactOverlayController::handleAuthenticated()
{
    _connected = true;
    _lastError.reset();
    Q_EMIT changed();
    // The overlay's own texts are in the main window's language before it
    // draws the first state.
    if (!_languageCode.isEmpty())
        send(overlaySetLanguageMessage(_languageCode));
    // Before "show": a new overlay never appears over an open dialog.
    if (_dialogShown)
        send(overlaySetDialogShownMessage(true));
    pushSnapshotNow();
    send(overlayMessage(_visible ? "show" : "hide"));
}

void CompactOverlayController::setDialogShown(bool shown)
{
    if (_shuttingDown || shown == _dialogShown)
        return;
    _dialogShown = shown;
    send(overlaySetDialogShownMessage(shown));
}

void CompactOverlayController::followDialogsOf(WindowDialogWatch &watch)
{
    setDialogShown(watch.isDialogShown());
    connect(&watch, &WindowDialogWatch::dialogShownChanged, this, &CompactOverlayController::setDialogShown);
}

void CompactOverlayController::keepAboveMainWindow()
{
    if (_shuttingDown || !_visible)
        return;
    send(overlayMessage("raise"));
}

void CompactOverlayController::setInterfaceLanguage(const QString &languageCode)
{
    if (_shuttingDown || languageCode.isEmpty() || languageCode == _languageCode)
        return;
    _languageCode = languageCode;
    send(overlaySetLanguageMessage(languageCode));
    // The event titles are worded here: the overlay gets them in the new
    // language with its own texts, not with the next live change.
    pushSnapshotNow();
}

namespace {

// A name the overlay may give for one of its files: a plain file name of
// the support folder, never a path.
bool isOverlayFileName(const QString &name)
{
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_.-]{1,120}")));
    return plain.match(name).hasMatch() && !name.startsWith(QLatin1Char('.'));
}

} // namespace

void CompactOverlayController::handleClientMessage(const Json &message)
{
    const auto type = message.find("type");
    const QString kind = type == message.end() ? QString()
                         : type->is_string()   ? fromJsonString(type->get<std::string>())
                                               : fromJsonString(type->dump());
    if (kind == QStringLiteral("ready")) {
        pushSnapshotNow();
    } else if (kind == QStringLiteral("requestHide")) {
        QCoro::Task<void> detached = hide();
    } else if (kind == QStringLiteral("requestLocked")) {
        const auto locked = message.find("locked");
        if (locked != message.end() && locked->is_boolean())
            QCoro::Task<void> detached = setLocked(locked->get<bool>());
    } else if (kind == QStringLiteral("saveRefused")) {
        // The overlay window's own save (its placement) the disk refused,
        // told once by the overlay.
        const auto text = message.find("text");
        if (_saves && text != message.end() && text->is_string())
            _saves->tell(fromJsonString(text->get<std::string>()).left(maxToldSaveFailureLength));
    } else if (kind == QStringLiteral("savesNotKept")) {
        // The overlay's files its disk still refuses, the whole list each
        // time it changes and when it ends: they wait with the main window's
        // own, named in the warning at exit, but apart from them, so a file
        // of the main window's with the same name stays waiting (and its
        // held writer held). The list replaces the one held before, also one
        // an earlier overlay ended with, so a file the overlay wrote since is
        // no longer named. Why each was refused comes beside it ("refusals");
        // a name without one counts as refused for another reason.
        const auto files = message.find("files");
        if (!_saves || files == message.end() || !files->is_array())
            return;
        const auto refusals = message.find("refusals");
        std::map<QString, FileSaveRefusal> named;
        for (const Json &file : *files) {
            if (!file.is_string())
                continue;
            const QString name = fromJsonString(file.get<std::string>());
            if (!isOverlayFileName(name))
                continue;
            FileSaveRefusal why = FileSaveRefusal::other;
            if (refusals != message.end() && refusals->is_object()) {
                const auto said = refusals->find(file.get<std::string>());
                if (said != refusals->end() && said->is_string())
                    why = fileSaveRefusalFromName(fromJsonString(said->get<std::string>())).value_or(why);
            }
            named[name] = why;
        }
        _saves->setReported(QString::fromLatin1(savesReporter), named);
    }
}

void CompactOverlayController::handleClientDisconnected()
{
    _connected = false;
    if (_shuttingDown)
        return;
    // The overlay closes its own window when its link ends.
    _window = nullptr;
    _visible = false;
    if (!_lastError)
        _lastError = QString::fromLatin1(disconnectedText);
    Q_EMIT changed();
}

void CompactOverlayController::handleCoreChange()
{
    if (!_connected || _shuttingDown)
        return;
    _pushTimer = _clock.singleShot(pushDelay, [this] { pushSnapshotNow(); });
}

QCoro::Task<void> CompactOverlayController::hide()
{
    if (_shuttingDown)
        co_return;
    _visible = false;
    Q_EMIT changed();
    send(overlayMessage("hide"));
}

QCoro::Task<void> CompactOverlayController::toggleVisible()
{
    if (_visible)
        co_await hide();
    else
        co_await show();
}

QCoro::Task<void> CompactOverlayController::setLocked(bool locked)
{
    if (_shuttingDown || locked == _preferences.locked)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    co_await updatePreferences(_preferences.copyWith({.locked = locked}));
    if (!alive)
        co_return;
    // The overlay has the snapshot with the new value first, then this.
    send(overlaySetLockedMessage(locked));
}

QCoro::Task<void> CompactOverlayController::setShowChat(bool show)
{
    return updatePreferences(_preferences.copyWith({.showChat = show}));
}

QCoro::Task<void> CompactOverlayController::setShowCounters(bool show)
{
    return updatePreferences(_preferences.copyWith({.showCounters = show}));
}

QCoro::Task<void> CompactOverlayController::setShowEvents(bool show)
{
    return updatePreferences(_preferences.copyWith({.showEvents = show}));
}

QCoro::Task<void> CompactOverlayController::setMaxMessages(int count)
{
    return updatePreferences(_preferences.copyWith({.maxMessages = count}));
}

QCoro::Task<void> CompactOverlayController::setMaxEvents(int count)
{
    return updatePreferences(_preferences.copyWith({.maxEvents = count}));
}

QCoro::Task<void> CompactOverlayController::setContentOpacity(double opacity)
{
    return updatePreferences(_preferences.copyWith({.contentOpacity = opacity}));
}

QCoro::Task<void> CompactOverlayController::setBackgroundOpacity(double opacity)
{
    return updatePreferences(_preferences.copyWith({.backgroundOpacity = opacity}));
}

QCoro::Task<void> CompactOverlayController::setFontScale(double scale)
{
    return updatePreferences(_preferences.copyWith({.fontScale = scale}));
}

QCoro::Task<void> CompactOverlayController::updatePreferences(CompactOverlayPreferences value)
{
    if (_shuttingDown)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _preferences = value;
    // The store orders its writes: the latest value is the one left on disk.
    co_await _store.write(value);
    if (!alive)
        co_return;
    Q_EMIT changed();
    pushSnapshotNow();
}

void CompactOverlayController::pushSnapshotNow()
{
    if (!_connected || _shuttingDown || !_core)
        return;
    _pushTimer.reset();
    ++_generation;
    const CompactOverlaySnapshot snapshot =
        CompactOverlaySnapshotBuilder::build(*_core, _translator, _generation, _preferences, _clock.now());
    send(Json{{"type", "snapshot"}, {"snapshot", snapshot.toJson()}});
}

void CompactOverlayController::send(const Json &message)
{
    if (!_server || !_server->hasClient())
        return;
    try {
        _server->send(message);
    } catch (const std::exception &error) {
        recordError(QString::fromLatin1(ipcFailurePrefix) + overlayFailureText(error));
    }
}

void CompactOverlayController::recordError(const QString &text)
{
    _lastError = text;
    if (!_shuttingDown)
        Q_EMIT changed();
}

QCoro::Task<void> CompactOverlayController::resetWindowPlacement()
{
    if (_shuttingDown)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    if (!_window) {
        co_await show();
        if (!alive)
            co_return;
    }
    send(overlayMessage("resetPlacement"));
}

QCoro::Task<void> CompactOverlayController::shutdown()
{
    if (_shuttingDown)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _shuttingDown = true;
    _pushTimer.reset();
    if (_core)
        disconnect(_core.data(), nullptr, this, nullptr);
    send(overlayMessage("shutdown"));
    if (_window || _connected) {
        // The overlay saves its placement and closes itself meanwhile.
        co_await _clock.sleep(shutdownGrace);
        if (!alive)
            co_return; // the destructor closed what was left
    }
    if (_window)
        closeWindow(_window);
    if (_server)
        _server->close();
    _server.reset();
    _window = nullptr;
    _connected = false;
}

void CompactOverlayController::dispose()
{
    QCoro::Task<void> detached = shutdown();
}

#include "moc_compact_overlay_controller.cpp"
