#pragma once

#include "core/common/json.h"

#include <QString>

// The current state of one stateful widget kind (rankings, the music queue).
struct WidgetStateSnapshot {
    QString widgetType;
    int stateVersion = 1;
    Json state = Json::object();

    // {"type": "widgetState", "protocolVersion": 1, "widgetType", "stateVersion", "state"}.
    Json toRuntimeMessage() const;
};
