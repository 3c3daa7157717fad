#pragma once

#include "app/runtime/connector_runtime_controller.h"
#include "core/common/json.h"

#include <QString>

#include <optional>

class KickPlatformConnector;
extern template class ConnectorRuntimeController<KickPlatformConnector>;

// The screens' one way to act on the Kick connector (see
// PlatformRuntimeController for the busy pattern). The connector belongs to
// the application controller and outlives this wrapper.
class KickRuntimeController final : public ConnectorRuntimeController<KickPlatformConnector> {
    Q_OBJECT

public:
    KickRuntimeController(KickPlatformConnector &connector, ActionErrorCallback onActionError,
                          QObject *parent = nullptr);

    // Also drops the chat reports of the unlinked channel.
    QCoro::Task<void> unlink();
    // Asks the service for the chat webhook diagnostics, or for a repair of
    // the chat subscription; either answer replaces both texts below.
    QCoro::Task<void> checkChat();
    QCoro::Task<void> repairChat();

    // One line for the card, or none before the first check.
    const std::optional<QString> &chatDiagnostic() const { return _chatDiagnostic; }
    // The full report for the details dialog, or none.
    const std::optional<QString> &chatDiagnosticDetail() const { return _chatDiagnosticDetail; }

private:
    QCoro::Task<void> runDiagnostics(bool repair);

    std::optional<QString> _chatDiagnostic;
    std::optional<QString> _chatDiagnosticDetail;
};
