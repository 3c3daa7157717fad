#pragma once

#include "app/presentation/debug/debug_overlay_host.h"

#include <functional>

class DesktopCoreFacade;
class DesktopWindowController;
struct ShellContext;

// Builds the developer playground page over the application's database. It
// refuses to start while a platform of `currentCore`'s account is live or on
// its way, since starting it ends every open session of the file. The page
// covers the whole frameless window, so its app bar moves the window and
// carries the caption buttons of `window`.
DebugOverlayHost::PlaygroundFactory streamPlaygroundPageFactory(const ShellContext &context,
                                                                DesktopWindowController &window,
                                                                std::function<DesktopCoreFacade *()> currentCore);
