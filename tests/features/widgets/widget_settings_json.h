#pragma once

#include "core/common/json.h"
#include "features/widgets/domain/widget_definition_registry.h"

#include <QByteArray>
#include <QString>

// The stored JSON of a kind's default settings with some keys replaced: the
// decoders are strict, so a test row holds every key of its kind.
inline QByteArray widgetSettingsJson(const QString &type, const Json &overrides = Json::object())
{
    const WidgetDefinitionRegistry registry = WidgetDefinitionRegistry::standard();
    Json json = registry.resolve(type).defaultSettings()->toJson();
    for (auto entry = overrides.begin(); entry != overrides.end(); ++entry)
        json[entry.key()] = entry.value();
    return dumpJsonBytes(json);
}
