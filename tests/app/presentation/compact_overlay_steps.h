#pragma once

#include "app/windowing/compact_overlay_client.h"
#include "app/windowing/compact_overlay_controller.h"
#include "app/windowing/compact_overlay_window_app.h"
#include "app/windowing/in_process_window_service.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

#include <memory>

// The steps a case takes with the compact overlay that the main window's
// controller runs as a window tree of its own (the shell fixture's window
// service), on the virtual clock.

// The overlay's application in the service's window; none before it opened.
inline CompactOverlayApp *compactOverlayAppIn(InProcessWindowService &windows)
{
    ManagedWindow *managed = windows.windows().value(0);
    return managed ? compactOverlayAppOf(*managed) : nullptr;
}

// Shows the overlay and turns the clock until its window has connected and
// drawn its first frame: its application, none (with the failure added)
// where the window did not show.
inline CompactOverlayApp *showCompactOverlay(CompactOverlayController &overlay, VirtualClock &clock,
                                             InProcessWindowService &windows)
{
    QCoro::Task<void> showing = overlay.show();
    EXPECT_TRUE(waitUntil([&] { return overlay.isConnected(); }, 30'000)) << "the overlay window did not connect";
    clock.advance(CompactOverlayController::helloPoll);
    awaitTask(std::move(showing));
    clock.advance(CompactOverlayApp::frameTime);
    const auto shown = [&] {
        CompactOverlayApp *app = compactOverlayAppIn(windows);
        return app && app->client().isWindowShown();
    };
    EXPECT_TRUE(waitUntil(shown, 30'000)) << "the overlay window did not show";
    return shown() ? compactOverlayAppIn(windows) : nullptr;
}

// Waits until the overlay's window holds `overlay`'s newest snapshot, then
// turns the clock a frame so it is drawn; `settle` runs the fixture's
// event loop between.
inline void awaitNewestCompactOverlaySnapshot(CompactOverlayController &overlay, VirtualClock &clock,
                                              InProcessWindowService &windows, void (*settle)())
{
    const int generation = overlay.generation();
    ASSERT_TRUE(waitUntil(
        [&] {
            CompactOverlayApp *app = compactOverlayAppIn(windows);
            return app && app->client().snapshot() && app->client().snapshot()->generation >= generation;
        },
        30'000));
    settle();
    clock.advance(CompactOverlayApp::frameTime);
    settle();
}

// Ends the overlay (if made) as the program does when it quits: its window
// gets its grace to close, on the clock.
inline void shutDownCompactOverlay(std::unique_ptr<CompactOverlayController> &overlay, VirtualClock &clock)
{
    if (!overlay)
        return;
    QCoro::Task<void> ending = overlay->shutdown();
    clock.advance(CompactOverlayController::shutdownGrace);
    awaitTask(std::move(ending));
    overlay.reset();
}
