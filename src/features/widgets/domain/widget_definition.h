#pragma once

#include "core/common/enum_names.h"
#include "core/common/json.h"
#include "core/events/domain/unified_event_type.h"
#include "features/widgets/domain/widget_catalog_metadata.h"
#include "features/widgets/domain/widget_customization_schema.h"
#include "features/widgets/domain/widget_renderer_descriptor.h"
#include "features/widgets/domain/widget_settings.h"

#include <QList>
#include <QString>

#include <functional>

class UnifiedEvent;

enum class WidgetCapability { realtimeEvents, queuedAlerts, settingsUpdates, themeUpdates, sessionState };

template <>
struct EnumNames<WidgetCapability> {
    static constexpr std::array<std::string_view, 5> names{"realtimeEvents", "queuedAlerts", "settingsUpdates",
                                                           "themeUpdates", "sessionState"};
};

// One widget kind as the engine knows it: its type id, how the catalog
// shows it, its renderer, what it can do, the events it listens to, its
// default settings and the schema version they are stored with, how its
// settings decode, which appearance variables it accepts and which events
// it lets through.
class WidgetDefinition {
public:
    // Throws (FormatException) for settings the kind cannot use.
    using SettingsDecoder = std::function<WidgetSettingsPtr(const Json &)>;
    using EventFilter = std::function<bool(const UnifiedEvent &)>;

    WidgetDefinition(QString type, int settingsSchemaVersion, WidgetRendererDescriptor renderer,
                     QList<WidgetCapability> capabilities, QList<UnifiedEventType> eventSubscriptions,
                     SettingsDecoder decodeSettings, EventFilter allowsEvent, WidgetCatalogMetadata catalog = {},
                     WidgetSettingsPtr defaultSettings = nullptr, WidgetCustomizationSchema customization = {});

    const QString &type() const { return _type; }
    int settingsSchemaVersion() const { return _settingsSchemaVersion; }
    const WidgetRendererDescriptor &renderer() const { return _renderer; }
    const QString &rendererId() const { return _renderer.rendererId; }
    int themeApiVersion() const { return _renderer.themeApiVersion; }
    const QList<WidgetCapability> &capabilities() const { return _capabilities; }
    bool hasCapability(WidgetCapability capability) const { return _capabilities.contains(capability); }
    const QList<UnifiedEventType> &eventSubscriptions() const { return _eventSubscriptions; }
    bool subscribesTo(UnifiedEventType type) const { return _eventSubscriptions.contains(type); }

    const WidgetCatalogMetadata &catalog() const { return _catalog; }
    // A shared immutable value; every call answers the same defaults.
    const WidgetSettingsPtr &defaultSettings() const { return _defaultSettings; }
    const WidgetCustomizationSchema &customization() const { return _customization; }

    WidgetSettingsPtr decodeSettings(const Json &json) const { return _decodeSettings(json); }
    bool allowsEvent(const UnifiedEvent &event) const { return _allowsEvent ? _allowsEvent(event) : false; }

private:
    QString _type;
    int _settingsSchemaVersion = 1;
    WidgetRendererDescriptor _renderer;
    QList<WidgetCapability> _capabilities;
    QList<UnifiedEventType> _eventSubscriptions;
    SettingsDecoder _decodeSettings;
    EventFilter _allowsEvent;
    WidgetCatalogMetadata _catalog;
    WidgetSettingsPtr _defaultSettings;
    WidgetCustomizationSchema _customization;
};
