/*
 * Merges a partial change into a connection and returns a new value, leaving the current one
 * untouched. For the optional texts and the stream start, the clear flag is tested first, then the
 * given value, and the current value comes last.
 */
#include "core/platform/domain/platform_connection_update.h"

PlatformConnection PlatformConnectionUpdate::appliedTo(const PlatformConnection &current) const
{
    const std::optional<QString> name = clearAccountName ? std::nullopt
                                        : accountName     ? accountName
                                                          : current.accountName();
    const std::optional<QString> session = clearLiveSessionId ? std::nullopt
                                           : liveSessionId    ? liveSessionId
                                                              : current.liveSessionId();
    // Shares the session's clear flag, so both empty together. A new session id alone does not
    // reset the start time.
    const std::optional<UtcTime> started = clearLiveSessionId ? std::nullopt
                                           : streamStartedAt  ? streamStartedAt
                                                              : current.streamStartedAt();
    const std::optional<QString> error = clearLastError ? std::nullopt
                                         : lastError     ? lastError
                                                         : current.lastError();
    // These three have no clear flag; a given 0 or false still counts as given.
    return PlatformConnection(current.platform(), status.value_or(current.status()), name,
                              viewerCount.value_or(current.viewerCount()),
                              viewerCountAvailable.value_or(current.viewerCountAvailable()), session, started, error);
}
