#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

#include <xcb/xcb.h>

// The X display's window manager as another client sees it, over a
// connection of its own: which one runs, the work area it leaves free, and
// what it keeps of a window (its _NET_WM_STATE, whether it is mapped, where
// it put it). settle() waits until the window manager and this program's
// Qt have handled everything sent before it.
class WindowManagerView final : public QAbstractNativeEventFilter {
public:
    WindowManagerView();
    ~WindowManagerView() override;
    WindowManagerView(const WindowManagerView &) = delete;
    WindowManagerView &operator=(const WindowManagerView &) = delete;

    bool isOpen() const;
    // The name of the EWMH window manager on the display, none without one.
    std::optional<QString> windowManagerName();
    // The work area of the first desktop (_NET_WORKAREA): the screen less
    // panels and docks (the tray).
    std::optional<QRect> workArea();

    // The state atoms' names (_NET_WM_STATE_ABOVE, ...), sorted.
    QStringList netWmState(std::uint32_t window);
    bool isMaximized(std::uint32_t window);
    bool isAbove(std::uint32_t window);
    // Shown on the screen (a window hidden to the tray is unmapped).
    bool isViewable(std::uint32_t window);
    // The window's own area on the screen (root coordinates), without the
    // frame the window manager put around it.
    QRect clientGeometry(std::uint32_t window);

    // The windows the window manager manages, bottom to top
    // (_NET_CLIENT_LIST_STACKING).
    QList<std::uint32_t> stacking();
    // The pointer as a hand moves it, presses and lets go, through the X
    // server (XTest): the window manager sees it as Qt does. Button 1 is the
    // left one, 3 the right one.
    void movePointer(QPoint rootPosition);
    void pressPointer(std::uint8_t button = 1);
    void releasePointer(std::uint8_t button = 1);

    // A window of another program (this view's own connection is another
    // client of the X server): mapped at `bounds`, named `title`; it goes
    // with the view.
    std::uint32_t openWindow(const QRect &bounds, const QString &title);
    // Asks the window manager to activate `window` as a taskbar or a window
    // switcher does (_NET_ACTIVE_WINDOW from a pager).
    void activate(std::uint32_t window);

    // A round trip through Qt's connection, the window manager and back to
    // Qt: what Qt sent reached the server, the window manager handled
    // everything up to it, and Qt handled everything the window manager did
    // to `window` in turn. False when the window manager or Qt did not
    // answer in time.
    bool settle(std::uint32_t window);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    xcb_atom_t atom(const char *name);
    QString atomName(xcb_atom_t atom);
    bool windowManagerRoundTrip();

    xcb_connection_t *_connection = nullptr;
    xcb_window_t _root = XCB_NONE;
    // A window of this connection that the round trip asks about.
    xcb_window_t _probe = XCB_NONE;
    std::uint32_t _markerSent = 0;
    std::uint32_t _markerSeen = 0;
    xcb_atom_t _markerAtom = XCB_NONE;
};

// Why a case that watches the window manager cannot run here, for its
// GTEST_SKIP: this run's windows are not on the X display (another Qt
// platform), or no window manager runs on it. None where it can, and where
// the view did not open on the xcb platform (the case fails on that).
std::optional<std::string> windowManagerAbsence(WindowManagerView &view);

// The same, and why a case that also uses the system tray cannot run: the
// display has none (trayer not started on it).
std::optional<std::string> windowManagerOrTrayAbsence(WindowManagerView &view);
