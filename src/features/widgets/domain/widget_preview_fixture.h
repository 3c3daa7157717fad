#pragma once

#include "core/events/domain/unified_event_type.h"

#include <QList>
#include <QString>

class WidgetDefinition;

// One event button under the live preview: the event it sends, its label's
// translation key and its icon's name.
struct WidgetPreviewFixture {
    UnifiedEventType eventType = UnifiedEventType::chatMessage;
    QString labelKey;
    QString iconName;
};

// Which preview event buttons a widget kind offers.
class WidgetPreviewFixtureRegistry {
public:
    // Message, gift, follow, subscription and likes, in this order, keeping
    // those the definition listens to.
    static QList<WidgetPreviewFixture> fixturesFor(const WidgetDefinition &definition);
    static const QList<WidgetPreviewFixture> &all();
};
