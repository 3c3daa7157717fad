/*
 * Writes the descriptor's four fields as a JSON object; the welcome message embeds it under
 * "renderer".
 */
#include "features/widgets/domain/widget_renderer_descriptor.h"

Json WidgetRendererDescriptor::toJson() const
{
    Json json = Json::object();
    json["rendererId"] = rendererId;
    json["widgetType"] = widgetType;
    json["supportedProtocolVersion"] = supportedProtocolVersion;
    json["themeApiVersion"] = themeApiVersion;
    return json;
}
