#pragma once

#include "features/widgets/presentation/widget_studio_context.h"

#include <memory>

struct WidgetDetailEditors;

// The detail page's editors in the kit's look: the settings editor of each
// settings class, the theme and zoom sections and the appearance editor.
// The builders keep a copy of the context, without its own editors.
std::shared_ptr<const WidgetDetailEditors> makeLumoraWidgetDetailEditors(const WidgetStudioContext &context);
