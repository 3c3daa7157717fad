#pragma once

#include "core/common/json.h"

#include <QString>

class WidgetThemeConfig;

// The theme object renderers receive: the theme's JSON with "customCss"
// replaced by the theme's own CSS (trimmed, first) followed by the fixed
// base rules, plus the music queue block for the built-in default theme of
// the music queue widget.
class WidgetRuntimeThemeSerializer {
public:
    static Json serialize(const WidgetThemeConfig &theme, const QString &widgetType);

    static QString baseCss();
    static QString musicQueueCss();
};
