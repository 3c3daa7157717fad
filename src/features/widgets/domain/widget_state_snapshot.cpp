/*
 * Wraps a widget kind's state in a protocol frame that carries the state's own version beside it.
 */
#include "features/widgets/domain/widget_state_snapshot.h"

Json WidgetStateSnapshot::toRuntimeMessage() const
{
    Json message = Json::object();
    message["type"] = "widgetState";
    message["protocolVersion"] = 1;
    message["widgetType"] = widgetType;
    message["stateVersion"] = stateVersion;
    message["state"] = state;
    return message;
}
