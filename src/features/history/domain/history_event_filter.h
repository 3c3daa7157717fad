#pragma once

#include "core/events/domain/unified_event_type.h"

#include <QList>
#include <QString>

#include <array>

// The filters of the session detail's event log, in the filter bar's order.
enum class HistoryEventFilter { timeline, messages, events, gifts, followsAndSubs, moderation };

inline constexpr std::array<HistoryEventFilter, 6> allHistoryEventFilters{
    HistoryEventFilter::timeline, HistoryEventFilter::messages,       HistoryEventFilter::events,
    HistoryEventFilter::gifts,    HistoryEventFilter::followsAndSubs, HistoryEventFilter::moderation};

// The event types a filter asks the store for; empty for the timeline
// (no restriction).
QList<UnifiedEventType> historyEventFilterTypes(HistoryEventFilter filter);
// The translation key of the filter's label.
const char *historyEventFilterLabelKey(HistoryEventFilter filter);

// The avatar placeholder's letter: the first code point of the trimmed
// name, upper-cased; "?" for a blank name.
QString historyAvatarInitial(const QString &displayName);
