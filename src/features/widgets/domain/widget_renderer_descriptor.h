#pragma once

#include "core/common/json.h"

#include <QString>

// Which renderer a widget kind runs and what it speaks.
struct WidgetRendererDescriptor {
    QString rendererId;
    QString widgetType;
    int supportedProtocolVersion = 1;
    int themeApiVersion = 1;

    // {"rendererId", "widgetType", "supportedProtocolVersion", "themeApiVersion"}.
    Json toJson() const;
};
