#include "host/desktop_ui_driver.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QList>
#include <QRandomGenerator>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <functional>

namespace {

// An accessible object on the accessibility bus: the bus name of its
// application and its object path.
struct AccessibleReference {
    QString service;
    QDBusObjectPath path;
};

} // namespace

Q_DECLARE_METATYPE(AccessibleReference)

namespace {

QDBusArgument &operator<<(QDBusArgument &argument, const AccessibleReference &reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, AccessibleReference &reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
// The state bit of an object that is on the screen now.
constexpr int showingStateBit = 25;
// Deeper than any window of the program; stops a cycle in a broken tree.
constexpr int deepestLevel = 64;

} // namespace

// What a node's window and ancestors leave visible: the cut of all their
// boxes, and the innermost of them that still shows something (where a
// wheel turn scrolls towards a node cut away entirely).
struct DesktopUiDriver::Area {
    QRect visible;
    QRect innermostShown;
};

struct DesktopUiDriver::Target {
    QRect box;
    Area area;
};

struct DesktopUiDriver::Visit {
    QDBusConnection bus;
    // The showing object, its name, its screen box and the part of the
    // screen its window and scrolled views leave visible around it.
    std::function<bool(const AccessibleReference &, const QString &name, const QRect &box, const Area &area)>
        onShowing;
    bool stop = false;
};

DesktopUiDriver::DesktopUiDriver(QString sessionBusAddress, QString display)
    : _sessionBusAddress(std::move(sessionBusAddress)), _display(std::move(display)),
      _connectionName(QStringLiteral("ui-driver-%1").arg(QRandomGenerator::global()->generate()))
{
    qDBusRegisterMetaType<AccessibleReference>();
    qDBusRegisterMetaType<QList<AccessibleReference>>();
}

DesktopUiDriver::~DesktopUiDriver()
{
    if (_x)
        xcb_disconnect(_x);
    QDBusConnection::disconnectFromBus(_connectionName);
    QDBusConnection::disconnectFromBus(_connectionName + QStringLiteral("-session"));
}

bool DesktopUiDriver::open(QString *failure)
{
    QDBusConnection session =
        QDBusConnection::connectToBus(_sessionBusAddress, _connectionName + QStringLiteral("-session"));
    const QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> address = session.call(ask);
    if (!address.isValid() || address.value().isEmpty()) {
        *failure = QStringLiteral("No accessibility bus: %1").arg(address.error().message());
        return false;
    }
    if (!QDBusConnection::connectToBus(address.value(), _connectionName).isConnected()) {
        *failure = QStringLiteral("The accessibility bus at %1 cannot be joined.").arg(address.value());
        return false;
    }
    _x = xcb_connect(_display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(_x)) {
        *failure = QStringLiteral("The display %1 cannot be opened.").arg(_display);
        return false;
    }
    return true;
}

namespace {

// The object's box in screen coordinates; empty when it has none.
QRect screenBoxOf(QDBusConnection &bus, const AccessibleReference &node)
{
    QDBusMessage extentsCall = QDBusMessage::createMethodCall(
        node.service, node.path.path(), QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"));
    extentsCall << uint(0); // screen coordinates
    const QDBusMessage reply = bus.call(extentsCall);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QDBusArgument box = reply.arguments().constFirst().value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return QRect(x, y, width, height);
}

} // namespace

void DesktopUiDriver::walk(Visit &visit)
{
    // "Showing" means on screen to the toolkit, not unclipped: a control
    // scrolled out of its view still shows. What is visible of it is its
    // box cut by its window's and every ancestor's box.
    const std::function<void(const AccessibleReference &, int, const Area &)> visitNode =
        [&](const AccessibleReference &node, int level, const Area &area) {
            if (visit.stop || level > deepestLevel)
                return;
            const QString path = node.path.path();
            const QDBusMessage stateCall =
                QDBusMessage::createMethodCall(node.service, path, accessibleInterface, QStringLiteral("GetState"));
            const QDBusReply<QList<uint>> state = visit.bus.call(stateCall);
            const bool showing = state.isValid() && !state.value().isEmpty() &&
                                 (state.value().constFirst() & (1u << showingStateBit));
            // The registry and an application's root carry no state of their
            // own; everything below them that is not showing is skipped.
            if (level >= 2 && !showing)
                return;
            Area areaBelow = area;
            if (level >= 2) {
                const QRect box = screenBoxOf(visit.bus, node);
                // A window starts its own visible area; inside it each box
                // cuts the area further (an object without a box cuts none).
                if (level == 2)
                    areaBelow = Area{box, box};
                else if (!box.isEmpty())
                    areaBelow.visible = area.visible.intersected(box);
                if (!areaBelow.visible.isEmpty())
                    areaBelow.innermostShown = areaBelow.visible;
                QDBusMessage nameCall = QDBusMessage::createMethodCall(node.service, path,
                                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                                       QStringLiteral("Get"));
                nameCall << accessibleInterface << QStringLiteral("Name");
                const QDBusReply<QDBusVariant> name = visit.bus.call(nameCall);
                if (name.isValid() && visit.onShowing(node, name.value().variant().toString(), box, area)) {
                    visit.stop = true;
                    return;
                }
            }
            const QDBusMessage childrenCall =
                QDBusMessage::createMethodCall(node.service, path, accessibleInterface, QStringLiteral("GetChildren"));
            const QDBusReply<QList<AccessibleReference>> children = visit.bus.call(childrenCall);
            if (!children.isValid())
                return;
            for (const AccessibleReference &child : children.value())
                visitNode(child, level + 1, areaBelow);
        };
    visitNode(AccessibleReference{QStringLiteral("org.a11y.atspi.Registry"),
                                  QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))},
              0, Area{});
}

