/*
 * Sorts an event into a row kind by its type and payload, and builds the matching widget. The
 * decision lies in kindOf alone, which the timeline panel also asks before it reuses a chat row,
 * so both agree on what counts as a chat message.
 */
#include "features/stream/presentation/stream_timeline_item.h"

#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"
#include "features/stream/presentation/stream_chat_message_item.h"
#include "features/stream/presentation/stream_timeline_event_rows.h"

StreamTimelineItem::Kind StreamTimelineItem::kindOf(const UnifiedEvent &event)
{
    switch (event.type()) {
    case UnifiedEventType::chatMessage:
        return Kind::chatMessage;
    case UnifiedEventType::gift:
        // The type alone is not enough: a gift event without a GiftPayload falls through to the
        // one-line row, so the card is chosen only when it has a payload to read. Follow and
        // subscription are treated alike.
        if (payloadAs<GiftPayload>(event.payload()))
            return Kind::gift;
        break;
    case UnifiedEventType::follow:
        if (payloadAs<FollowPayload>(event.payload()))
            return Kind::follow;
        break;
    case UnifiedEventType::subscription:
        if (payloadAs<SubscriptionPayload>(event.payload()))
            return Kind::subscription;
        break;
    default:
        break;
    }
    return Kind::eventLine;
}

QWidget *StreamTimelineItem::create(const StreamViewContext &context, const UnifiedEvent &event,
                                    const PlatformUser &viewer, bool inImportantPanel, QWidget *parent)
{
    // Each kind is listed without a default, which lets a compiler warn when a new kind is added
    // but not handled.
    switch (kindOf(event)) {
    case Kind::chatMessage:
        return new StreamChatMessageItem(context, event, viewer, inImportantPanel, parent);
    case Kind::gift:
        return new StreamTimelineGiftItem(context, event, viewer, parent);
    case Kind::follow:
        return new StreamTimelineFollowItem(context, event, viewer, parent);
    case Kind::subscription:
        return new StreamTimelineSubscriptionItem(context, event, viewer, parent);
    case Kind::eventLine:
        break;
    }
    return new StreamTimelineEventLine(context, event, viewer, parent);
}
