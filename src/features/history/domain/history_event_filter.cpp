/*
 * Maps each event-log filter to the types to query and to its label key, and derives the letter
 * for an avatar placeholder. The functions are stateless and independent of each other.
 */
#include "features/history/domain/history_event_filter.h"

QList<UnifiedEventType> historyEventFilterTypes(HistoryEventFilter filter)
{
    using T = UnifiedEventType;
    switch (filter) {
    case HistoryEventFilter::timeline:
        return {};
    case HistoryEventFilter::messages:
        return {T::chatMessage};
    // Covers the types declared after chatMessage up to and including unknown, so it depends on
    // the enum's order and on its values having no gaps. A type added between the two is included
    // by itself.
    case HistoryEventFilter::events: {
        QList<UnifiedEventType> others;
        for (int value = static_cast<int>(T::chatMessage) + 1; value <= static_cast<int>(T::unknown); ++value)
            others.append(static_cast<T>(value));
        return others;
    }
    case HistoryEventFilter::gifts:
        return {T::gift, T::superChat, T::superSticker, T::cheer, T::giftSubscription};
    case HistoryEventFilter::followsAndSubs:
        // giftSubscription is also listed under gifts, so such an event shows up in both filters.
        return {T::follow, T::subscription, T::subscriptionEnd, T::giftSubscription, T::membership};
    case HistoryEventFilter::moderation:
        return {T::userTimeout, T::userBan, T::moderatorAction, T::pinnedMessage};
    }
    return {};
}

const char *historyEventFilterLabelKey(HistoryEventFilter filter)
{
    switch (filter) {
    case HistoryEventFilter::timeline:
        return "ui.timeline_018514";
    case HistoryEventFilter::messages:
        return "ui.messages_f1702b";
    case HistoryEventFilter::events:
        return "ui.events_c5497b";
    case HistoryEventFilter::gifts:
        return "ui.gifts_3b2c3f";
    case HistoryEventFilter::followsAndSubs:
        return "ui.followsSubs_8aea64";
    case HistoryEventFilter::moderation:
        return "ui.moderation_28f3eb";
    }
    return "";
}

QString historyAvatarInitial(const QString &displayName)
{
    const QString trimmed = displayName.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A surrogate pair is one code point: an emoji stays whole.
    const qsizetype length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 && trimmed.at(1).isLowSurrogate() ? 2 : 1;
    // Upper-casing can lengthen the text: "  anna" gives "A", but a name starting with "ß" gives
    // "SS".
    return trimmed.left(length).toUpper();
}
