/*
 * Turns a connection status into what a card shows and branches on. A card first reduces its
 * optional connection to a plain status, then passes that one value to the group tests, the label
 * key and the tone. The functions keep no state, and the labels come back as localization keys
 * that the caller still has to translate.
 */
#include "app/presentation/connections/connection_status_presentation.h"

bool isConnectionActive(PlatformConnectionStatus status) { return isActiveConnectionStatus(status); }

bool connectionNeedsRetry(PlatformConnectionStatus status)
{
    // ConnectionsStatusBadge::attentionCount() tests the same two statuses on its own, so a change
    // to this group has to be made there as well.
    return status == PlatformConnectionStatus::retryAvailable || status == PlatformConnectionStatus::error;
}

PlatformConnectionStatus connectionStatusOf(const std::optional<PlatformConnection> &connection)
{
    return connection ? connection->status() : PlatformConnectionStatus::unlinked;
}

QString connectionStatusLabelKey(PlatformConnectionStatus status)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a status is added. The return after the switch is reached only by a value that matches
    // no case, which then reads as not linked.
    switch (status) {
    case PlatformConnectionStatus::unlinked:
        return QStringLiteral("ui.notLinked_0196fd");
    case PlatformConnectionStatus::ready:
        return QStringLiteral("ui.ready_20c7c5");
    case PlatformConnectionStatus::connecting:
        return QStringLiteral("ui.connecting_c1f3b7");
    case PlatformConnectionStatus::connected:
        return QStringLiteral("ui.live_65c821");
    case PlatformConnectionStatus::waitingForStream:
        return QStringLiteral("ui.waiting_33d306");
    case PlatformConnectionStatus::reconnecting:
        return QStringLiteral("ui.reconnecting_9d80f9");
    case PlatformConnectionStatus::retryAvailable:
        return QStringLiteral("ui.retry_9f5cd8");
    case PlatformConnectionStatus::error:
        return QStringLiteral("ui.error_7f2f6a");
    case PlatformConnectionStatus::disconnected:
        return QStringLiteral("ui.disconnected_771e05");
    }
    return QStringLiteral("ui.notLinked_0196fd");
}

LumoraChipTone connectionStatusTone(PlatformConnectionStatus status)
{
    // The warning tone covers the same pair that connectionNeedsRetry() accepts, so the chip warns
    // when the card offers a retry. Several statuses share a tone, so it cannot stand in for the
    // status.
    switch (status) {
    case PlatformConnectionStatus::ready:
    case PlatformConnectionStatus::waitingForStream:
        return LumoraChipTone::accent;
    case PlatformConnectionStatus::connecting:
    case PlatformConnectionStatus::reconnecting:
        return LumoraChipTone::info;
    case PlatformConnectionStatus::connected:
        return LumoraChipTone::success;
    case PlatformConnectionStatus::retryAvailable:
    case PlatformConnectionStatus::error:
        return LumoraChipTone::warning;
    case PlatformConnectionStatus::unlinked:
    case PlatformConnectionStatus::disconnected:
        return LumoraChipTone::neutral;
    }
    return LumoraChipTone::neutral;
}

QString kickConnectionStatusLabelKey(PlatformConnectionStatus status)
{
    // Kick's own words where they differ: its connector listens before the
    // stream starts, and a failed attempt can be retried.
    switch (status) {
    case PlatformConnectionStatus::waitingForStream:
        return QStringLiteral("ui.listeningForEvents_2f6b8d");
    case PlatformConnectionStatus::retryAvailable:
        return QStringLiteral("ui.retryAvailable_a41c9e");
    // Other statuses use the shared table: connected gives "ui.live_65c821" here too.
    default:
        return connectionStatusLabelKey(status);
    }
}
