#pragma once

#include "core/events/domain/unified_event_type.h"

#include <QString>

// The fixed English label of an event type ("Follow", "Bits", "Unknown
// event"…), the same wherever an event is named by its type: the events
// panel, the moderators' event entries, the session history. Not translated.
QString unifiedEventTypeLabel(UnifiedEventType type);
