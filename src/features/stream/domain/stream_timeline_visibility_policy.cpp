/*
 * Decides per event whether the timeline shows it, first holding back a gift whose combo still
 * runs, then going by type alone.
 */
#include "features/stream/domain/stream_timeline_visibility_policy.h"

#include "core/events/domain/payloads/gift_payload.h"

bool StreamTimelineVisibilityPolicy::allows(const UnifiedEvent &event) const
{
    if (event.type() == UnifiedEventType::gift) {
        const auto gift = payloadAs<GiftPayload>(event.payload());
        // When payloadAs yields nothing, the gift passes this test and is shown.
        if (gift && gift->isCombo() && !gift->comboEnded())
            return false;
    }
    switch (event.type()) {
    case UnifiedEventType::chatMessage:
    case UnifiedEventType::gift:
    case UnifiedEventType::subscription:
    case UnifiedEventType::giftSubscription:
    case UnifiedEventType::membership:
    case UnifiedEventType::follow:
        return true;
    case UnifiedEventType::userTimeout:
    case UnifiedEventType::userBan:
    case UnifiedEventType::moderatorAction:
        return _showModerationEvents;
    // Unlisted types stay hidden until they are added above.
    default:
        return false;
    }
}
