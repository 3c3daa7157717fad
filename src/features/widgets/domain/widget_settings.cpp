#include "features/widgets/domain/widget_settings.h"

WidgetSettings::~WidgetSettings() = default;

OpaqueWidgetSettings::OpaqueWidgetSettings(Json raw) : _raw(raw.is_object() ? std::move(raw) : Json::object()) {}

JsonWidgetSettings::JsonWidgetSettings(Json json) : _json(json.is_object() ? std::move(json) : Json::object()) {}
