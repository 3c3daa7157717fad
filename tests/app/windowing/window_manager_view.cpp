/*
 * Reads and drives an X display over an xcb connection of its own, apart from Qt's, so tests see
 * what the server and the window manager made of a window and not what Qt believes. The readers
 * send a request, wait for its reply and give an empty value or false when nothing usable comes.
 * settle() joins the two connections: Qt's requests reach the server, the window manager answers
 * through a probe window, and a marker property then has to come back through nativeEventFilter().
 * The absence functions give tests their reason to skip.
 */
#include "window_manager_view.h"

#include "support/await_task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <poll.h>

#include <xcb/xtest.h>

namespace {

// Applies separately to the window manager's answer and to the marker's return, so those two waits
// in settle() can take about 20 seconds together.
constexpr int answerLimitMs = 10000;

// xcb allocates replies and events with malloc, so they must go back through free() and not
// delete.
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeReply>;

} // namespace

// The null display name makes xcb use DISPLAY. When the connection fails, the constructor leaves
// before the probe and the event filter are set up. The application object must exist by then, as
// the filter is installed on it.
WindowManagerView::WindowManagerView() : _connection(xcb_connect(nullptr, nullptr))
{
    if (!isOpen())
        return;
    _root = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data->root;
    _probe = xcb_generate_id(_connection);
    // Without this mask the server would not report property changes on the probe, and
    // windowManagerRoundTrip() would wait until its limit. The probe is not mapped, so it doesn't
    // appear on screen.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(_connection, XCB_COPY_FROM_PARENT, _probe, _root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    _markerAtom = atom("_LUMORA_TEST_SETTLED");
    xcb_flush(_connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowManagerView::~WindowManagerView()
{
    // The application may be gone before the view. Closing the connection also makes the server
    // destroy the windows created on it, the probe included.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    xcb_disconnect(_connection);
}

// xcb_connect() returns a non-null connection even when it fails, so the error check is what
// tells.
bool WindowManagerView::isOpen() const { return _connection && !xcb_connection_has_error(_connection); }

// The 0 asks the server to create the atom if it doesn't exist yet, so XCB_NONE stands for a
// missing reply and not for an unknown name.
xcb_atom_t WindowManagerView::atom(const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        _connection, xcb_intern_atom(_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

QString WindowManagerView::atomName(xcb_atom_t atom)
{
    const Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(_connection, xcb_get_atom_name(_connection, atom), nullptr));
    if (!reply)
        return {};
    // The name in the reply has no terminating zero, so its length must be passed along.
    return QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

namespace {

// Reads at most 1024 units of 4 bytes, that is 4096 bytes, and cuts off what is longer. A property
// that isn't set still gives a reply, with format 0 and no value, and one of another type gives no
// value either, so callers check format and length as well as null.
Reply<xcb_get_property_reply_t> property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name,
                                         xcb_atom_t type)
{
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 1024), nullptr));
}

// Copies the id out of the reply, so callers may pass the pointer of a temporary Reply that is
// freed at the end of their statement.
std::optional<xcb_window_t> windowIn(const xcb_get_property_reply_t *reply)
{
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 4)
        return std::nullopt;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
}

} // namespace

// The root window names a supporting window, and that window must name itself in the same
// property. A property left behind by a window manager that has ended fails the second check. No
// value means that no window manager was found; an empty string means that one runs but gave no
// name.
std::optional<QString> WindowManagerView::windowManagerName()
{
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    const std::optional<xcb_window_t> supporting =
        windowIn(property(_connection, _root, check, XCB_ATOM_WINDOW).get());
    if (!supporting || windowIn(property(_connection, *supporting, check, XCB_ATOM_WINDOW).get()) != supporting)
        return std::nullopt;
    const Reply<xcb_get_property_reply_t> name =
        property(_connection, *supporting, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    if (!name)
        return QString();
    return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(name.get())),
                             xcb_get_property_value_length(name.get()));
}

