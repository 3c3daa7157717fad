/*
 * Runs the Kick card's unlink, chat check and chat repair through runExclusive and keeps the two
 * texts of the latest successful diagnosis. Check and repair share one routine and differ only in
 * the connector call.
 */
#include "app/runtime/kick_runtime_controller.h"

#include "app/runtime/kick_chat_diagnostics.h"
#include "features/kick/application/kick_platform_connector.h"

#include <utility>

// Explicit instantiation emits the template's members for this connector in this source file.
template class ConnectorRuntimeController<KickPlatformConnector>;

KickRuntimeController::KickRuntimeController(KickPlatformConnector &connector, ActionErrorCallback onActionError,
                                             QObject *parent)
    : ConnectorRuntimeController(connector, std::move(onActionError), parent)
{
}

QCoro::Task<void> KickRuntimeController::unlink()
{
    return runExclusive([this]() -> QCoro::Task<void> {
        // The token is taken before the first suspension, because this object may be destroyed
        // while the call is pending and its members must not be touched then.
        const LifetimeToken alive = aliveToken();
        co_await _connector.unlink();
        if (!alive)
            co_return;
        // Reached only if unlinking did not throw, so a failed unlink keeps the old report.
        _chatDiagnostic.reset();
        _chatDiagnosticDetail.reset();
    });
}

QCoro::Task<void> KickRuntimeController::checkChat()
{
    return runExclusive([this] { return runDiagnostics(false); });
}

QCoro::Task<void> KickRuntimeController::repairChat()
{
    return runExclusive([this] { return runDiagnostics(true); });
}

QCoro::Task<void> KickRuntimeController::runDiagnostics(bool repair)
{
    const LifetimeToken alive = aliveToken();
    Json diagnostics;
    if (repair)
        diagnostics = co_await _connector.repairChat();
    else
        diagnostics = co_await _connector.diagnoseChat();
    if (!alive)
        co_return;
    // Both texts are built before either is stored: a bad counter fails the
    // check and leaves the previous report standing.
    QString summary = kickChatDiagnosticSummary(diagnostics);
    QString detail = kickChatDiagnosticDetail(diagnostics);
    _chatDiagnostic = std::move(summary);
    _chatDiagnosticDetail = std::move(detail);
}

#include "moc_kick_runtime_controller.cpp"
