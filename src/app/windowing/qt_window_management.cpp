#include "app/windowing/qt_window_management.h"

#include "core/common/lumora_exception.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

DisplayInfo displayOf(const QScreen *screen, qsizetype index)
{
    DisplayInfo display;
    display.id = screen->name().isEmpty() ? QString::number(index) : screen->name();
    display.size = screen->geometry().size();
    const QRect visible = screen->availableGeometry();
    display.visiblePosition = QPointF(visible.topLeft());
    display.visibleSize = QSizeF(visible.size());
    return display;
}

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling = (edges.testFlag(Qt::LeftEdge) && edges.testFlag(Qt::TopEdge)) ||
                             (edges.testFlag(Qt::RightEdge) && edges.testFlag(Qt::BottomEdge));
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

xcb_atom_t x11Atom(xcb_connection_t *connection, const char *name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(qstrlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Sends a request about a mapped window to an X window manager: a client
// message of `type` to the root window whose data words are `first`, the
// atom named `atomName` (none without a name), nothing and `last`.
void askX11WindowManager(const QWindow &window, const char *type, std::uint32_t first, const char *atomName,
                         std::uint32_t last)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const auto id = xcb_window_t(window.winId());
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
    const xcb_atom_t request = x11Atom(connection, type);
    const xcb_atom_t named = atomName ? x11Atom(connection, atomName) : xcb_atom_t(XCB_ATOM_NONE);
    if (!geometry || request == XCB_ATOM_NONE || (atomName && named == XCB_ATOM_NONE))
        return; // a window the server no longer knows: nothing to ask
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = request;
    event.data.data32[0] = first;
    event.data.data32[1] = named;
    event.data.data32[3] = last;
    xcb_send_event(connection, 0, geometry->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}

// Asks an X window manager to keep a mapped window above the others or to
// let it go (the EWMH state request), leaving Qt's window flags as they are.
void askX11WindowManagerForAbove(const QWindow &window, bool above)
{
    // Add or remove; asked by an application.
    askX11WindowManager(window, "_NET_WM_STATE", above ? 1 : 0, "_NET_WM_STATE_ABOVE", 1);
}

// Asks an X window manager to iconify a mapped window (the ICCCM
// WM_CHANGE_STATE request), leaving its other states to the window manager.
void askX11WindowManagerToIconify(const QWindow &window)
{
    constexpr std::uint32_t iconicState = 3;
    askX11WindowManager(window, "WM_CHANGE_STATE", iconicState, nullptr, 0);
}

bool isOnX11() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>() != nullptr; }

// Qt maps a tool window on X as a transient of the program's window group
// (WM_TRANSIENT_FOR the group's leader), and a window manager stacks the
// transients of a group with the group: a click that raises the main window
// then stacks the tool window below it, on top of everything or not. Taken
// off the group, the window stacks by its own state.
void leaveX11WindowGroupStacking(const QWindow &window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || window.transientParent())
        return;
    xcb_delete_property(x11->connection(), xcb_window_t(window.winId()), XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_flush(x11->connection());
}

// A maximised (or full-screen) widget not yet as large as a minimum.
bool smallerWhileFilling(const QWidget &widget, QSize minimum)
{
    return widget.windowState().testAnyFlags(Qt::WindowMaximized | Qt::WindowFullScreen) &&
           (minimum.width() > widget.width() || minimum.height() > widget.height());
}

} // namespace

QList<DisplayInfo> QtDisplayService::displays() const
{
    QList<DisplayInfo> displays;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i)
        displays.append(displayOf(screens.at(i), i));
    return displays;
}

std::optional<DisplayInfo> QtDisplayService::primaryDisplay() const
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return std::nullopt;
    return displayOf(primary, QGuiApplication::screens().indexOf(const_cast<QScreen *>(primary)));
}

QPointF QtDisplayService::cursorPosition() const
{
    if (!QGuiApplication::primaryScreen())
        throw StateError(QStringLiteral("No screen reports a cursor position"));
    return QCursor::pos();
}