std::optional<DesktopUiDriver::Target> DesktopUiDriver::findTarget(const QString &name, NameMatch match)
{
    std::optional<Target> found;
    Visit visit{QDBusConnection(_connectionName), {}};
    visit.onShowing = [&](const AccessibleReference &, const QString &nodeName, const QRect &box, const Area &area) {
        const bool named = match == NameMatch::prefix ? nodeName.startsWith(name) : nodeName == name;
        if (!named || box.isEmpty())
            return false;
        // Keep looking: a later match lies above an earlier one (a page
        // pushed over another is added after it).
        found = Target{box, area};
        return false;
    };
    walk(visit);
    return found;
}

std::optional<QRect> DesktopUiDriver::find(const QString &name)
{
    const std::optional<Target> target = findTarget(name);
    if (!target)
        return std::nullopt;
    return target->box;
}

QStringList DesktopUiDriver::showingNames()
{
    QStringList names;
    Visit visit{QDBusConnection(_connectionName), {}};
    visit.onShowing = [&](const AccessibleReference &, const QString &name, const QRect &, const Area &) {
        if (!name.isEmpty())
            names.append(name);
        return false;
    };
    walk(visit);
    return names;
}

void DesktopUiDriver::clickAt(QPoint point, int button)
{
    if (!_x)
        return;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(_x)).data->root;
    xcb_test_fake_input(_x, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<int16_t>(point.x()),
                        static_cast<int16_t>(point.y()), 0);
    const auto code = static_cast<uint8_t>(button);
    xcb_test_fake_input(_x, XCB_BUTTON_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(_x, XCB_BUTTON_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // A round trip: the server has handled the fake input before it answers.
    std::free(xcb_get_input_focus_reply(_x, xcb_get_input_focus(_x), nullptr));
}

bool DesktopUiDriver::click(const QString &name, NameMatch match)
{
    const std::optional<Target> target = findTarget(name, match);
    if (!target || !_x)
        return false;
    const QRect visible = target->box.intersected(target->area.visible);
    if (!visible.isEmpty()) {
        clickAt(visible.center(), 1);
        return true;
    }
    if (!target->area.innermostShown.isEmpty()) {
        // Scrolled out of its view: turn the wheel over the view towards it,
        // as a hand would, and let the caller look again.
        constexpr int wheelUp = 4;
        constexpr int wheelDown = 5;
        const QRect view = target->area.innermostShown;
        clickAt(view.center(), target->box.top() >= view.bottom() ? wheelDown : wheelUp);
    }
    return false;
}

std::optional<QRect> DesktopUiDriver::shownWindow(const QByteArray &classInstance, WindowPlace place)
{
    if (!_x)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(_x)).data->root;
    // WM_CLASS holds the instance and the class, each ended by a zero byte.
    const auto instanceOf = [this](xcb_window_t window) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            _x, xcb_get_property(_x, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
        QByteArray instance;
        if (reply) {
            const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply)),
                                   xcb_get_property_value_length(reply));
            instance = value.left(value.indexOf('\0'));
            std::free(reply);
        }
        return instance;
    };
    const auto shown = [this](xcb_window_t window) {
        xcb_get_window_attributes_reply_t *reply =
            xcb_get_window_attributes_reply(_x, xcb_get_window_attributes(_x, window), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    };
    const auto screenBox = [this, root](xcb_window_t window) -> std::optional<QRect> {
        xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(_x, xcb_get_geometry(_x, window), nullptr);
        xcb_translate_coordinates_reply_t *origin =
            xcb_translate_coordinates_reply(_x, xcb_translate_coordinates(_x, window, root, 0, 0), nullptr);
        std::optional<QRect> box;
        if (geometry && origin)
            box = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        std::free(geometry);
        std::free(origin);
        return box;
    };
    // The screen's own windows are the root's children, in stacking order
    // (the topmost last); an embedded one lies below them.
    const std::function<std::optional<QRect>(xcb_window_t, int)> search =
        [&](xcb_window_t window, int level) -> std::optional<QRect> {
        if (level > deepestLevel)
            return std::nullopt;
        const bool inPlace = place == WindowPlace::onScreen ? level == 1 : level >= 2;
        if (inPlace && instanceOf(window) == classInstance && shown(window))
            return screenBox(window);
        if (place == WindowPlace::onScreen && level == 1)
            return std::nullopt;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(_x, xcb_query_tree(_x, window), nullptr);
        if (!tree)
            return std::nullopt;
        std::optional<QRect> found;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && !found; --i)
            found = search(children[i], level + 1);
        std::free(tree);
        return found;
    };
    return search(root, 0);
}
