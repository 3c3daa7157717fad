#pragma once

#include "core/events/domain/unified_event_type.h"

#include <QString>

class Translator;

// The localization key of an event type's label ("ui.eventTypeStreamOnline"):
// the label the streamer reads on event rows, in their language. The
// English texts are the stored labels of unifiedEventTypeLabel.
QString unifiedEventTypeLabelKey(UnifiedEventType type);
QString unifiedEventTypeText(const Translator &translator, UnifiedEventType type);

// A subscription tier as the connectors word it ("Tier 1") in the
// streamer's language; a platform's own tier name ("1000", "Kick") as it is.
QString eventSummaryTierText(const Translator &translator, const QString &tier);