Qt::Edges resizeEdgesAt(QPointF position, QSizeF windowSize, double margin)
{
    Qt::Edges edges;
    if (position.x() < 0 || position.y() < 0 || position.x() >= windowSize.width() ||
        position.y() >= windowSize.height())
        return edges;
    if (position.x() < margin)
        edges |= Qt::LeftEdge;
    else if (position.x() >= windowSize.width() - margin)
        edges |= Qt::RightEdge;
    if (position.y() < margin)
        edges |= Qt::TopEdge;
    else if (position.y() >= windowSize.height() - margin)
        edges |= Qt::BottomEdge;
    return edges;
}

QtManagedWindow::QtManagedWindow(QObject *parent) : ManagedWindow(parent)
{
    _widget = new QWidget(nullptr, Qt::Window);
    _widget->setWindowTitle(QStringLiteral("Lumora Desk"));
    _widget->setAttribute(Qt::WA_DeleteOnClose, false);
    _widget->resize(1280, 820);
    _widget->installEventFilter(this);
    _reportedState = _widget->windowState() & ~Qt::WindowActive;
}

QtManagedWindow::QtManagedWindow(const QString &title, QPoint origin, QSize size, QObject *parent)
    : QtManagedWindow(parent)
{
    _widget->setWindowTitle(title);
    _widget->setGeometry(QRect(origin, size));
}

QtManagedWindow::QtManagedWindow(QWidget *window, QObject *parent) : ManagedWindow(parent), _ownsWidget(false)
{
    _widget = window;
    _widget->setAttribute(Qt::WA_DeleteOnClose, false);
    _widget->installEventFilter(this);
    _reportedState = _widget->windowState() & ~Qt::WindowActive;
}

QtManagedWindow *QtManagedWindow::of(QWidget *window)
{
    static const QString handleName = QStringLiteral("lumora_managed_window");
    if (auto *handle = window->findChild<QtManagedWindow *>(handleName, Qt::FindDirectChildrenOnly))
        return handle;
    auto *handle = new QtManagedWindow(window, window);
    handle->setObjectName(handleName);
    return handle;
}

QtManagedWindow::~QtManagedWindow()
{
    if (_edgeCursor)
        QGuiApplication::restoreOverrideCursor();
    if (_ownsWidget)
        delete _widget.data();
    else if (_widget)
        _widget->removeEventFilter(this);
    if (_handle)
        _handle->removeEventFilter(this);
}

QWidget *QtManagedWindow::widget() const { return _widget; }

void QtManagedWindow::hideTitleBar() { _widget->setWindowFlag(Qt::FramelessWindowHint, true); }

void QtManagedWindow::setMinimumSize(QSizeF size)
{
    const QSize minimum = size.toSize();
    if (smallerWhileFilling(*_widget, minimum)) {
        // Qt grows a widget smaller than its new minimum at once. A window
        // just maximised is still at its restored size until the window
        // manager answers, and that resize would end the maximise: the
        // minimum waits for the maximised size, or for a restore.
        _waitingMinimum = minimum;
        return;
    }
    _waitingMinimum.reset();
    _widget->setMinimumSize(minimum);
}

void QtManagedWindow::applyWaitingMinimum()
{
    if (!_waitingMinimum || smallerWhileFilling(*_widget, *_waitingMinimum))
        return;
    _widget->setMinimumSize(*std::exchange(_waitingMinimum, std::nullopt));
}

void QtManagedWindow::setAlwaysOnTop(bool on)
{
    QWindow *handle = _widget->windowHandle();
    if (!handle) {
        // No native window yet: it is made with the flag.
        _widget->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        return;
    }
    // A widget's own flag change makes a new native window, and the window
    // manager forgets what it kept of the old one (its maximised state and
    // restore size). The widget only records the wish.
    _widget->overrideWindowFlags(_widget->windowFlags().setFlag(Qt::WindowStaysOnTopHint, on));
    if (isOnX11()) {
        // On X even the native window's flag marks it for re-creation at
        // its next show (back from the tray): the window manager is asked
        // directly instead, now when the window is shown (again when it
        // is already on top: one may drop that from a window hidden while
        // minimised), else when it is shown next (keepX11StackingAsWished).
        if (handle->isVisible())
            askX11WindowManagerForAbove(*handle, on);
        return;
    }
    if (handle->flags().testFlag(Qt::WindowStaysOnTopHint) == on && on && handle->isVisible()) {
        // Already on (Qt sends nothing then), but a window manager may have
        // dropped it while the window was hidden: ask for it again.
        handle->setFlag(Qt::WindowStaysOnTopHint, false);
    }
    handle->setFlag(Qt::WindowStaysOnTopHint, on);
}

