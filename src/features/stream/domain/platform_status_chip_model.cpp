/*
 * Turns a platform's connection status into what its chip says and does, and sums up the
 * connections for the "connect all" button. All functions are static and keep no state: the label,
 * tooltip and press action are each computed from the status alone, with the platform added for
 * tooltips that name it. They return translation keys, not finished text.
 */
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
    // Reached only by a value outside the enumerators; the caller then gets a null QString as key.
    return {};
}

namespace {

// "Connect YouTube", "Retry Kick": one sentence per platform, so every
// language words it its own way.
QString platformChipConnectKey(StreamPlatform platform)
{
    switch (platform) {
    case StreamPlatform::youtube: return QStringLiteral("ui.connectYouTube_eeb0d8");
    case StreamPlatform::twitch: return QStringLiteral("ui.connectTwitch_25f866");
    case StreamPlatform::tiktok: return QStringLiteral("ui.connectTikTok_e96296");
    case StreamPlatform::kick: return QStringLiteral("ui.connectKick_e3b0a9");
    }
    return {};
}

QString platformChipRetryKey(StreamPlatform platform)
{
    switch (platform) {
    case StreamPlatform::youtube: return QStringLiteral("ui.retryYouTube_100e48");
    case StreamPlatform::twitch: return QStringLiteral("ui.retryTwitch_3d8a65");
    case StreamPlatform::tiktok: return QStringLiteral("ui.retryTikTok_8adad3");
    case StreamPlatform::kick: return QStringLiteral("ui.retryKick_8f1c55");
    }
    return {};
}

} // namespace

QString PlatformStatusChipModel::tooltipKey(PlatformConnectionStatus status, StreamPlatform platform)
{
    switch (status) {
    case PlatformConnectionStatus::unlinked: return QStringLiteral("ui.openConnectionsToLinkPlatform_7f6e0d");
    // Ready asks to connect while the three statuses at the end ask to retry, though press()
    // answers connect for all four. For example, ready on Kick gives "ui.connectKick_e3b0a9", and
    // error on Kick gives "ui.retryKick_8f1c55".
    case PlatformConnectionStatus::ready: return platformChipConnectKey(platform);
    case PlatformConnectionStatus::connecting: return QStringLiteral("ui.connecting_fd3e79");
    case PlatformConnectionStatus::connected: return QStringLiteral("ui.connected_c2f9b7");
    case PlatformConnectionStatus::waitingForStream: return QStringLiteral("ui.waitingForStream_67766f");
    case PlatformConnectionStatus::reconnecting: return QStringLiteral("ui.platformChipReconnecting");
    case PlatformConnectionStatus::retryAvailable:
    case PlatformConnectionStatus::error:
    case PlatformConnectionStatus::disconnected: return platformChipRetryKey(platform);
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
    // Takes in connecting, connected, waitingForStream and reconnecting, for which isActionable()
    // is therefore false. A status added later would also land here without a compiler warning,
    // unlike in the key functions above.
    default: return Press::nothing;
    }
}

// Two linked but idle platforms give enabled and highlighted. If one of them becomes active, the
// button stays enabled for the other but loses the highlight. An empty list, or one with only
// unlinked platforms, gives neither.
ConnectAllState ConnectAllState::of(const QList<PlatformConnection> &connections)
{
    bool anyLinkedIdle = false;
    bool anyActive = false;
    for (const PlatformConnection &connection : connections) {
        const PlatformConnectionStatus status = connection.status();
        // An unlinked platform sets neither flag, so it can't enable the button by itself and
        // doesn't take the highlight away from the others.
        if (isActiveConnectionStatus(status))
            anyActive = true;
        else if (status != PlatformConnectionStatus::unlinked)
            anyLinkedIdle = true;
    }
    return ConnectAllState{anyLinkedIdle, anyLinkedIdle && !anyActive};
}
