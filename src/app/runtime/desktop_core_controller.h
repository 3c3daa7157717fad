#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AuthController;

// The runtime of a signed-in account as the home screen sees it: one status
// line that becomes a toast, the background services started once the first
// frames are on screen, and the shutdown. The application controller
// implements it; the home screen creates it through a
// `DesktopCoreControllerFactory` and never builds one itself.
class DesktopCoreController : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~DesktopCoreController() override = default;

    // The last failure or note to show once, or none.
    virtual std::optional<QString> statusMessage() const = 0;
    virtual void clearStatusMessage() = 0;
    // Starts the services that must wait for the first frames (audio output,
    // widget server, hotkeys, re-linking, history pruning).
    virtual void startBackgroundServices() = 0;
    // Once: stops every service and drains every pending write.
    virtual QCoro::Task<void> shutdown() = 0;
    // Starts shutdown() without awaiting it; no notification follows.
    virtual void dispose() = 0;

Q_SIGNALS:
    // After each change of the controller's state.
    void changed();
};

// Builds the runtime of the signed-in account in the interface language
// `languageCode`; throws when it cannot.
using DesktopCoreControllerFactory =
    std::function<QCoro::Task<std::unique_ptr<DesktopCoreController>>(AuthController &auth, QString languageCode)>;
