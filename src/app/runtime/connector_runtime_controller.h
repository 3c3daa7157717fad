#pragma once

#include "app/runtime/platform_runtime_controller.h"

#include <utility>

// The actions every platform's screen runs on its connector, each through
// the busy pattern of PlatformRuntimeController. A platform's controller
// derives from this with its connector type and adds what only it has.
template <class Connector>
class ConnectorRuntimeController : public PlatformRuntimeController {
public:
    Connector &connector() const { return _connector; }

    QCoro::Task<void> link();
    QCoro::Task<void> unlink();
    QCoro::Task<void> refresh();
    QCoro::Task<void> connect();
    QCoro::Task<void> disconnect();
    QCoro::Task<void> retry();
    // Allowed while a link runs: it is how a browser authorization is abandoned.
    void cancelLink();

    using QObject::connect;
    using QObject::disconnect;

protected:
    ConnectorRuntimeController(Connector &connector, ActionErrorCallback onActionError, QObject *parent)
        : PlatformRuntimeController(std::move(onActionError), parent), _connector(connector)
    {
    }

    Connector &_connector;
};

// The actions need the connector's full type: each platform's header
// declares its instantiation extern and its source file makes it.

template <class Connector>
QCoro::Task<void> ConnectorRuntimeController<Connector>::link()
{
    return runExclusive([this] { return _connector.link(); });
}

template <class Connector>
QCoro::Task<void> ConnectorRuntimeController<Connector>::unlink()
{
    return runExclusive([this] { return _connector.unlink(); });
}

template <class Connector>
QCoro::Task<void> ConnectorRuntimeController<Connector>::refresh()
{
    return runExclusive([this] { return _connector.refreshLinkState(); });
}

template <class Connector>
QCoro::Task<void> ConnectorRuntimeController<Connector>::connect()
{
    return runExclusive([this] { return _connector.connect(); });
}

template <class Connector>
QCoro::Task<void> ConnectorRuntimeController<Connector>::disconnect()
{
    return runExclusive([this] { return _connector.disconnect(); });
}

template <class Connector>
QCoro::Task<void> ConnectorRuntimeController<Connector>::retry()
{
    return runExclusive([this] { return _connector.retry(); });
}

template <class Connector>
void ConnectorRuntimeController<Connector>::cancelLink()
{
    _connector.cancelLink();
    notify();
}
