#pragma once

#include "core/events/domain/unified_event.h"

// Which events the chat timeline shows: chat, gifts (once a combo has
// ended), subscriptions, gift subscriptions, memberships and follows; time-
// outs, bans and moderator actions only with moderation events switched on.
class StreamTimelineVisibilityPolicy {
public:
    explicit StreamTimelineVisibilityPolicy(bool showModerationEvents) : _showModerationEvents(showModerationEvents) {}

    bool allows(const UnifiedEvent &event) const;
    bool showsModerationEvents() const { return _showModerationEvents; }

private:
    bool _showModerationEvents;
};