std::optional<QRect> WindowManagerView::workArea()
{
    const Reply<xcb_get_property_reply_t> reply =
        property(_connection, _root, atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    // The property holds four values for each desktop, and only the first desktop's are used,
    // hence 16 bytes. Values 0, 30, 1920, 1050 give a rectangle at (0, 30) sized 1920 by 1050.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16)
        return std::nullopt;
    const auto *values = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return QRect(static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                 static_cast<int>(values[3]));
}

QStringList WindowManagerView::netWmState(std::uint32_t window)
{
    QStringList names;
    const Reply<xcb_get_property_reply_t> reply =
        property(_connection, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    if (!reply || reply->format != 32)
        return names;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    // The length is in bytes and an atom takes 4, so 8 bytes are two states.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        names.append(atomName(atoms[i]));
    // The order of the atoms carries no meaning; sorting makes the list the same for the same set
    // of states.
    names.sort();
    return names;
}

// Both directions are required, so a window that fills only the height or only the width doesn't
// count as maximised.
bool WindowManagerView::isMaximized(std::uint32_t window)
{
    const QStringList state = netWmState(window);
    return state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ")) &&
           state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"));
}

bool WindowManagerView::isAbove(std::uint32_t window)
{
    return netWmState(window).contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
}

bool WindowManagerView::isViewable(std::uint32_t window)
{
    const Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(_connection, xcb_get_window_attributes(_connection, window), nullptr));
    // Viewable means that the window and all its ancestors are mapped. A window inside an unmapped
    // frame gives false, as does one that no longer exists.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

QRect WindowManagerView::clientGeometry(std::uint32_t window)
{
    const Reply<xcb_get_geometry_reply_t> size(
        xcb_get_geometry_reply(_connection, xcb_get_geometry(_connection, window), nullptr));
    // xcb_get_geometry() gives a position relative to the parent, which may be the window
    // manager's frame, so the origin is translated to the root. With a frame at (100, 80) and the
    // client at (4, 24) inside it, the result starts at (104, 104).
    const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        _connection, xcb_translate_coordinates(_connection, window, _root, 0, 0), nullptr));
    if (!size || !origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, size->width, size->height);
}

