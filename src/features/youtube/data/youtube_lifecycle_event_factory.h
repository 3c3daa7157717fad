/*
 * Declares a factory without state and two summary texts for its callers; create() takes the
 * summary as given and does not compare it with the event type passed beside it.
 */
#pragma once

#include "core/events/domain/normalized_platform_event.h"
#include "features/youtube/domain/youtube_records.h"

// The stream-online and stream-offline events the connector emits itself.
class YouTubeLifecycleEventFactory {
public:
    static inline const QString onlineSummary = QStringLiteral("YouTube stream online");
    static inline const QString offlineSummary = QStringLiteral("YouTube stream offline");

    static NormalizedPlatformEvent create(const YouTubeLiveBroadcast &broadcast, const YouTubeLinkState &link,
                                          const QString &summary, UnifiedEventType type, UtcTime now);
};
