#pragma once

#include "app/presentation/launch_argument_router.h"

#include <QStringList>

#include <QCoroTask>

#include <functional>

class DeepLinkService;

// The steps of start-up, each building one process-wide object. The
// program's implementation builds the real objects; tests record the order.
class AppStartupSteps {
public:
    using LaterLaunchHandler = std::function<void(const QStringList &arguments)>;

    virtual ~AppStartupSteps() = default;

    // Claims the single instance "lumora_desk"; false when another process
    // holds it and has been handed `arguments` (this process then ends).
    virtual bool claimSingleInstance(const QStringList &arguments, LaterLaunchHandler onLaterLaunch) = 0;
    virtual void initializeWindowManager() = 0;
    // Failures are ignored by the sequence.
    virtual void initializeMediaPlayer() = 0;
    virtual void initializeLocalization() = 0;
    // Creates and initialises the deep-link service.
    virtual QCoro::Task<DeepLinkService *> createDeepLinkService() = 0;
    // Failures are ignored by the sequence.
    virtual QCoro::Task<void> registerUrlScheme() = 0;
    virtual void createWindowController() = 0;
    virtual QCoro::Task<void> initializeWindowController() = 0;
    virtual QCoro::Task<void> showAndFocusWindow() = 0;
    virtual void initializeTheme() = 0;
    virtual QCoro::Task<void> initializeEnvironment() = 0;
    // Builds the update controller, awaits its initialisation and starts a
    // check without awaiting it.
    virtual QCoro::Task<void> initializeUpdates() = 0;
    // Builds the account session and awaits the restore of the saved account.
    virtual QCoro::Task<void> initializeAccount() = 0;
    virtual void buildApplicationView() = 0;
    // After the first frame: activates and shows the window (failures ignored).
    virtual QCoro::Task<void> activateAfterFirstFrame() = 0;
};

// Starts the program's main window in a fixed order: single instance,
// window manager, media player, localization, deep links (with the later
// launches that arrived meanwhile replayed), URL scheme, window, theme,
// server environment, updates, account, application view, activation.
//
// Later launches are accepted from the single-instance claim on: each
// brings the window to the front, and its "lumora:" addresses reach the
// deep-link service (kept until the service exists).
class AppStartup {
public:
    enum class Outcome { started, handedOver };

    explicit AppStartup(AppStartupSteps &steps) : _steps(steps) {}

    // Throws the failure of a step that has no handling of its own.
    QCoro::Task<Outcome> run(QStringList arguments);

    LaunchArgumentRouter &router() { return _router; }

private:
    AppStartupSteps &_steps;
    LaunchArgumentRouter _router;
};
