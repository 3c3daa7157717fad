/*
 * Builds the record of one broadcast and derives altered copies of it, leaving the original as it
 * was.
 */
#include "core/sessions/domain/platform_stream.h"

#include <utility>

PlatformStream::PlatformStream(QString streamId, StreamPlatform platform, std::optional<QString> liveSessionId,
                               std::optional<UtcTime> mediaStartedAt, UtcTime startedAt,
                               std::optional<UtcTime> endedAt)
    : _streamId(std::move(streamId)),
      _platform(platform),
      _liveSessionId(std::move(liveSessionId)),
      _mediaStartedAt(mediaStartedAt),
      _startedAt(startedAt),
      _endedAt(endedAt)
{
}

PlatformStream PlatformStream::copyWith(const Changes &changes) const
{
    PlatformStream copy = *this;
    // An absent start time keeps the copied one, so this path can set or replace it but not clear
    // it.
    if (changes.mediaStartedAt)
        copy._mediaStartedAt = changes.mediaStartedAt;
    if (changes.clearEndedAt)
        copy._endedAt.reset();
    else if (changes.endedAt)
        copy._endedAt = changes.endedAt;
    return copy;
}