void QtManagedWindow::keepX11StackingAsWished()
{
    QWindow *handle = _widget->windowHandle();
    if (!handle || !handle->isVisible())
        return;
    // Qt maps a window with the native window's flag, which on X no longer
    // follows a change made while the window existed (setAlwaysOnTop).
    const bool wished = _widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (handle->flags().testFlag(Qt::WindowStaysOnTopHint) != wished)
        askX11WindowManagerForAbove(*handle, wished);
    // Qt names the group in the transient hint at every show.
    if (_widget->windowType() == Qt::Tool)
        leaveX11WindowGroupStacking(*handle);
}

void QtManagedWindow::show()
{
    _widget->show();
    watchHandle();
    keepX11StackingAsWished();
}

void QtManagedWindow::hide() { _widget->hide(); }

void QtManagedWindow::focus()
{
    _widget->raise();
    _widget->activateWindow();
}

void QtManagedWindow::minimize()
{
    QWindow *handle = _widget->windowHandle();
    if (isOnX11() && handle && handle->isVisible() && !_widget->isMinimized()) {
        // Qt minimises a maximised window on X by asking the window manager
        // to end the maximise, to iconify and to maximise again. It reports
        // the states in between (restored, not maximised), and a widget
        // minimised meanwhile keeps "not maximised": the window would come
        // back from the taskbar or the tray at its restored size. Asked
        // alone, the window manager keeps the maximise, and Qt reports the
        // window minimised and maximised once it has iconified it.
        askX11WindowManagerToIconify(*handle);
        return;
    }
    _widget->showMinimized();
}
void QtManagedWindow::maximize() { _widget->showMaximized(); }
void QtManagedWindow::unmaximize() { _widget->showNormal(); }

void QtManagedWindow::restore()
{
    _widget->setWindowState(_widget->windowState() & ~Qt::WindowMinimized);
    _widget->show();
    keepX11StackingAsWished();
}

bool QtManagedWindow::isMinimized() const { return _widget->isMinimized(); }
bool QtManagedWindow::isMaximized() const { return _widget->isMaximized(); }
bool QtManagedWindow::isVisible() const { return _widget->isVisible(); }
QRectF QtManagedWindow::bounds() const { return QRectF(_widget->geometry()); }
void QtManagedWindow::setBounds(const QRectF &bounds) { _widget->setGeometry(bounds.toRect()); }
void QtManagedWindow::requestFrame() { _widget->update(); }

void QtManagedWindow::watchHandle()
{
    // The native window receives every mouse move, also over children that
    // do not track the mouse, so the edges are watched there.
    QWindow *handle = _widget->windowHandle();
    if (!handle || handle == _handle)
        return;
    if (_handle)
        _handle->removeEventFilter(this);
    _handle = handle;
    _handle->installEventFilter(this);
}

bool QtManagedWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _widget) {
        switch (event->type()) {
        case QEvent::Close:
            if (_preventClose) {
                event->ignore();
                Q_EMIT closeRequested();
                return true;
            }
            break;
        case QEvent::WindowStateChange: {
            // Against the state last reported, not the event's old state: a
            // change the window manager makes arrives with the old state of
            // the native window, which may already be the widget's new one
            // (maximised, flickering to normal and back while the window
            // manager answers, would then end "normal" for the listeners).
            const Qt::WindowStates before = _reportedState;
            const Qt::WindowStates now = _widget->windowState() & ~Qt::WindowActive;
            _reportedState = now;
            if (now.testFlag(Qt::WindowMinimized) && !before.testFlag(Qt::WindowMinimized))
                Q_EMIT minimized();
            else if (!now.testFlag(Qt::WindowMinimized) && before.testFlag(Qt::WindowMinimized))
                Q_EMIT restored();
            if (now.testFlag(Qt::WindowMaximized) && !before.testFlag(Qt::WindowMaximized))
                Q_EMIT maximized();
            else if (!now.testFlag(Qt::WindowMaximized) && before.testFlag(Qt::WindowMaximized))
                Q_EMIT unmaximized();
            applyWaitingMinimum();
            break;
        }
        case QEvent::Move:
            Q_EMIT moved();
            break;
        case QEvent::Resize:
            applyWaitingMinimum();
            Q_EMIT resized();
            break;
        case QEvent::Show:
            watchHandle();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
    if (watched == _handle && handleEdgeEvent(event))
        return true;
    return QObject::eventFilter(watched, event);
}

bool QtManagedWindow::handleEdgeEvent(QEvent *event)
{
    const bool resizable = !_widget->isMaximized() && !_widget->isFullScreen();
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->buttons() != Qt::NoButton)
            return false;
        setEdgeCursor(resizable ? resizeEdgesAt(mouse->position(), _handle->size(), resizeMargin) : Qt::Edges());
        return false;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !resizable)
            return false;
        const Qt::Edges edges = resizeEdgesAt(mouse->position(), _handle->size(), resizeMargin);
        if (!edges)
            return false;
        // Handled by the window manager: the press never reaches the content
        // (a drag area under the edge would otherwise move the window).
        setEdgeCursor({});
        return _handle->startSystemResize(edges);
    }
    case QEvent::Leave:
        setEdgeCursor({});
        return false;
    default:
        return false;
    }
}

