#pragma once

#include "core/common/enum_names.h"
#include "core/common/json.h"
#include "core/events/domain/unified_event_type.h"
#include "features/widgets/domain/widget_renderer_descriptor.h"
#include "features/widgets/domain/widget_settings.h"

#include <QList>
#include <QString>

#include <functional>

class UnifiedEvent;

enum class WidgetCapability { realtimeEvents, settingsUpdates, themeUpdates, sessionState, queuedAlerts };

template <>
struct EnumNames<WidgetCapability> {
    static constexpr std::array<std::string_view, 5> names{"realtimeEvents", "settingsUpdates", "themeUpdates",
                                                           "sessionState", "queuedAlerts"};
};

// One widget kind as the engine knows it: its type id, its renderer, what
// it can do, the events it listens to, the schema version its settings are
// stored with, how its settings decode and which events it accepts.
class WidgetDefinition {
public:
    // Throws (FormatException) for settings the kind cannot use.
    using SettingsDecoder = std::function<WidgetSettingsPtr(const Json &)>;
    using EventFilter = std::function<bool(const UnifiedEvent &)>;

    WidgetDefinition(QString type, int settingsSchemaVersion, WidgetRendererDescriptor renderer,
                     QList<WidgetCapability> capabilities, QList<UnifiedEventType> eventSubscriptions,
                     SettingsDecoder decodeSettings, EventFilter allowsEvent);

    const QString &type() const { return _type; }
    int settingsSchemaVersion() const { return _settingsSchemaVersion; }
    const WidgetRendererDescriptor &renderer() const { return _renderer; }
    const QString &rendererId() const { return _renderer.rendererId; }
    int themeApiVersion() const { return _renderer.themeApiVersion; }
    const QList<WidgetCapability> &capabilities() const { return _capabilities; }
    bool hasCapability(WidgetCapability capability) const { return _capabilities.contains(capability); }
    const QList<UnifiedEventType> &eventSubscriptions() const { return _eventSubscriptions; }
    bool subscribesTo(UnifiedEventType type) const { return _eventSubscriptions.contains(type); }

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
};
