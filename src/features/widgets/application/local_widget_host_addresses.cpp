// The loopback host and the browser-source addresses handed out: which port
// each widget's address carries, the other ports served for them, the
// widgets whose address this run does not reach, and the remembered port's
// move once no address is left on it.
#include "features/widgets/application/local_widget_host.h"

#include "core/common/lumora_exception.h"
#include "features/widgets/application/widget_instance_service.h"
#include "features/widgets/data/widget_address_store.h"
#include "features/widgets/domain/widget_instance_change.h"

#include <QHostAddress>
#include <QTcpServer>

#include <algorithm>

// Starts a fresh record for this bind under a new generation number. A read begun for an earlier
// bind carries the older number, so when it resumes it drops its result instead of filling this
// record. The record must exist before the read is called: the coroutine starts at once and may
// finish without suspending.
void LocalWidgetHost::watchSavedAddresses()
{
    _savedAddresses.emplace();
    _savedAddresses->generation = ++_savedAddressGeneration;
    QCoro::Task<void> reading = readSavedAddressWidgets(_savedAddresses->generation);
}

// Collects the distinct ports of the kept copies, then listens on each. With 5001 bound, a range
// holding both ports, and copies A on 5000, B on 5001 and C on 5000, only 5000 is wanted, once. A
// failed read of the store leaves just the bound port served.
void LocalWidgetHost::bindCopiedPorts(const QSet<QString> *widgetIds)
{
    _unboundCopiedPorts.clear();
    if (!_server || !_ports.addresses)
        return;
    const quint16 bound = _server->serverPort();
    QList<quint16> wanted;
    try {
        const QHash<QString, quint16> copied = _ports.addresses->copiedPorts();
        for (auto it = copied.cbegin(); it != copied.cend(); ++it) {
            const quint16 port = it.value();
            if (widgetIds && !widgetIds->contains(it.key()))
                continue;
            if (port != bound && _ports.contains(port) && !wanted.contains(port))
                wanted.append(port);
        }
    } catch (const std::exception &error) {
        report(QStringLiteral("Widget Host could not read the ports of the copied addresses: %1")
                   .arg(exceptionText(error)));
        return;
    }
    // The hash yields its entries in no fixed order; sorting makes the order of binding, of the
    // reports and of servedPorts() the same each time.
    std::sort(wanted.begin(), wanted.end());
    for (const quint16 port : std::as_const(wanted)) {
        auto *server = new QTcpServer(this);
        if (server->listen(QHostAddress::LocalHost, port)
            && server->serverAddress() == QHostAddress(QHostAddress::LocalHost)) {
            _copiedPortServers.append(server);
            connect(server, &QTcpServer::newConnection, this, [this, server] { acceptConnections(server); });
            report(QStringLiteral("Widget Host also serves port %1, which copied browser-source addresses carry.")
                       .arg(port));
            continue;
        }
        report(QStringLiteral("Widget Host could not serve port %1, which copied browser-source addresses carry: %2.")
                   .arg(QString::number(port), server->errorString()));
        _unboundCopiedPorts.append(port);
        delete server;
    }
}

void LocalWidgetHost::releaseUncarriedCopiedPorts()
{
    // Before the read the widget list is empty, which would look as if no port were carried and
    // would close every one of these servers.
    if (!_savedAddresses || !_savedAddresses->known)
        return;
    const QList<AddressedWidget> &widgets = _savedAddresses->widgets;
    for (QTcpServer *server : std::as_const(_copiedPortServers)) {
        // A server closed by an earlier call stays in the list, so it is passed over here and
        // reported only once.
        if (!server->isListening())
            continue;
        const quint16 port = server->serverPort();
        if (std::any_of(widgets.cbegin(), widgets.cend(),
                        [port](const AddressedWidget &widget) { return widget.port == port; }))
            continue;
        // Only listening stops: what it accepted is answered, and the server
        // object goes with the others at stop().
        server->close();
        report(QStringLiteral("Widget Host no longer serves port %1: no widget's copied browser-source address "
                              "carries it any more.")
                   .arg(port));
    }
}

