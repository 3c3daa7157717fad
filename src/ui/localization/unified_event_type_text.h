#pragma once

#include "core/events/domain/unified_event_type.h"

#include <QString>

class Translator;

// The localization key of an event type's label ("ui.eventTypeStreamOnline"):
// the label the streamer reads on event rows, in their language. The
// English texts are the stored labels of unifiedEventTypeLabel.
QString unifiedEventTypeLabelKey(UnifiedEventType type);
QString unifiedEventTypeText(const Translator &translator, UnifiedEventType type);
