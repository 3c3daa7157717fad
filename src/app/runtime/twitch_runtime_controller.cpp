#include "app/runtime/twitch_runtime_controller.h"

#include "features/twitch/application/twitch_platform_connector.h"

#include <utility>

TwitchRuntimeController::TwitchRuntimeController(TwitchPlatformConnector &connector,
                                                 ActionErrorCallback onActionError, QObject *parent)
    : PlatformRuntimeController(std::move(onActionError), parent), _connector(connector)
{
}

QCoro::Task<void> TwitchRuntimeController::link()
{
    return runExclusive([this] { return _connector.link(); });
}

QCoro::Task<void> TwitchRuntimeController::unlink()
{
    return runExclusive([this] { return _connector.unlink(); });
}

QCoro::Task<void> TwitchRuntimeController::refresh()
{
    return runExclusive([this] { return _connector.refreshLinkState(); });
}

QCoro::Task<void> TwitchRuntimeController::connect()
{
    return runExclusive([this] { return _connector.connect(); });
}

QCoro::Task<void> TwitchRuntimeController::disconnect()
{
    return runExclusive([this] { return _connector.disconnect(); });
}

QCoro::Task<void> TwitchRuntimeController::retry()
{
    return runExclusive([this] { return _connector.retry(); });
}

void TwitchRuntimeController::cancelLink()
{
    _connector.cancelLink();
    notify();
}

#include "moc_twitch_runtime_controller.cpp"