bool LocalWidgetHost::servesPort(quint16 port) const
{
    return servedPorts().contains(port);
}

QList<quint16> LocalWidgetHost::servedPorts() const
{
    QList<quint16> ports;
    if (!_server)
        return ports;
    ports.append(_server->serverPort());
    // Closed servers remain in the list until stop(), so listening, not membership, decides
    // whether a port counts as served.
    for (const QTcpServer *server : _copiedPortServers)
        if (server->isListening())
            ports.append(server->serverPort());
    return ports;
}

// The most recent knowledge wins: a copy of this run, then "no address yet" for a widget made in
// this run, then the stored copy, then the remembered port. The copy is looked up before `created`
// because a widget made and copied in the same run does have an address. Call it only while
// `_savedAddresses` is set.
std::optional<quint16> LocalWidgetHost::carriedPort(const QString &instanceId) const
{
    const SavedAddresses &saved = *_savedAddresses;
    if (const auto copied = saved.copied.constFind(instanceId); copied != saved.copied.cend())
        return *copied;
    if (saved.created.contains(instanceId))
        return std::nullopt;
    if (_ports.addresses) {
        if (const std::optional<quint16> port = _ports.addresses->copiedPort(instanceId))
            return port;
    }
    // Copied before each copy was kept, or by a run that made its addresses
    // with the remembered port.
    return _rememberedPort;
}

// Reads the widgets and merges in what happened while the read was pending: deletions drop a
// widget, renames and copies override what was read. If the read fails, `known` stays false, so no
// port is released and the remembered port does not move.
QCoro::Task<void> LocalWidgetHost::readSavedAddressWidgets(quint64 generation)
{
    const LifetimeToken alive = _lifetime.token();
    QList<WidgetInstance> widgets;
    try {
        widgets = co_await _instances.all();
    } catch (const std::exception &error) {
        // Nothing moves in this run: the remembered port stays, which strands
        // nothing, and every port a kept copy carries is served, since which
        // widgets are gone is not known.
        if (!alive)
            co_return;
        report(QStringLiteral("Widget Host could not read the widgets whose addresses carry port %1: %2")
                   .arg(_rememberedPort.value_or(0))
                   .arg(exceptionText(error)));
        if (_savedAddresses && _savedAddresses->generation == generation) {
            bindCopiedPorts(nullptr);
            Q_EMIT statusChanged();
        }
        co_return;
    }
    // The token is tested first because the other conditions read members, which are gone if the
    // host was destroyed during the wait.
    if (!alive || !_savedAddresses || _savedAddresses->generation != generation)
        co_return;
    SavedAddresses &saved = *_savedAddresses;
    // `read` also keeps the ids deleted meanwhile, while `live` leaves them out.
    QSet<QString> read;
    QSet<QString> live;
    for (const WidgetInstance &widget : std::as_const(widgets)) {
        const QString &id = widget.id();
        read.insert(id);
        if (saved.deleted.contains(id))
            continue;
        live.insert(id);
    }
    // Served before the widgets' ports are worked out, so that a port that
    // is not free counts as not reached.
    bindCopiedPorts(&live);
    for (const WidgetInstance &widget : std::as_const(widgets)) {
        const QString &id = widget.id();
        if (live.contains(id))
            saved.widgets.append(AddressedWidget{id, saved.names.value(id, widget.name()), carriedPort(id)});
    }
    // Made after the read began and copied since.
    for (auto it = saved.copied.cbegin(); it != saved.copied.cend(); ++it)
        if (!read.contains(it.key()))
            saved.widgets.append(AddressedWidget{it.key(), saved.names.value(it.key()), it.value()});
    // Must be set before the next call, which returns at once while it is false.
    saved.known = true;
    moveRememberedPortWhenNoneLeft();
    Q_EMIT statusChanged();
}

