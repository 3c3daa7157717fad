#include "app/windowing/compact_overlay_client.h"

#include "app/windowing/window_management.h"
#include "core/common/clock.h"
#include "core/common/file_saves.h"
#include "core/common/lumora_exception.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <QCoroSignal>

namespace {

// Built in a plain function: GCC mishandles the temporaries of an
// initializer list (as in a Json{{...}}) inside a coroutine.
Json overlayTypeMessage(const char *type) { return Json{{"type", type}}; }

QString overlayMessageType(const Json &message)
{
    const auto type = message.find("type");
    if (type == message.end())
        return QString();
    return type->is_string() ? fromJsonString(type->get<std::string>()) : fromJsonString(type->dump());
}

} // namespace

QCoro::Task<std::unique_ptr<CompactOverlayClient>> CompactOverlayClient::connect(int port, QString token,
                                                                                  Services services)
{
    auto socket = std::make_unique<QTcpSocket>();
    QTcpSocket *raw = socket.get();
    raw->connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port));
    // A loopback connection is made or refused at once; wait for either.
    while (raw->state() == QAbstractSocket::HostLookupState || raw->state() == QAbstractSocket::ConnectingState)
        co_await qCoro(raw, &QAbstractSocket::stateChanged);
    const bool connected = raw->state() == QAbstractSocket::ConnectedState;
    if (!connected)
        throw StateError(QStringLiteral("The main window does not answer on port %1: %2")
                             .arg(port)
                             .arg(socket->errorString()));
    std::unique_ptr<CompactOverlayClient> client(
        new CompactOverlayClient(std::move(socket), std::move(token), std::move(services)));
    client->listen();
    co_return client;
}

CompactOverlayClient::CompactOverlayClient(std::unique_ptr<QTcpSocket> socket, QString token, Services services)
    : _socket(std::move(socket)), _token(std::move(token)), _services(std::move(services)),
      _placementStore(_services.supportDirectory, _services.saves)
{
    if (_services.saves) {
        _services.saves->setTell([this](const QString &text) {
            sendMessage(Json{{"type", "saveRefused"}, {"text", toJsonString(text)}});
        });
        // The main window holds what waits here as its own: it hears every
        // change, so a file written later is no longer named at its exit.
        _services.saves->setWaitingChanged([this] {
            if (!_isShutDown)
                writeNotKept(_services.saves->notKept());
        });
    }
}

CompactOverlayClient::~CompactOverlayClient()
{
    if (_services.saves) {
        _services.saves->setTell({});
        _services.saves->setWaitingChanged({});
    }
    _lifetime.dispose();
    if (_socket)
        _socket->disconnect(this);
}

void CompactOverlayClient::listen()
{
    sendMessage(Json{{"type", "hello"}, {"token", _token}});
    QObject::connect(_socket.get(), &QTcpSocket::readyRead, this, &CompactOverlayClient::readLines);
    auto linkEnded = [this] {
        if (!_isShutDown)
            QCoro::Task<void> detached = shutdown();
    };
    QObject::connect(_socket.get(), &QTcpSocket::disconnected, this, linkEnded);
    QObject::connect(_socket.get(), &QTcpSocket::errorOccurred, this, linkEnded);
    if (_socket->bytesAvailable() > 0)
        readLines();
}

void CompactOverlayClient::readLines()
{
    const LifetimeToken alive = _lifetime.token();
    while (alive && !_isShutDown && _socket->bytesAvailable() > 0) {
        const QList<QString> lines = _reader.feed(_socket->readAll());
        for (const QString &line : lines) {
            if (!alive || _isShutDown)
                return;
            handleLine(line);
        }
        if (alive && _reader.error() && !_isShutDown) {
            // Bytes that are not the protocol's: the link is unusable.
            QCoro::Task<void> detached = shutdown();
            return;
        }
    }
}