// The ids come in the window manager's order, from the bottom window to the top one.
QList<std::uint32_t> WindowManagerView::stacking()
{
    QList<std::uint32_t> windows;
    const Reply<xcb_get_property_reply_t> reply =
        property(_connection, _root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (!reply || reply->format != 32)
        return windows;
    const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
        windows.append(ids[i]);
    return windows;
}

namespace {

// A round trip: the server has handled the fake input before it answers.
void handled(xcb_connection_t *connection)
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace

void WindowManagerView::movePointer(QPoint rootPosition)
{
    // The 0 after the event type means that the coordinates are absolute and not a step from the
    // present position.
    xcb_test_fake_input(_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, _root,
                        static_cast<std::int16_t>(rootPosition.x()), static_cast<std::int16_t>(rootPosition.y()), 0);
    handled(_connection);
}

// Acts wherever the pointer is, so movePointer() comes first. The button stays down until
// releasePointer() is called with the same number.
void WindowManagerView::pressPointer(std::uint8_t button)
{
    xcb_test_fake_input(_connection, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    handled(_connection);
}

void WindowManagerView::releasePointer(std::uint8_t button)
{
    xcb_test_fake_input(_connection, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    handled(_connection);
}

std::uint32_t WindowManagerView::openWindow(const QRect &bounds, const QString &title)
{
    const xcb_window_t window = xcb_generate_id(_connection);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data;
    // The server reads the values in the order of the mask's bits, so the background pixel must
    // stand before the event mask.
    const std::uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                                             XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(_connection, XCB_COPY_FROM_PARENT, window, _root, static_cast<std::int16_t>(bounds.x()),
                      static_cast<std::int16_t>(bounds.y()), static_cast<std::uint16_t>(bounds.width()),
                      static_cast<std::uint16_t>(bounds.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const QByteArray name = title.toUtf8();
    xcb_change_property(_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(name.size()), name.constData());
    // Where the program asks to be (WM_NORMAL_HINTS: a position and size
    // the user chose), so the window manager does not place it elsewhere.
    std::uint32_t hints[18] = {};
    // The flags add up to 3 and declare only position and size as given; the rest of the 18 words
    // stays zero.
    hints[0] = 1 | 2; // USPosition | USSize
    hints[1] = static_cast<std::uint32_t>(bounds.x());
    hints[2] = static_cast<std::uint32_t>(bounds.y());
    hints[3] = static_cast<std::uint32_t>(bounds.width());
    hints[4] = static_cast<std::uint32_t>(bounds.height());
    xcb_change_property(_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    // Mapped last, because the window manager reads the title and hints when it takes the window
    // over. The function returns once the requests are sent, which may be before the window is
    // shown.
    xcb_map_window(_connection, window);
    xcb_flush(_connection);
    return window;
}

void WindowManagerView::activate(std::uint32_t window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2; // from a pager
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root with the substructure masks, so it reaches the window manager and not the
    // window. Nothing waits for the result here.
    xcb_send_event(_connection, 0, _root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(_connection);
}

bool WindowManagerView::windowManagerRoundTrip()
{
    // A window manager answers _NET_REQUEST_FRAME_EXTENTS by setting the
    // window's _NET_FRAME_EXTENTS; it handles its events in order, so by
    // then it has handled every request that reached the server before.
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = _probe;
    message.type = atom("_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(_connection, 0, _root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    // Without the flush the request could stay in xcb's buffer while the loop below waits for its
    // answer.
    xcb_flush(_connection);
    const QDeadlineTimer deadline(answerLimitMs);
    pollfd input{xcb_get_file_descriptor(_connection), POLLIN, 0};
    while (!deadline.hasExpired()) {
        // Takes every queued event before polling. xcb may already have read some from the socket,
        // and poll() would not report those again.
        while (xcb_generic_event_t *event = xcb_poll_for_event(_connection)) {
            const Reply<xcb_generic_event_t> owned(event);
            // The top bit marks events sent by another client and is masked off, so 0x9c counts as
            // 0x1c, which is 28, a property change.
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (change->window == _probe && change->atom == extents)
                return true;
        }
        if (xcb_connection_has_error(_connection))
            return false;
        // Waits for the answer on the connection's socket.
        ::poll(&input, 1, static_cast<int>(std::min<qint64>(deadline.remainingTime(), 100)));
    }
    return false;
}

// The steps depend on their order: a marker sent before the window manager's answer could reach Qt
// ahead of the changes it is meant to follow. Returns false as soon as a step gets no answer.
bool WindowManagerView::settle(std::uint32_t window)
{
    // What Qt sent has reached the server once a reply on its connection came.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return false;
    xcb_connection_t *qt = x11->connection();
    std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
    if (!windowManagerRoundTrip())
        return false;
    // A property change of Qt's window after the window manager's answer:
    // Qt handles its events in order, so once it has seen this one it has
    // seen what the window manager did to the window before.
    const std::uint32_t marker = ++_markerSent;
    // The value isn't read back; only the arrival of the change is counted. With two markers seen,
    // the third one sent is waited for until the count reaches 3.
    xcb_change_property(_connection, XCB_PROP_MODE_REPLACE, window, _markerAtom, XCB_ATOM_CARDINAL, 32, 1, &marker);
    xcb_flush(_connection);
    if (!waitUntil([this] { return _markerSeen >= _markerSent; }, answerLimitMs))
        return false;
    // The window system events Qt made of them reach the widgets.
    QCoreApplication::processEvents();
    // The second pass delivers what the handlers posted during the first.
    QCoreApplication::processEvents();
    return true;
}

bool WindowManagerView::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // The message may be read as an xcb event only under this type name.
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
        reinterpret_cast<const xcb_property_notify_event_t *>(event)->atom == _markerAtom)
        ++_markerSeen;
    // Returning true would keep the event from Qt; the filter only counts.
    return false;
}

std::optional<std::string> windowManagerAbsence(WindowManagerView &view)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return "the window manager is on an X display; this run is on " + QGuiApplication::platformName().toStdString();
    // A connection that isn't open gives no reason to skip, so the caller's own isOpen() check
    // fails the test instead of passing over it.
    if (view.isOpen() && !view.windowManagerName())
        return "no window manager runs on the X display (scripts/test-session.sh starts Openbox)";
    return std::nullopt;
}

std::optional<std::string> windowManagerOrTrayAbsence(WindowManagerView &view)
{
    if (std::optional<std::string> absence = windowManagerAbsence(view))
        return absence;
    if (view.isOpen() && !QSystemTrayIcon::isSystemTrayAvailable())
        return "the X display has no system tray (start trayer on it)";
    return std::nullopt;
}
