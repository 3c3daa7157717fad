/*
 * Stores the parts that make up a widget kind and fills in default settings when none are given.
 */
#include "features/widgets/domain/widget_definition.h"

// Null default settings, which is what an omitted argument gives, become OpaqueWidgetSettings over
// an empty JSON object, so defaultSettings() has something to point at. The decoder gets no such
// fallback: it must hold a callable, because decodeSettings() calls it unchecked.
WidgetDefinition::WidgetDefinition(QString type, int settingsSchemaVersion, WidgetRendererDescriptor renderer,
                                   QList<WidgetCapability> capabilities, QList<UnifiedEventType> eventSubscriptions,
                                   SettingsDecoder decodeSettings, EventFilter allowsEvent,
                                   WidgetCatalogMetadata catalog, WidgetSettingsPtr defaultSettings,
                                   WidgetCustomizationSchema customization)
    : _type(std::move(type)), _settingsSchemaVersion(settingsSchemaVersion), _renderer(std::move(renderer)),
      _capabilities(std::move(capabilities)), _eventSubscriptions(std::move(eventSubscriptions)),
      _decodeSettings(std::move(decodeSettings)), _allowsEvent(std::move(allowsEvent)), _catalog(std::move(catalog)),
      _defaultSettings(defaultSettings ? std::move(defaultSettings)
                                       : std::make_shared<OpaqueWidgetSettings>(Json::object())),
      _customization(std::move(customization))
{
}
