/*
 * Binds the shared connector controller to the Twitch connector, emitting the template's code
 * where that type is complete and adding no behaviour of its own.
 */
#include "app/runtime/twitch_runtime_controller.h"

#include "features/twitch/application/twitch_platform_connector.h"

#include <utility>

template class ConnectorRuntimeController<TwitchPlatformConnector>;

TwitchRuntimeController::TwitchRuntimeController(TwitchPlatformConnector &connector,
                                                 ActionErrorCallback onActionError, QObject *parent)
    : ConnectorRuntimeController(connector, std::move(onActionError), parent)
{
}

#include "moc_twitch_runtime_controller.cpp"
