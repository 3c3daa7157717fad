#pragma once

#include "core/events/domain/platform_user.h"
#include "core/events/domain/unified_event.h"

class QWidget;
struct StreamViewContext;

// Picks the row of an event for the chat timeline and the important
// messages panel: a chat message row, a gift, follow or subscription card,
// or, for anything else, the one-line event row.
class StreamTimelineItem {
public:
    enum class Kind { chatMessage, gift, follow, subscription, eventLine };

    static Kind kindOf(const UnifiedEvent &event);
    // `viewer` is the event's user as the controller resolves it.
    static QWidget *create(const StreamViewContext &context, const UnifiedEvent &event, const PlatformUser &viewer,
                           bool inImportantPanel, QWidget *parent = nullptr);
};
