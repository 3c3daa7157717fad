#pragma once

#include "app/runtime/platform_runtime_controller.h"

class TwitchPlatformConnector;

// The screens' one way to act on the Twitch connector (see
// PlatformRuntimeController for the busy pattern). The connector belongs to
// the application controller and outlives this wrapper.
class TwitchRuntimeController final : public PlatformRuntimeController {
    Q_OBJECT

public:
    TwitchRuntimeController(TwitchPlatformConnector &connector, ActionErrorCallback onActionError,
                            QObject *parent = nullptr);

    TwitchPlatformConnector &connector() const { return _connector; }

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

private:
    TwitchPlatformConnector &_connector;
};