void CompactOverlayClient::handleLine(const QString &line)
{
    Json message;
    try {
        message = parseJson(line);
    } catch (const std::exception &error) {
        _errorText = QString::fromLatin1(invalidMessagePrefix) + exceptionText(error);
        Q_EMIT changed();
        return;
    }
    if (!message.is_object())
        return;
    const QString type = overlayMessageType(message);
    if (type == QStringLiteral("snapshot")) {
        const auto value = message.find("snapshot");
        if (value == message.end() || !value->is_object())
            return;
        const bool wasLocked = isLocked();
        _snapshot = CompactOverlaySnapshot::fromJson(*value);
        Q_EMIT changed();
        if (isLocked() != wasLocked)
            QCoro::Task<void> detached = applyLocked(isLocked(), false);
    } else if (type == QStringLiteral("show")) {
        QCoro::Task<void> detached = showWindow();
    } else if (type == QStringLiteral("hide")) {
        QCoro::Task<void> detached = hideWindow();
    } else if (type == QStringLiteral("setLocked")) {
        const auto locked = message.find("locked");
        if (locked != message.end() && locked->is_boolean())
            QCoro::Task<void> detached = applyLocked(locked->get<bool>(), false);
    } else if (type == QStringLiteral("resetPlacement")) {
        QCoro::Task<void> detached = resetPlacement();
    } else if (type == QStringLiteral("shutdown")) {
        QCoro::Task<void> detached = shutdown();
    } else if (type == QStringLiteral("setLanguage")) {
        const auto code = message.find("languageCode");
        if (code == message.end() || !code->is_string())
            return;
        const QString language = fromJsonString(code->get_ref<const std::string &>());
        if (language.isEmpty() || language == _languageCode)
            return;
        _languageCode = language;
        Q_EMIT languageChanged(_languageCode);
    } else if (type == QStringLiteral("raise")) {
        // The main window went above everything of its layer (its "Always
        // on top" switched): the overlay, on top, goes back above it.
        if (_windowShown && _windowReady)
            _services.window.raise();
    } else if (type == QStringLiteral("setDialogShown")) {
        const auto shown = message.find("shown");
        if (shown != message.end() && shown->is_boolean())
            setStandingAside(StandAsideReason::mainWindowDialog, shown->get<bool>());
    }
}

void CompactOverlayClient::writeNotKept(const QList<FileSaves::NotKept> &files)
{
    if (!_socket)
        return;
    // "files" as before; why each was refused beside it, by name, for the
    // main window's warning.
    Json names = Json::array();
    Json refusals = Json::object();
    for (const FileSaves::NotKept &file : files) {
        names.push_back(toJsonString(file.fileName));
        refusals[toJsonString(file.fileName)] = toJsonString(toName(file.refusal));
    }
    // Sent after the link is shut for everything else; closing the socket
    // next still writes what it holds.
    _socket->write(
        compactOverlayLine(Json{{"type", "savesNotKept"}, {"files", names}, {"refusals", refusals}}));
}

void CompactOverlayClient::sendMessage(const Json &message)
{
    if (_isShutDown || !_socket)
        return;
    // Write failures end the link, which ends the overlay; nothing to do here.
    _socket->write(compactOverlayLine(message));
}

QCoro::Task<void> CompactOverlayClient::initializeWindow()
{
    ManagedWindow &window = _services.window;
    QObject::connect(&window, &ManagedWindow::closeRequested, this, &CompactOverlayClient::handleCloseRequest);
    QObject::connect(&window, &ManagedWindow::moved, this, &CompactOverlayClient::schedulePlacementSave);
    QObject::connect(&window, &ManagedWindow::resized, this, &CompactOverlayClient::schedulePlacementSave);
    window.hide();
    window.setPreventClose(true);
    window.setAlwaysOnTop(true);
    window.setSkipTaskbar(true);
    window.setMinimumSize(CompactOverlayPlacementRules::minimumSize);
    window.setTransparentBackground();
    window.hideTitleBar();
    try {
        window.setShadow(false);
    } catch (...) {
        // A window with a shadow is still an overlay.
    }
    const CompactOverlayWindowPlacement placement = _placementStore.read();
    if (!placement.bounds) {
        window.setSize(CompactOverlayPlacementRules::defaultSize);
        window.center();
    } else {
        QRectF bounds = *placement.bounds;
        try {
            bounds = CompactOverlayPlacementRules::visibleRestoredBounds(bounds, _services.displays.displays(),
                                                                         _services.displays.primaryDisplay());
        } catch (...) {
            // Without the displays the saved bounds are used as they are.
        }
        window.setBounds(bounds);
    }
    _windowReady = true;
    co_await applyLocked(isLocked(), true);
}

