#pragma once

#include "app/runtime/stream_workspace_facade.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>

class AuthController;

// The runtime of a signed-in account as the shell sees it: everything the
// stream workspace uses, plus the lifecycle the home screen drives — the
// background services started once the first frames are on screen, and the
// shutdown. `DesktopCoreController` is the implementation; the home screen
// gets one from a `DesktopCoreFactory` and never builds one itself.
class DesktopCoreFacade : public StreamWorkspaceFacade {
    Q_OBJECT

public:
    using StreamWorkspaceFacade::StreamWorkspaceFacade;
    ~DesktopCoreFacade() override = default;

    // Drops the status line after the home screen has shown it (no
    // notification when there was none).
    virtual void clearStatusMessage() = 0;
    // Starts the services that must wait for the first frames (audio output,
    // widget server, hotkeys, re-linking, history pruning). Once.
    virtual void startBackgroundServices() = 0;
    // Once: stops every service and drains every pending write.
    virtual QCoro::Task<void> shutdown() = 0;
    // Starts shutdown() without awaiting it; no notification follows.
    virtual void dispose() = 0;
};

// Builds the runtime of the signed-in account in the interface language
// `languageCode`; throws when it cannot.
using DesktopCoreFactory =
    std::function<QCoro::Task<std::unique_ptr<DesktopCoreFacade>>(AuthController &auth, QString languageCode)>;
