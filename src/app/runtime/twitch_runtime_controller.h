#pragma once

#include "app/runtime/connector_runtime_controller.h"

class TwitchPlatformConnector;
extern template class ConnectorRuntimeController<TwitchPlatformConnector>;

// The screens' one way to act on the Twitch connector (see
// PlatformRuntimeController for the busy pattern). The connector belongs to
// the application controller and outlives this wrapper.
class TwitchRuntimeController final : public ConnectorRuntimeController<TwitchPlatformConnector> {
    Q_OBJECT

public:
    TwitchRuntimeController(TwitchPlatformConnector &connector, ActionErrorCallback onActionError,
                            QObject *parent = nullptr);
};
