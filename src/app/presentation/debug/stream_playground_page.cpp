/*
 * Builds the playground page on demand and tells it which platforms stand in the way of a start.
 * The returned factory keeps pointers to the shell context and the window controller, so both must
 * outlive it. Each call assembles a new environment and window frame, while the account's active
 * platforms are looked up through a callback whenever the page asks.
 */
#include "app/presentation/debug/stream_playground_page.h"

#include "app/presentation/shell_context.h"
#include "app/runtime/desktop_core_facade.h"
#include "app/windowing/desktop_window_controls.h"
#include "app/windowing/window_drag_area.h"
#include "core/storage/database/lumora_database.h"
#include "features/debug/presentation/stream_playground_screen.h"

namespace {

// No connection never blocks. The four listed states block whatever isConnected() says; any other
// state is left to isConnected().
bool playgroundBlockedBy(const std::optional<PlatformConnection> &connection)
{
    if (!connection)
        return false;
    switch (connection->status()) {
    case PlatformConnectionStatus::connected:
    case PlatformConnectionStatus::connecting:
    case PlatformConnectionStatus::reconnecting:
    case PlatformConnectionStatus::waitingForStream:
        return true;
    default:
        return connection->isConnected();
    }
}

} // namespace

DebugOverlayHost::PlaygroundFactory streamPlaygroundPageFactory(const ShellContext &context,
                                                                DesktopWindowController &window,
                                                                std::function<DesktopCoreFacade *()> currentCore)
{
    const ShellContext *shell = &context;
    DesktopWindowController *windowController = &window;
    return [shell, windowController, currentCore](std::function<void()> close) -> QWidget * {
        StreamPlaygroundEnvironment environment;
        environment.clock = &shell->clock;
        environment.openDatabase = [] { return LumoraDatabase::openDefault(); };
        // Asks for the core anew on each call, so the answer follows the core of that moment. A
        // missing core or an empty currentCore gives an empty list, and nothing blocks.
        environment.accountActivePlatforms = [currentCore] {
            QList<StreamPlatform> active;
            DesktopCoreFacade *core = currentCore ? currentCore() : nullptr;
            if (!core)
                return active;
            for (StreamPlatform platform : enumValues<StreamPlatform>()) {
                if (playgroundBlockedBy(core->connectionFor(platform)))
                    active.append(platform);
            }
            return active;
        };
        environment.translator = &shell->translator;
        StreamPlaygroundFrame frame;
        frame.moveArea = new WindowDragArea;
        frame.windowControls = new DesktopWindowControls(*windowController, shell->theme, shell->translator);
        return new StreamPlaygroundScreen(StreamPlaygroundViewContext{shell->theme, shell->translator, shell->clock},
                                          std::move(environment), std::move(close), frame);
    };
}
