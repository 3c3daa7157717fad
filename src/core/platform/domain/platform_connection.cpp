/*
 * Builds connection state values, tells whether one counts as connected, and derives changed
 * copies while the original stays as it was.
 */
#include "core/platform/domain/platform_connection.h"

#include <utility>

PlatformConnection::PlatformConnection(StreamPlatform platform, PlatformConnectionStatus status,
                                       std::optional<QString> accountName, qint64 viewerCount,
                                       bool viewerCountAvailable, std::optional<QString> liveSessionId,
                                       std::optional<UtcTime> streamStartedAt, std::optional<QString> lastError)
    : _platform(platform),
      _status(status),
      _accountName(std::move(accountName)),
      _viewerCount(viewerCount),
      _viewerCountAvailable(viewerCountAvailable),
      _liveSessionId(std::move(liveSessionId)),
      _streamStartedAt(streamStartedAt),
      _lastError(std::move(lastError))
{
}

bool PlatformConnection::isConnected() const
{
    if (_status == PlatformConnectionStatus::connected)
        return true;
    // An empty id counts as none: reconnecting with "abc" is connected, reconnecting with "" is
    // not.
    return _status == PlatformConnectionStatus::reconnecting && _liveSessionId && !_liveSessionId->isEmpty();
}

PlatformConnection PlatformConnection::copyWith(const Changes &changes) const
{
    PlatformConnection copy = *this;
    if (changes.status)
        copy._status = *changes.status;
    // Absent means unchanged, so a name can be replaced here but not removed.
    if (changes.accountName)
        copy._accountName = changes.accountName;
    if (changes.viewerCount)
        copy._viewerCount = *changes.viewerCount;
    if (changes.viewerCountAvailable)
        copy._viewerCountAvailable = *changes.viewerCountAvailable;
    // Clearing wins: with the flag and a new id "b" together, the copy has no id. A new id alone
    // keeps the old stream start, so a new start time needs the constructor.
    if (changes.clearLiveSessionId) {
        copy._liveSessionId.reset();
        copy._streamStartedAt.reset();
    } else if (changes.liveSessionId) {
        copy._liveSessionId = changes.liveSessionId;
    }
    if (changes.clearLastError)
        copy._lastError.reset();
    else if (changes.lastError)
        copy._lastError = changes.lastError;
    return copy;
}