void QtManagedWindow::setEdgeCursor(Qt::Edges edges)
{
    // Called on every mouse move: only a change of shape reaches Qt.
    const std::optional<Qt::CursorShape> shape = edges ? std::optional(cursorFor(edges)) : std::nullopt;
    if (shape == _edgeCursor)
        return;
    if (!shape)
        QGuiApplication::restoreOverrideCursor();
    else if (_edgeCursor)
        QGuiApplication::changeOverrideCursor(*shape);
    else
        QGuiApplication::setOverrideCursor(*shape);
    _edgeCursor = shape;
}

void QtManagedWindow::setFlagKeepingVisibility(Qt::WindowType flag, bool on)
{
    if (_widget->windowFlags().testFlag(flag) == on)
        return;
    const bool wasVisible = _widget->isVisible();
    _widget->setWindowFlag(flag, on);
    // Changing a window flag hides a shown window; bring it back.
    if (wasVisible)
        _widget->show();
}

void QtManagedWindow::showWithoutActivating()
{
    _widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
    _widget->show();
    _widget->setAttribute(Qt::WA_ShowWithoutActivating, false);
    watchHandle();
    keepX11StackingAsWished();
}

void QtManagedWindow::raise() { _widget->raise(); }

void QtManagedWindow::setSkipTaskbar(bool on)
{
    // A tool window has no taskbar entry on the desktops Qt supports.
    setFlagKeepingVisibility(Qt::Tool, on);
}

void QtManagedWindow::setTransparentBackground()
{
    _widget->setAttribute(Qt::WA_TranslucentBackground, true);
    _widget->setAutoFillBackground(false);
}

void QtManagedWindow::setShadow(bool on) { setFlagKeepingVisibility(Qt::NoDropShadowWindowHint, !on); }

void QtManagedWindow::setSize(QSizeF size) { _widget->resize(size.toSize()); }

void QtManagedWindow::center()
{
    const QScreen *screen = _widget->screen() ? _widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        throw StateError(QStringLiteral("No screen to centre the window on"));
    QRect frame = _widget->geometry();
    frame.moveCenter(screen->availableGeometry().center());
    _widget->move(frame.topLeft());
}

void QtManagedWindow::startDragging()
{
    if (QWindow *handle = _widget->windowHandle())
        handle->startSystemMove();
}

void QtManagedWindow::startResizing(Qt::Edges edges)
{
    if (QWindow *handle = _widget->windowHandle())
        handle->startSystemResize(edges);
}

void QtManagedWindow::setIgnoreMouseEvents(bool ignore, bool)
{
    // Pointer moves are not forwarded on these desktops; the overlay
    // watches the cursor position itself.
    _ignoreMouse = ignore;
    _widget->setAttribute(Qt::WA_TransparentForMouseEvents, ignore);
    _widget->winId(); // the native window must exist to take the flag
    if (QWindow *handle = _widget->windowHandle()) {
        handle->setFlag(Qt::WindowTransparentForInput, ignore);
        // A flag change restates every state the flags stand for on X.
        keepX11StackingAsWished();
    }
}

void QtManagedWindow::close()
{
    if (_preventClose)
        throw StateError(QStringLiteral("The window prevents closing"));
    // A real close, so that the program that made the window hears of it.
    if (!_widget->close())
        _widget->hide();
    Q_EMIT closed();
}
