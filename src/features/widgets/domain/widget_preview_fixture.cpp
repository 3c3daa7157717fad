/*
 * Holds the fixed list of preview event buttons and filters it by the event types a widget
 * definition subscribes to. A definition that subscribes to none of them gets an empty list.
 */
#include "features/widgets/domain/widget_preview_fixture.h"

#include "features/widgets/domain/widget_definition.h"

const QList<WidgetPreviewFixture> &WidgetPreviewFixtureRegistry::all()
{
    // Built once, on first use. Each type here needs a sample in
    // WidgetPreviewEventFactory::create, which throws UnsupportedError for a type it has no sample
    // for.
    static const QList<WidgetPreviewFixture> fixtures{
        {UnifiedEventType::chatMessage, QStringLiteral("widgets.preview.events.message"), QStringLiteral("message")},
        {UnifiedEventType::gift, QStringLiteral("widgets.preview.events.gift"), QStringLiteral("gift")},
        {UnifiedEventType::follow, QStringLiteral("widgets.preview.events.follow"), QStringLiteral("follow")},
        {UnifiedEventType::subscription, QStringLiteral("widgets.preview.events.subscription"),
         QStringLiteral("subscription")},
        {UnifiedEventType::likeBatch, QStringLiteral("widgets.preview.events.likes"), QStringLiteral("likes")},
    };
    return fixtures;
}

QList<WidgetPreviewFixture> WidgetPreviewFixtureRegistry::fixturesFor(const WidgetDefinition &definition)
{
    QList<WidgetPreviewFixture> offered;
    for (const WidgetPreviewFixture &fixture : all()) {
        if (definition.subscribesTo(fixture.eventType))
            offered.append(fixture);
    }
    return offered;
}
