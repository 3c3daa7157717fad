/*
 * Runs the start-up steps one after another in a coroutine, so a step can rely on what the earlier
 * ones built. Failures of the media player, the URL scheme, the window controller's initialisation
 * and the window activations end here; an exception from another step leaves through the returned
 * task. The router and the steps are referenced by callbacks that outlive run(), so both must stay
 * alive after it.
 */
#include "app/presentation/app_startup.h"

QCoro::Task<AppStartup::Outcome> AppStartup::run(QStringList arguments)
{
    AppStartupSteps &steps = _steps;
    LaunchArgumentRouter &router = _router;
    if (!steps.claimSingleInstance(arguments, [&router](const QStringList &later) { router.accept(later); }))
        co_return Outcome::handedOver;
    steps.initializeWindowManager();
    try {
        steps.initializeMediaPlayer();
    } catch (...) {
        // Playback is unavailable; everything else still works.
    }
    steps.initializeLocalization();
    DeepLinkService *deepLinks = co_await steps.createDeepLinkService();
    router.attachDeepLinkService(deepLinks);
    try {
        co_await steps.registerUrlScheme();
    } catch (...) {
        // Without the registration the browser cannot hand sign-in back;
        // the program itself still runs.
    }
    steps.createWindowController();
    router.setActivateWindow([&steps] { steps.showAndFocusWindow(); });
    bool windowReady = true;
    try {
        co_await steps.initializeWindowController();
    } catch (...) {
        windowReady = false;
    }
    // An activation the router noted during start-up is carried out now that the window can show
    // it; after a failed initialisation it is skipped.
    if (windowReady && router.wasActivated()) {
        try {
            co_await steps.showAndFocusWindow();
        } catch (...) {
        }
    }
    steps.initializeTheme();
    co_await steps.initializeEnvironment();
    co_await steps.initializeUpdates();
    co_await steps.initializeAccount();
    steps.buildApplicationView();
    try {
        co_await steps.activateAfterFirstFrame();
    } catch (...) {
    }
    co_return Outcome::started;
}
