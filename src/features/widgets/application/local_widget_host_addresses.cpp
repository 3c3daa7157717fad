// The loopback host's remembered port while it serves on another one: which
// widgets' browser-source addresses may still carry the remembered port,
// and the move to the bound port once none is left.
#include "features/widgets/application/local_widget_host.h"

#include "core/common/lumora_exception.h"
#include "features/widgets/application/widget_instance_service.h"
#include "features/widgets/domain/widget_instance_change.h"

#include <QTcpServer>

void LocalWidgetHost::watchSavedAddresses()
{
    _savedAddresses.emplace();
    _savedAddresses->generation = ++_savedAddressGeneration;
    QCoro::Task<void> reading = readSavedAddressWidgets(_savedAddresses->generation);
}

QCoro::Task<void> LocalWidgetHost::readSavedAddressWidgets(quint64 generation)
{
    const LifetimeToken alive = _lifetime.token();
    QList<WidgetInstance> widgets;
    try {
        widgets = co_await _instances.all();
    } catch (const std::exception &error) {
        // Nothing moves in this run: the remembered port stays, which strands nothing.
        if (alive)
            report(QStringLiteral("Widget Host could not read the widgets whose addresses carry port %1: %2")
                       .arg(_rememberedPort.value_or(0))
                       .arg(exceptionText(error)));
        co_return;
    }
    if (!alive || !_savedAddresses || _savedAddresses->generation != generation)
        co_return;
    SavedAddresses &saved = *_savedAddresses;
    for (const WidgetInstance &widget : std::as_const(widgets)) {
        const QString &id = widget.id();
        if (saved.exempt.contains(id) || saved.copied.contains(id))
            continue;
        saved.stale.append(qMakePair(id, saved.names.value(id, widget.name())));
    }
    saved.known = true;
    moveRememberedPortWhenNoneStale();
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
    case WidgetInstanceChangeKind::deleted:
        saved.exempt.insert(id);
        saved.stale.removeIf([&id](const QPair<QString, QString> &widget) { return widget.first == id; });
        break;
    case WidgetInstanceChangeKind::renamed:
        saved.names.insert(id, change.instance.name());
        for (QPair<QString, QString> &widget : saved.stale)
            if (widget.first == id)
                widget.second = change.instance.name();
        break;
    case WidgetInstanceChangeKind::settings:
    case WidgetInstanceChangeKind::theme:
        return;
    }
    moveRememberedPortWhenNoneStale();
    Q_EMIT statusChanged();
}

void LocalWidgetHost::addressCopied(const QString &instanceId, quint16 port)
{
    if (!_server || port != _server->serverPort() || !_savedAddresses)
        return;
    SavedAddresses &saved = *_savedAddresses;
    saved.copied.insert(instanceId);
    saved.stale.removeIf([&instanceId](const QPair<QString, QString> &widget) { return widget.first == instanceId; });
    moveRememberedPortWhenNoneStale();
    Q_EMIT statusChanged();
}

void LocalWidgetHost::moveRememberedPortWhenNoneStale()
{
    if (!_server || !_savedAddresses || !_savedAddresses->known || !_savedAddresses->stale.isEmpty()
        || _savedAddresses->copied.isEmpty() || !_rememberedPort)
        return;
    const quint16 port = _server->serverPort();
    const quint16 saved = *_rememberedPort;
    if (saved == port || !_ports.contains(port) || !rememberPort(port))
        return;
    _rememberedPort = port;
    _savedAddresses.reset();
    report(QStringLiteral("Widget Host now remembers port %1 instead of %2: every widget's browser-source address "
                          "was copied with it.")
               .arg(port)
               .arg(saved));
}
