#pragma once

#include "app/runtime/platform_runtime_controller.h"

class YouTubePlatformConnector;

// The screens' one way to act on the YouTube connector (see
// PlatformRuntimeController for the busy pattern). The connector belongs to
// the application controller and outlives this wrapper.
class YouTubeRuntimeController final : public PlatformRuntimeController {
    Q_OBJECT

public:
    YouTubeRuntimeController(YouTubePlatformConnector &connector, ActionErrorCallback onActionError,
                            QObject *parent = nullptr);

    YouTubePlatformConnector &connector() const { return _connector; }

    QCoro::Task<void> link();
    QCoro::Task<void> unlink();
    QCoro::Task<void> refresh();
    QCoro::Task<void> connect();
    QCoro::Task<void> disconnect();
    QCoro::Task<void> retry();
    // Allowed while a link runs: it is how a browser authorization is abandoned.
    void cancelLink();
    QCoro::Task<void> selectBroadcast(QString broadcastId);
    QCoro::Task<void> refreshBroadcastChoices();

    using QObject::connect;
    using QObject::disconnect;

private:
    YouTubePlatformConnector &_connector;
};
