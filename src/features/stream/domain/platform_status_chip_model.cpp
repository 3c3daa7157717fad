#include "features/stream/domain/platform_status_chip_model.h"

QString PlatformStatusChipModel::labelKey(PlatformConnectionStatus status)
{
    switch (status) {
    case PlatformConnectionStatus::unlinked: return QStringLiteral("ui.notLinked_0196fd");
    case PlatformConnectionStatus::ready: return QStringLiteral("ui.ready_20c7c5");
    case PlatformConnectionStatus::connecting: return QStringLiteral("ui.connecting_c1f3b7");
    case PlatformConnectionStatus::connected: return QStringLiteral("ui.live_65c821");
    case PlatformConnectionStatus::waitingForStream: return QStringLiteral("ui.waiting_33d306");
    case PlatformConnectionStatus::reconnecting: return QStringLiteral("ui.reconnecting_9d80f9");
    case PlatformConnectionStatus::retryAvailable: return QStringLiteral("ui.retry_9f5cd8");
    case PlatformConnectionStatus::error: return QStringLiteral("ui.error_7f2f6a");
    case PlatformConnectionStatus::disconnected: return QStringLiteral("ui.offline_e01fa7");
    }
    return {};
}

PlatformStatusChipModel::Tooltip PlatformStatusChipModel::tooltip(PlatformConnectionStatus status,
                                                                  const QString &platformLabel)
{
    switch (status) {
    case PlatformConnectionStatus::unlinked: return {QStringLiteral("ui.openConnectionsToLinkPlatform_7f6e0d"), true};
    case PlatformConnectionStatus::ready: return {QStringLiteral("Connect ") + platformLabel, false};
    case PlatformConnectionStatus::connecting: return {QStringLiteral("ui.connecting_fd3e79"), true};
    case PlatformConnectionStatus::connected: return {QStringLiteral("ui.connected_c2f9b7"), true};
    case PlatformConnectionStatus::waitingForStream: return {QStringLiteral("ui.waitingForStream_67766f"), true};
    case PlatformConnectionStatus::reconnecting: return {QStringLiteral("Reconnecting…"), false};
    case PlatformConnectionStatus::retryAvailable:
    case PlatformConnectionStatus::error:
    case PlatformConnectionStatus::disconnected: return {QStringLiteral("Retry ") + platformLabel, false};
    }
    return {};
}

PlatformStatusChipModel::Press PlatformStatusChipModel::press(PlatformConnectionStatus status)
{
    switch (status) {
    case PlatformConnectionStatus::unlinked: return Press::openConnections;
    case PlatformConnectionStatus::ready:
    case PlatformConnectionStatus::retryAvailable:
    case PlatformConnectionStatus::error:
    case PlatformConnectionStatus::disconnected: return Press::connect;
    default: return Press::nothing;
    }
}

ConnectAllState ConnectAllState::of(const QList<PlatformConnection> &connections)
{
    bool anyLinkedIdle = false;
    bool anyActive = false;
    for (const PlatformConnection &connection : connections) {
        const PlatformConnectionStatus status = connection.status();
        if (isActiveConnectionStatus(status))
            anyActive = true;
        else if (status != PlatformConnectionStatus::unlinked)
            anyLinkedIdle = true;
    }
    return ConnectAllState{anyLinkedIdle, anyLinkedIdle && !anyActive};
}
