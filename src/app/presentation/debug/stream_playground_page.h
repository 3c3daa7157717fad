#pragma once

#include "app/presentation/debug/debug_overlay_host.h"

#include <functional>

class DesktopCoreFacade;
struct ShellContext;

// Builds the developer playground page over the application's database. It
// refuses to start while a platform of `currentCore`'s account is live or on
// its way, since starting it ends every open session of the file.
DebugOverlayHost::PlaygroundFactory streamPlaygroundPageFactory(const ShellContext &context,
                                                                std::function<DesktopCoreFacade *()> currentCore);