void LocalWidgetHost::noteInstanceChange(const WidgetInstanceChange &change)
{
    if (!_savedAddresses)
        return;
    SavedAddresses &saved = *_savedAddresses;
    const QString &id = change.instance.id();
    switch (change.kind) {
    case WidgetInstanceChangeKind::created:
        // No address of it was handed out yet.
        saved.created.insert(id);
        saved.names.insert(id, change.instance.name());
        break;
    case WidgetInstanceChangeKind::deleted:
        // No address of it matters any more.
        saved.deleted.insert(id);
        // With its copy gone, the widget no longer counts as one copied on the bound port.
        saved.copied.remove(id);
        saved.widgets.removeIf([&id](const AddressedWidget &widget) { return widget.id == id; });
        // Runs after the widget has left the list; otherwise its own entry would keep its port
        // served.
        releaseUncarriedCopiedPorts();
        break;
    case WidgetInstanceChangeKind::renamed:
        // Recorded even when the list is current: a widget made in this run enters the list only
        // when its address is copied, and takes its name from here.
        saved.names.insert(id, change.instance.name());
        for (AddressedWidget &widget : saved.widgets)
            if (widget.id == id)
                widget.name = change.instance.name();
        break;
    case WidgetInstanceChangeKind::settings:
    case WidgetInstanceChangeKind::theme:
        // Neither change touches a name or an address, so no signal is sent.
        return;
    }
    moveRememberedPortWhenNoneLeft();
    Q_EMIT statusChanged();
}

void LocalWidgetHost::addressCopied(const QString &instanceId, quint16 port)
{
    // Only an address made now tells which port it carries.
    if (port != addressPort())
        return;
    if (_ports.addresses) {
        try {
            _ports.addresses->addressCopied(instanceId, port);
        } catch (const std::exception &error) {
            // This run goes on knowing it; a later start counts it on the remembered port.
            report(QStringLiteral("Widget Host could not keep the port of a copied address: %1")
                       .arg(exceptionText(error)));
        }
    }
    // The store above is written even with no server bound; what follows concerns only the current
    // run. A deleted widget must not come back into the list through a late copy.
    if (!_server || !_savedAddresses || _savedAddresses->deleted.contains(instanceId))
        return;
    SavedAddresses &saved = *_savedAddresses;
    saved.copied.insert(instanceId, port);
    // Until the read arrives the copy waits in `copied`, and the read merges it.
    if (saved.known) {
        const auto widget = std::find_if(saved.widgets.begin(), saved.widgets.end(),
                                         [&instanceId](const AddressedWidget &entry) { return entry.id == instanceId; });
        if (widget != saved.widgets.end())
            widget->port = port;
        else
            saved.widgets.append(AddressedWidget{instanceId, saved.names.value(instanceId), port});
    }
    moveRememberedPortWhenNoneLeft();
    Q_EMIT statusChanged();
}

// Example: 5000 is remembered, 5001 is bound, and A and B carry 5000. Copying A's address leaves B
// on 5000, so nothing moves; copying B's too, or deleting B, moves the remembered port to 5001.
// Were both deleted with nothing copied, `copied` would be empty and 5000 would stay. A widget
// without an address never holds the move back.
void LocalWidgetHost::moveRememberedPortWhenNoneLeft()
{
    if (!_server || !_savedAddresses || !_savedAddresses->known || _savedAddresses->copied.isEmpty()
        || !_rememberedPort)
        return;
    const quint16 port = _server->serverPort();
    const quint16 saved = *_rememberedPort;
    if (saved == port || !_ports.contains(port))
        return;
    const QList<AddressedWidget> &widgets = _savedAddresses->widgets;
    if (std::any_of(widgets.cbegin(), widgets.cend(),
                    [saved](const AddressedWidget &widget) { return widget.port == saved; }))
        return;
    // Stored first: if the write fails, the member keeps the old port and the next copy or widget
    // change tries again.
    if (!rememberPort(port))
        return;
    _rememberedPort = port;
    report(QStringLiteral("Widget Host now remembers port %1 instead of %2: no widget's copied browser-source "
                          "address carries %2 any more.")
               .arg(port)
               .arg(saved));
}