QCoro::Task<void> CompactOverlayClient::activateAfterFirstFrame()
{
    if (_isShutDown || !_windowReady || _activated)
        co_return;
    _activated = true;
    sendMessage(overlayTypeMessage("ready"));
    if (_wantsVisible)
        co_await showWindow();
}

QCoro::Task<void> CompactOverlayClient::showWindow(bool takeFocus)
{
    _wantsVisible = true;
    if (!_windowReady || !_activated || _isShutDown || isStandingAside())
        co_return;
    ManagedWindow &window = _services.window;
    _windowShown = true;
    const bool focus = takeFocus && !isLocked();
    if (focus)
        window.show();
    else
        window.showWithoutActivating();
    window.setAlwaysOnTop(true);
    if (focus)
        window.focus();
    const LifetimeToken alive = _lifetime.token();
    co_await applyLocked(isLocked(), true, focus);
    if (!alive)
        co_return;
    Q_EMIT changed();
}

void CompactOverlayClient::setStandingAside(StandAsideReason reason, bool aside)
{
    const bool wasAside = isStandingAside();
    if (aside)
        _standAsideReasons |= unsigned(reason);
    else
        _standAsideReasons &= ~unsigned(reason);
    // Either reason keeps the overlay aside; it comes back when neither holds.
    if (isStandingAside() == wasAside || _isShutDown || !_windowReady)
        return;
    if (isStandingAside() && _windowShown) {
        // Nothing changes but what is on screen: the main window still
        // wants the overlay, and it comes back at the same place.
        stopHotspotWatch();
        _windowShown = false;
        _services.window.hide();
        Q_EMIT changed();
    } else if (!isStandingAside() && _wantsVisible && !_windowShown) {
        // Back of its own accord, not asked for: the focus stays where the
        // streamer is (the main window, or the game they went to).
        QCoro::Task<void> detached = showWindow(false);
    }
}

QCoro::Task<void> CompactOverlayClient::hideWindow()
{
    _wantsVisible = false;
    stopHotspotWatch();
    if (!_windowReady || _isShutDown)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _windowShown = false;
    co_await savePlacement();
    if (!alive || _isShutDown)
        co_return;
    _services.window.hide();
    Q_EMIT changed();
}

QCoro::Task<void> CompactOverlayClient::applyLocked(bool locked, bool immediate, bool focusWhenUnlocked)
{
    if (!_windowReady || _isShutDown)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // Samples run to their end synchronously, so none is in flight here.
    stopHotspotWatch();
    if (locked && !immediate) {
        // The streamer's click on the lock button ends before the window
        // lets the pointer through.
        co_await _services.clock.sleep(lockDelay);
        if (!alive)
            co_return;
    }
    if (!_windowReady || _isShutDown)
        co_return;
    try {
        _hotspotInteractive = false;
        _services.window.setIgnoreMouseEvents(locked, true);
        if (!locked && _windowShown && focusWhenUnlocked)
            _services.window.focus();
        if (locked && _windowShown)
            startHotspotWatch();
    } catch (const std::exception &error) {
        _errorText = QString::fromLatin1(interactionFailurePrefix) + exceptionText(error);
        Q_EMIT changed();
    }
}

void CompactOverlayClient::startHotspotWatch()
{
    _hotspotTimer = _services.clock.periodic(hotspotInterval, [this] { sampleHotspot(); });
    sampleHotspot();
}

void CompactOverlayClient::stopHotspotWatch()
{
    _handleInteractionActive = false;
    _hotspotTimer.reset();
}

void CompactOverlayClient::sampleHotspot()
{
    if (_hotspotSampling || _isShutDown || !_windowShown || !isLocked() || !_hotspotTimer)
        return;
    _hotspotSampling = true;
    try {
        const QPointF cursor = _services.displays.cursorPosition();
        const QRectF bounds = _services.window.bounds();
        if (!_handleInteractionActive) {
            const double right = bounds.left() + bounds.width();
            const QRectF hotspot(right - hotspotSize, bounds.top(), hotspotSize, hotspotSize);
            const bool inside = cursor.x() >= hotspot.left() && cursor.x() < right && cursor.y() >= hotspot.top() &&
                                cursor.y() < hotspot.top() + hotspotSize;
            if (inside != _hotspotInteractive) {
                _hotspotInteractive = inside;
                _services.window.setIgnoreMouseEvents(!inside, true);
            }
        }
    } catch (...) {
        // The next sample tries again.
    }
    _hotspotSampling = false;
}

