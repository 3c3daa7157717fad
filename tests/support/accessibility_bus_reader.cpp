/*
 * Reads this process's own widgets back from the accessibility bus, as a screen reader would see
 * them, and can trigger a control's first action there. The calls block, and the answers come from
 * Qt's bridge in this same process, so they run on a second thread while the calling thread turns
 * its event loop. A reading goes from the registry's root to the application, then its windows,
 * then depth first through what is showing. The bus address that both entry points take is the one
 * accessibilityBusReady returns, which also waits until the bridge is active.
 */
#include "support/accessibility_bus_reader.h"

#include "support/await_task.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// An object on the bus: its application's bus name and its path.
struct AccessibleBusReference {
    QString service;
    QDBusObjectPath path;
};

} // namespace

// Stands outside the unnamed namespace because the macro specializes a Qt template at global
// scope. The registrations in onAccessibleBusThread need it.
Q_DECLARE_METATYPE(AccessibleBusReference)

namespace {

// Writes the pair as one D-Bus structure, a string followed by an object path. The order is the
// wire format and has to match the reading operator below.
QDBusArgument &operator<<(QDBusArgument &argument, const AccessibleBusReference &reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, AccessibleBusReference &reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

const QString atspiAccessible = QStringLiteral("org.a11y.atspi.Accessible");
// AT-SPI state bits (AtspiStateType).
constexpr int atspiChecked = 4;
constexpr int atspiEnabled = 8;
constexpr int atspiExpanded = 10;
constexpr int atspiFocusable = 11;
constexpr int atspiSelected = 23;
constexpr int atspiShowing = 25;
constexpr int atspiCheckable = 41;
// Bounds of a walk, so that a very deep or cyclic tree still ends: nodes at depth 0 to 64 are
// read, deeper ones are left out.
constexpr int atspiDeepest = 64;
constexpr int atspiMostNodes = 4000;
// The longest a single bus call may block, in milliseconds.
constexpr int atspiCallMs = 5000;

// The state set comes as 32-bit words, lowest bits first. Bit 25 (showing) is in word 0; bit 41
// (checkable) is in word 1 as bit 9. A word the reply does not have counts as not set.
bool atspiHas(const QList<uint> &state, int bit)
{
    const int word = bit / 32;
    return word < state.size() && (state[word] & (1u << (bit % 32)));
}

// The walk itself, on the reading thread.
class AccessibleBusWalk {
public:
    // The deadline covers the whole walk, not one call: each further call gets what the earlier
    // ones left of it.
    AccessibleBusWalk(QDBusConnection bus, QDeadlineTimer deadline) : _bus(std::move(bus)), _deadline(deadline) {}

    QDBusMessage call(const AccessibleBusReference &node, const QString &interface, const QString &method,
                      const QVariantList &arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path.path(), interface, method);
        message.setArguments(arguments);
        // Keeps the time limit between 1 ms and atspiCallMs: with 12000 ms left a call gets 5000,
        // with 300 left it gets 300, and after the deadline 1. It must not become negative, since
        // Qt takes -1 as its own default timeout.
        const int left = static_cast<int>(std::min<qint64>(atspiCallMs, std::max<qint64>(1, _deadline.remainingTime())));
        return _bus.call(message, QDBus::Block, left);
    }

    QVariant property(const AccessibleBusReference &node, const QString &interface, const QString &name)
    {
        const QDBusReply<QDBusVariant> reply =
            call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
        // A failed read gives an invalid QVariant, which callers turn into an empty string or 0,
        // so an object without the property does not stop the walk.
        return reply.isValid() ? reply.value().variant() : QVariant();
    }

    // A failed call looks the same as a node without children.
    QList<AccessibleBusReference> children(const AccessibleBusReference &node)
    {
        const QDBusReply<QList<AccessibleBusReference>> reply = call(node, atspiAccessible, QStringLiteral("GetChildren"));
        return reply.isValid() ? reply.value() : QList<AccessibleBusReference>();
    }

    // Appends the node before its descendants, so `found` is in tree order and a node's parent is
    // the nearest earlier entry with a smaller depth. `path` names the ancestors, not the node
    // itself.
    void visit(const AccessibleBusReference &node, int depth, const QString &path, QList<AccessibleBusNode> &found)
    {
        // The size is tested before the append, so a walk stops at 4001 nodes at most.
        if (depth > atspiDeepest || found.size() > atspiMostNodes || _deadline.hasExpired())
            return;
        const QDBusReply<QList<uint>> state = call(node, atspiAccessible, QStringLiteral("GetState"));
        if (!state.isValid()) {
            // An unreadable node is skipped with its subtree while its siblings are still visited.
            // The last such error is kept for the message when nothing at all was found.
            _failure = state.error().message();
            return;
        }
        AccessibleBusNode read;
        read.showing = atspiHas(state.value(), atspiShowing);
        if (!read.showing)
            return; // a screen reader passes what is not showing and all under it
        read.focusable = atspiHas(state.value(), atspiFocusable);
        read.enabled = atspiHas(state.value(), atspiEnabled);
        read.checked = atspiHas(state.value(), atspiChecked);
        read.checkable = atspiHas(state.value(), atspiCheckable);
        read.selected = atspiHas(state.value(), atspiSelected);
        read.expanded = atspiHas(state.value(), atspiExpanded);
        read.name = property(node, atspiAccessible, QStringLiteral("Name")).toString();
        read.description = property(node, atspiAccessible, QStringLiteral("Description")).toString();
        const QDBusReply<QString> role = call(node, atspiAccessible, QStringLiteral("GetRoleName"));
        read.role = role.isValid() ? role.value() : QString();
        // Stays 0 for an object that does not offer the Action interface, because the read then
        // fails.
        read.actions = property(node, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("NActions")).toInt();
        read.depth = depth;
        read.path = path;
        read.service = node.service;
        read.objectPath = node.path.path();
        const QList<AccessibleBusReference> inside = children(node);
        // Counts the children the bus reported, including those the walk then skips as not
        // showing.
        read.children = static_cast<int>(inside.size());
        found.append(read);
        // Unnamed nodes add nothing to the path. For a button "Save" in an unnamed group in the
        // window "Main", the path is " > Main", with the separator in front.
        const QString below = read.name.isEmpty() ? path : path + QStringLiteral(" > ") + read.name;
        for (const AccessibleBusReference &child : inside)
            visit(child, depth + 1, below, found);
    }

    const QString &failure() const { return _failure; }
    bool timedOut() const { return _deadline.hasExpired(); }
    QDBusConnection &bus() { return _bus; }

private:
    QDBusConnection _bus;
    QDeadlineTimer _deadline;
    QString _failure;
};

} // namespace

