#include "features/widgets/domain/widget_definition.h"

WidgetDefinition::WidgetDefinition(QString type, int settingsSchemaVersion, WidgetRendererDescriptor renderer,
                                   QList<WidgetCapability> capabilities, QList<UnifiedEventType> eventSubscriptions,
                                   SettingsDecoder decodeSettings, EventFilter allowsEvent)
    : _type(std::move(type)), _settingsSchemaVersion(settingsSchemaVersion), _renderer(std::move(renderer)),
      _capabilities(std::move(capabilities)), _eventSubscriptions(std::move(eventSubscriptions)),
      _decodeSettings(std::move(decodeSettings)), _allowsEvent(std::move(allowsEvent))
{
}
