#pragma once

#include "app/runtime/platform_runtime_controller.h"
#include "core/common/json.h"

#include <QString>

#include <optional>

class KickPlatformConnector;

// The screens' one way to act on the Kick connector (see
// PlatformRuntimeController for the busy pattern). The connector belongs to
// the application controller and outlives this wrapper.
class KickRuntimeController final : public PlatformRuntimeController {
    Q_OBJECT

public:
    KickRuntimeController(KickPlatformConnector &connector, ActionErrorCallback onActionError,
                            QObject *parent = nullptr);

    KickPlatformConnector &connector() const { return _connector; }

    QCoro::Task<void> link();
    QCoro::Task<void> unlink();
    QCoro::Task<void> refresh();
    QCoro::Task<void> connect();
    QCoro::Task<void> disconnect();
    QCoro::Task<void> retry();
    // Allowed while a link runs: it is how a browser authorization is abandoned.
    void cancelLink();
    // Asks the service for the chat webhook diagnostics, or for a repair of
    // the chat subscription; either answer replaces both texts below.
    QCoro::Task<void> checkChat();
    QCoro::Task<void> repairChat();

    // One line for the card, or none before the first check.
    const std::optional<QString> &chatDiagnostic() const { return _chatDiagnostic; }
    // The full report for the details dialog, or none.
    const std::optional<QString> &chatDiagnosticDetail() const { return _chatDiagnosticDetail; }

    using QObject::connect;
    using QObject::disconnect;

private:
    QCoro::Task<void> runDiagnostics(bool repair);

    KickPlatformConnector &_connector;
    std::optional<QString> _chatDiagnostic;
    std::optional<QString> _chatDiagnosticDetail;
};
