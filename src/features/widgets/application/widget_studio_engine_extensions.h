#pragma once

#include "features/widgets/application/managed_widget_studio_facade.h"

class WidgetManagementController;

// The studio's theme packages and live previews, answered by the widget
// management facade.
ManagedWidgetStudioFacade::Extensions widgetStudioEngineExtensions(WidgetManagementController &management);