// Gives the accessibility bus's address, or nullopt with `reason` filled in. `reason` must not be
// null. `limit` applies to the wait for the bridge; the call before it has its own limit of
// atspiCallMs.
std::optional<QString> accessibilityBusReady(std::chrono::milliseconds limit, QString *reason)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        *reason = QStringLiteral("no session bus (run the tests under scripts/test-session.sh)");
        return std::nullopt;
    }
    // Asking for the accessibility bus starts it where it is installed; Qt's
    // bridge joins it once it shows up on the session bus.
    const QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> address = QDBusConnection::sessionBus().call(ask, QDBus::Block, atspiCallMs);
    if (!address.isValid() || address.value().isEmpty()) {
        *reason = QStringLiteral("no accessibility bus on the session bus (at-spi2-core): ") + address.error().message();
        return std::nullopt;
    }
    if (!waitUntil([] { return QAccessible::isActive(); }, static_cast<int>(limit.count()))) {
        *reason = QStringLiteral("Qt's accessibility bridge did not join the bus at ") + address.value();
        return std::nullopt;
    }
    return address.value();
}

namespace {

// Runs `work` on a thread of its own with a connection to the bus, while
// this thread's event loop turns for the bridge to answer.
void onAccessibleBusThread(const QString &busAddress, std::chrono::milliseconds limit,
                           const std::function<void(AccessibleBusWalk &)> &work, QString *failure)
{
    // QtDBus can convert the structure and the list of them only once both are registered;
    // repeating it on later calls does no harm.
    qDBusRegisterMetaType<AccessibleBusReference>();
    qDBusRegisterMetaType<QList<AccessibleBusReference>>();
    static std::atomic<int> connections{0};
    // Qt hands back an existing connection when a name is used again, so a counter gives each run
    // a name of its own.
    const QString connection = QStringLiteral("accessibility-bus-reader-%1").arg(++connections);
    const QDeadlineTimer deadline(limit);
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Copies what it captures except `work`, which stays a reference. That reference and the
    // `failure` pointer remain valid because the thread is joined before this function returns.
    std::unique_ptr<QThread> thread(QThread::create([=, &work] {
        {
            // The inner block destroys the walk, and with it its handle on the connection, before
            // the connection is closed by name below.
            AccessibleBusWalk walk(QDBusConnection::connectToBus(busAddress, connection), deadline);
            if (walk.bus().isConnected())
                work(walk);
            else
                *failure = QStringLiteral("the accessibility bus at %1 cannot be joined").arg(busAddress);
        }
        QDBusConnection::disconnectFromBus(connection);
        *done = true;
        // Wake the event loop that waits for it.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    }));
    thread->start();
    // Each call on the thread ends by its own time limit, within the deadline.
    waitUntil([&] { return done->load(); }, static_cast<int>(limit.count()) + 2 * atspiCallMs);
    // Joins the thread even when the wait above gave up. After it, the results written by `work`
    // can be read here without a lock.
    thread->wait();
}

} // namespace

// Performs the action with index 0 on a node from an earlier reading. The node is addressed by its
// bus name and object path, so its object must still exist. True means the application answered
// that the action was done; otherwise `reason` is set.
bool doFirstAccessibleAction(const QString &busAddress, const AccessibleBusNode &node, std::chrono::milliseconds limit,
                             QString *reason)
{
    bool done = false;
    onAccessibleBusThread(
        busAddress, limit,
        [&](AccessibleBusWalk &walk) {
            const AccessibleBusReference target{node.service, QDBusObjectPath(node.objectPath)};
            const QDBusReply<bool> reply =
                walk.call(target, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {0});
            // A valid reply of false is a refusal too; the message then has no bus error to add.
            done = reply.isValid() && reply.value();
            if (!done)
                *reason = QStringLiteral("the action was refused: ") + reply.error().message();
        },
        reason);
    return done;
}

// Returns the showing nodes of this application's windows, or nullopt with the cause in `reason`,
// which stays untouched on success.
std::optional<QList<AccessibleBusNode>> readOwnAccessibleTree(const QString &busAddress, std::chrono::milliseconds limit,
                                                              QString *reason)
{
    const QString application = QCoreApplication::applicationName();
    std::optional<QList<AccessibleBusNode>> nodes;
    QString failure;
    onAccessibleBusThread(
        busAddress, limit,
        [&](AccessibleBusWalk &walk) {
            const AccessibleBusReference root{QStringLiteral("org.a11y.atspi.Registry"),
                                              QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
            // The newest application of that name is this process.
            std::optional<AccessibleBusReference> own;
            // Runs through the whole list without stopping at a match, so the last of several
            // applications with the same name is taken.
            for (const AccessibleBusReference &app : walk.children(root))
                if (walk.property(app, atspiAccessible, QStringLiteral("Name")).toString() == application)
                    own = app;
            if (!own) {
                failure = QStringLiteral("\"%1\" is not on the accessibility bus").arg(application);
                return;
            }
            QList<AccessibleBusNode> found;
            // Windows start at depth 0 with an empty path; the application object itself is not in
            // the result.
            for (const AccessibleBusReference &window : walk.children(*own))
                walk.visit(window, 0, QString(), found);
            // Comes before the other checks, so a walk cut short by the deadline is reported as a
            // failure and its partial list is dropped.
            if (walk.timedOut())
                failure = QStringLiteral("the bus did not answer in time");
            else if (found.isEmpty())
                failure = QStringLiteral("no showing window: ") + walk.failure();
            else
                nodes = std::move(found);
        },
        &failure);
    if (!nodes)
        *reason = failure.isEmpty() ? QStringLiteral("the bus reading did not end") : failure;
    return nodes;
}