void CompactOverlayClient::beginLockedHandleInteraction()
{
    if (isLocked() && _windowShown && _hotspotInteractive)
        _handleInteractionActive = true;
}

void CompactOverlayClient::endLockedHandleInteraction()
{
    _handleInteractionActive = false;
    if (isLocked() && _windowShown && _hotspotTimer)
        sampleHotspot();
}

QCoro::Task<void> CompactOverlayClient::startDraggingLockedHandle()
{
    if (!isLocked() || !_windowReady || !_windowShown || !_hotspotInteractive)
        co_return;
    _handleInteractionActive = true;
    std::exception_ptr failure;
    try {
        _services.window.startDragging();
    } catch (...) {
        failure = std::current_exception();
    }
    endLockedHandleInteraction();
    schedulePlacementSave();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> CompactOverlayClient::startDragging()
{
    if (!isLocked() && _windowReady)
        _services.window.startDragging();
    co_return;
}

QCoro::Task<void> CompactOverlayClient::startResizing(Qt::Edges edges)
{
    if (!isLocked() && _windowReady)
        _services.window.startResizing(edges);
    co_return;
}

void CompactOverlayClient::schedulePlacementSave()
{
    if (!_windowReady || !_windowShown || _isShutDown)
        return;
    _placementSaveTimer = _services.clock.singleShot(placementSaveDelay, [this] {
        _placementSaveTimer.reset();
        QCoro::Task<void> detached = savePlacement();
    });
}

QCoro::Task<void> CompactOverlayClient::savePlacement()
{
    if (!_windowReady || _isShutDown)
        co_return;
    CompactOverlayWindowPlacementStore store = _placementStore;
    std::optional<QRectF> bounds;
    try {
        if (_services.window.isMinimized())
            co_return;
        bounds = _services.window.bounds();
    } catch (...) {
        co_return;
    }
    if (bounds->width() < CompactOverlayWindowPlacement::minimumSavedWidth ||
        bounds->height() < CompactOverlayWindowPlacement::minimumSavedHeight)
        co_return;
    // The store keeps its writes in order, so the latest bounds stay on disk.
    co_await store.write(CompactOverlayWindowPlacement{bounds});
}

QCoro::Task<void> CompactOverlayClient::resetPlacement()
{
    const LifetimeToken alive = _lifetime.token();
    CompactOverlayWindowPlacementStore store = _placementStore;
    co_await store.clear();
    if (!alive || !_windowReady || _isShutDown)
        co_return;
    try {
        _services.window.setSize(CompactOverlayPlacementRules::defaultSize);
        _services.window.center();
    } catch (...) {
    }
    co_await savePlacement();
}

void CompactOverlayClient::requestHide() { sendMessage(Json{{"type", "requestHide"}}); }

void CompactOverlayClient::requestLocked(bool locked) { sendMessage(Json{{"type", "requestLocked"}, {"locked", locked}}); }

void CompactOverlayClient::handleCloseRequest()
{
    if (_isShutDown)
        return;
    requestHide();
    QCoro::Task<void> detached = hideWindow();
}

QCoro::Task<void> CompactOverlayClient::shutdown()
{
    if (_isShutDown)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _placementSaveTimer.reset();
    stopHotspotWatch();
    // Started while still ready and not shut down, so it sees the window.
    QCoro::Task<void> saving = savePlacement();
    _isShutDown = true;
    _wantsVisible = false;
    _windowShown = false;
    ManagedWindow &window = _services.window;
    if (_windowReady) {
        try {
            window.hide();
        } catch (...) {
        }
    }
    co_await std::move(saving);
    if (!alive)
        co_return;
    // What the disk still refuses goes with this program: the main window
    // names it in its warning at exit, as its own files. The list is sent
    // even when empty: it replaces what the main window held from before.
    if (_services.saves) {
        _services.saves->finish();
        writeNotKept(_services.saves->notKept());
    }
    try {
        _socket->disconnect(this);
        _socket->close();
    } catch (...) {
    }
    try {
        window.disconnect(this);
        window.setIgnoreMouseEvents(false, false);
        window.setPreventClose(false);
        window.close(); // the window and this program go away with it
    } catch (...) {
    }
}

#include "moc_compact_overlay_client.cpp"
