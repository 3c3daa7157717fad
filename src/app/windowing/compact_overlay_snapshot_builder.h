#pragma once

#include "app/windowing/compact_overlay_snapshot.h"
#include "core/common/utc_time.h"
#include "core/events/domain/unified_event_type.h"
#include "core/platform/domain/stream_platform.h"

class StreamWorkspaceFacade;
class Translator;

// Turns the live state of the signed-in account's core into what the
// compact overlay shows: the newest chat messages with their moderation
// marks, the newest events as one-line titles and every platform
// connection. Reads the core at the moment of the call; keeps nothing.
class CompactOverlaySnapshotBuilder {
public:
    // `now` is the time the events panel's projection runs at; the titles
    // an event has no summary for, and the cover of a spoiler, are in the
    // language of `translator`.
    static CompactOverlaySnapshot build(const StreamWorkspaceFacade &core, const Translator &translator,
                                        int generation, const CompactOverlayPreferences &preferences, UtcTime now);

    // "YT", "TW", "TT", "KI".
    static QString platformLabel(StreamPlatform platform);
    // The title of an event whose summary is empty ("Follow", "Bits"...).
    static QString fallbackTitle(const Translator &translator, UnifiedEventType type);
};
