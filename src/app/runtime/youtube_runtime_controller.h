#pragma once

#include "app/runtime/connector_runtime_controller.h"

#include <QString>

class YouTubePlatformConnector;
extern template class ConnectorRuntimeController<YouTubePlatformConnector>;

// The screens' one way to act on the YouTube connector (see
// PlatformRuntimeController for the busy pattern). The connector belongs to
// the application controller and outlives this wrapper.
class YouTubeRuntimeController final : public ConnectorRuntimeController<YouTubePlatformConnector> {
    Q_OBJECT

public:
    YouTubeRuntimeController(YouTubePlatformConnector &connector, ActionErrorCallback onActionError,
                             QObject *parent = nullptr);

    QCoro::Task<void> selectBroadcast(QString broadcastId);
    QCoro::Task<void> refreshBroadcastChoices();
};
