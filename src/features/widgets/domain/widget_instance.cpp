#include "features/widgets/domain/widget_instance.h"

Json WidgetInstance::defaultTheme()
{
    Json theme = Json::object();
    theme["themeId"] = "lumora.default";
    theme["themeApiVersion"] = 1;
    theme["cssVariables"] = Json::object();
    theme["customCss"] = nullptr;
    return theme;
}
