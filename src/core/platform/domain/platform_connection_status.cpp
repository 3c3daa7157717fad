/*
 * Sorts the statuses into two nested groups: the second test calls the first, so a status added to
 * the active cases also becomes worth disconnecting, and an unlisted one yields false.
 */
#include "core/platform/domain/platform_connection_status.h"

bool isActiveConnectionStatus(PlatformConnectionStatus status)
{
    switch (status) {
    case PlatformConnectionStatus::connected:
    case PlatformConnectionStatus::waitingForStream:
    case PlatformConnectionStatus::connecting:
    case PlatformConnectionStatus::reconnecting:
        return true;
    default:
        return false;
    }
}

bool isWorthDisconnecting(PlatformConnectionStatus status)
{
    return isActiveConnectionStatus(status) || status == PlatformConnectionStatus::retryAvailable
           || status == PlatformConnectionStatus::error;
}
